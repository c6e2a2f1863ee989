#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>

// The program's note buffer: notes are collected in memory with the time they
// were added and written to table ExperimentNotes in batches, under the
// experiment current at the time of writing.
//
// Note types (the catalogue every writer of notes uses):
class TNotes : public QObject
{
    Q_OBJECT
public:
    enum TNoteType : int32_t {
        LoginNote = 1,
        SetupNote = 2,
        MethodNote = 3,
        TemperatureNote = 6,
        GeneralNote = 7,
        CellNoteBase = 8,     // + cell index (cell 1 of the rotor is 8)
        SampleNoteBase = 30,  // + cell index
    };
    static int32_t CellNoteType(int32_t cellIndex) { return CellNoteBase + cellIndex; }
    static int32_t SampleNoteType(int32_t cellIndex) { return SampleNoteBase + cellIndex; }

    // Seconds between automatic writes: the machine database takes a few
    // rows cheaply, and a crash or kill then loses no more than these seconds.
    static constexpr double WritePeriod = 5.0;

    explicit TNotes(QObject *owner = nullptr);
    ~TNotes() override;

    // Buffers one note with the current date and time text.
    void AddNote(const QString &text, int32_t noteType);
    // Writes every buffered note, all or none, and empties the buffer. An
    // empty buffer writes nothing but restarts the period. False (the buffer
    // kept) when the rows could not be stored; a failed write is told once and
    // tried again only after the database module's retry period. The rows go
    // on into the main file too (a checkpoint) unless checkpoint is false, as
    // for a writer that writes often (the remote clients' notes): the next
    // periodic write takes them there.
    bool WriteDB(bool checkpoint = true);
    // WriteDB once the period has passed since the last write.
    void CheckWrite();
    // Removes every note of that experiment.
    bool DeleteExperimentNotes(int32_t experimentNumber);

    int32_t PendingCount() const { return int32_t(FNotes.size()); }
    QString PendingText(int32_t i) const { return i >= 0 && i < FNotes.size() ? FNotes[i] : QString(); }
    int32_t PendingType(int32_t i) const { return i >= 0 && i < FTypes.size() ? FTypes[i] : -1; }

    double LastWriteTime = 0.0; // seconds clock of the last write (or of creation)

private:
    QStringList FTimeStamps;
    QStringList FNotes;
    QList<int32_t> FTypes;
};

extern TNotes *Notes;
