#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>

// What one channel of one cell holds: solution components, each with a
// concentration, its units, a name and a factor that turns the concentration
// into an expected signal, plus the solution's pH. Values are kept as typed.
// Stored only as notes (type 30 + cell index), one row per component, whose
// text carries every value and is parsed back.
class Sample : public QObject
{
    Q_OBJECT
public:
    Sample(QObject *owner, int32_t cellIndex, int32_t channelIndex);
    // The components stored for this channel under that experiment; when
    // none are stored, those of a new sample.
    Sample(QObject *owner, int32_t cellIndex, int32_t channelIndex, int32_t storedUnder);
    ~Sample() override;

    int32_t CellIndex = 0;
    int32_t ChannelIndex = 0;
    double pH = 7.4;

    int32_t ComponentCount() const { return int32_t(FConcentrations.size()); }
    bool IsValidIndex(int32_t i) const { return i >= 0 && i < ComponentCount(); }
    void AddComponent(const QString &concentration, const QString &units, const QString &factor, const QString &name);
    void DeleteComponent(int32_t i);
    void SetConcentration(int32_t i, const QString &text);
    void SetUnits(int32_t i, const QString &text);
    void SetComponentName(int32_t i, const QString &text);
    void SetFactor(int32_t i, const QString &text);
    // " " for an index outside the list.
    QString GetConcentration(int32_t i) const;
    QString GetUnits(int32_t i) const;
    QString GetComponentName(int32_t i) const;
    QString GetFactor(int32_t i) const;
    double GetSignal(int32_t i) const;
    double TotalSignal() const;

    QString ChannelLetter() const;
    QString NoteText(int32_t i) const;
    void WriteNote(int32_t i);
    void WriteNotes();
    // Empties the lists and removes this channel's rows of the current experiment.
    void DeleteNotes();
    // Sets component i's concentration and puts its stored note row (of the
    // current experiment) right, so that the notes and the report agree.
    void ChangeConcentration(int32_t i, const QString &text);
    // The components stored for this channel under that experiment.
    bool ReadDB(int32_t experimentNumber);

private:
    QString Filter(int32_t experimentNumber) const;
    void AppendNotes(int32_t first, int32_t last, bool skipStored);
    void AddTestComponents();

    QStringList FConcentrations;
    QStringList FUnits;
    QStringList FNames;
    QStringList FFactors;
};

// One Sample per channel of every cell of the current rotor set-up, in rotor
// order (hole 0 first, channel 0 first).
class Samples : public QObject
{
    Q_OBJECT
public:
    explicit Samples(QObject *owner = nullptr);
    ~Samples() override;

    int32_t Count() const { return int32_t(List.size()); }
    // One sample per channel of the set-up, each with what is stored for it
    // under the current experiment.
    void Build();
    // Builds again when the samples are not those of the set-up's channels
    // (another set-up read since); true when it did.
    bool FollowSetup();
    bool MatchesSetup() const;
    void Clear();
    Sample *Find(int32_t cellIndex, int32_t channelIndex) const;
    // The dilution series of the calibration cell: 100, 50, 25 ... in the
    // third component of channels 1 and up.
    void SetCalibrationSeries();

    QList<Sample *> List;
};

extern Samples *TheSamples;
