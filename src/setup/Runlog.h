#pragma once
#include <QList>
#include <QObject>
#include <QStringList>
#include <cstdint>

// The run log: what happened during a run, as numbered events (a time stamp,
// an event code and the method step in force), buffered in memory and written
// to table RunLog every 600 s, when the program closes and on request. The
// texts of the codes are rows of table LogNoteTypes, which the program reads
// but does not fill.
//
// Each event keeps the number of the experiment it happened in, so that
// events buffered when the next experiment record is made still go to the
// run they belong to.
class TRunLog : public QObject
{
    Q_OBJECT
public:
    // Seconds between automatic writes: the machine database takes a few
    // rows cheaply, and a crash or kill then loses no more than these seconds.
    static constexpr double WritePeriod = 5.0;

    explicit TRunLog(QObject *owner = nullptr);
    ~TRunLog() override;

    // Buffers one event with the current date and time, the current step
    // index + 1 and the current experiment's number; nothing while Enabled is clear.
    void Add(int32_t code);
    // Writes every buffered event, all or none, and empties the buffer. An
    // empty buffer writes nothing but restarts the period. False (the buffer
    // kept) when the rows could not be stored; a failed write is told once and
    // tried again only after the database module's retry period.
    bool WriteDB();
    // WriteDB once the period has passed since the last write.
    void CheckWrite();
    // Removes every event of that experiment.
    bool DeleteExperiment(int32_t experimentNumber);

    int32_t PendingCount() const { return int32_t(EventCodes.size()); }

    QStringList TimeStamps;
    QList<int32_t> EventCodes;
    QList<int32_t> StepNumbers;
    QList<int32_t> ExperimentNumbers;
    bool Enabled = true;
    double LastWriteTime = 0.0; // seconds clock of the last write; 0 until then
};
