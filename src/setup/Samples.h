#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>

class TXLStatusBar;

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
    // What a channel gets when nothing is stored for it: testing mode's own
    // components (filed under the current experiment), or none.
    enum TWhenNoneStored { TestComponents, NoComponents };
    // The components stored for this channel under that experiment; when
    // none are stored, those of a new sample (or none).
    Sample(QObject *owner, int32_t cellIndex, int32_t channelIndex, int32_t storedUnder,
           TWhenNoneStored none = TestComponents);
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
    // Appends the rows of the components not stored yet under the current
    // experiment.
    void WriteMissingNotes();
    // Empties the lists and removes this channel's rows of the current experiment.
    void DeleteNotes();
    // Sets component i's concentration and puts its stored note row (of the
    // current experiment) right, so that the notes and the report agree.
    void ChangeConcentration(int32_t i, const QString &text);
    // The components stored for this channel under that experiment.
    bool ReadDB(int32_t experimentNumber);
    // The components are testing mode's own for this channel (those it gives
    // a channel where nothing is stored, the dye at its first concentration
    // or at the calibration series'), not what an operator entered.
    bool HoldsTestComponents() const;
    // The calibration series' concentration of a channel (100, 50, 25 ...
    // from the second channel on), 0 for the first.
    static double SeriesConcentration(int32_t channelIndex);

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

    // The status line that building the samples is told on (the program's,
    // by its services); its samples reach it here. None: nothing is told.
    void SetStatusLine(TXLStatusBar *line);
    TXLStatusBar *StatusLine() const;

    int32_t Count() const { return int32_t(List.size()); }
    // One sample per channel of the set-up, each with what is stored for it
    // under the current experiment.
    void Build();
    // Builds again when the samples are not those of the set-up's channels
    // under the current experiment (another set-up read, or another
    // experiment record made, since); true when it did.
    bool FollowSetup();
    bool MatchesSetup() const;
    // The samples are those of the set-up's cells (whatever experiment they
    // were built under).
    bool MatchesCells() const;
    // A new experiment record for the next run on the same set-up: the
    // samples in its cells are stored for it too, and are its samples.
    void CarryToCurrentExperiment();
    void Clear();
    Sample *Find(int32_t cellIndex, int32_t channelIndex) const;
    // The dilution series of the calibration cell: 100, 50, 25 ... in the
    // third component of channels 1 and up, of the channels that hold
    // testing mode's components (what an operator entered stays).
    void SetCalibrationSeries();

    QList<Sample *> List;

private:
    // The rows testing mode filed under the current experiment for a cell
    // that has left its hole since the last build: the new cell's channels
    // do not take them on.
    void RemoveTestRowsOfReplacedCells();

    int32_t FExperimentNumber = 0;  // the experiment the samples were built under
    QList<int> FCellTypes;          // the cell type in each hole then
    QPointer<TXLStatusBar> FStatusLine;
};
