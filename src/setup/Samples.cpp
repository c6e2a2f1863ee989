/*
 * Keeps the components of each cell channel in memory and mirrors them as text rows of the
 * experiment's notes. A Sample holds four parallel lists, writes a component as one line of text
 * and rebuilds the lists by parsing such lines, so writer and parser must agree on the format.
 * Samples owns one Sample per hole and channel of the current rotor, and remembers the experiment
 * number and cell types it was built for. Comparing those with the present set-up decides whether
 * the list is kept, carried to a new experiment or rebuilt. In testing mode channels with nothing
 * stored can get made-up components, which are recognised later by their exact values.
 */
#include "setup/Samples.h"

#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/ErrorLog.h"
#include "core/Options.h"
#include "core/Utility.h"
#include "core/XLStatusBar.h"
#include "core/DbTransaction.h"
#include "setup/Experiment.h"
#include "setup/Notes.h"
#include "setup/Celldata.h"
#include "setup/Rotordata.h"

#include <QLocale>
#include <QSet>
#include <algorithm>
#include <utility>

namespace {

// Blanks inside a unit ("% by volume") are written as no-break spaces, so
// that the blank after the unit still ends it when the note is read back.
constexpr QChar KNoBreakSpace(0x00A0);
// These texts are part of the stored format: NoteText writes them and ReadDB finds its place by
// them and by their lengths, blanks included. A changed text makes notes already stored
// unreadable.
const QString KFactorText = QStringLiteral("[C] -> signal multiplier ");
const QString KIntensityText = QStringLiteral(" relative intensity: ");
const QString KPHText = QStringLiteral(" pH ");

// Fifteen digits with no trailing zeros, so 50.0 becomes "50". HoldsTestComponents compares such
// texts, so the format must stay the same for writing and checking.
QString FloatText(double v)
{
    return QString::number(v, 'g', 15);
}

// 0 means there is no experiment to file rows under.
int32_t CurrentExperimentNumber()
{
    return Experiment ? Experiment->GetExperimentID() : 0;
}

} // namespace

// ------------------------------------------------------------------ Sample

Sample::Sample(QObject *owner, int32_t cellIndex, int32_t channelIndex)
    : QObject(owner), CellIndex(cellIndex), ChannelIndex(channelIndex)
{
    if (Options && Options->Testing)
        AddTestComponents();
}

Sample::Sample(QObject *owner, int32_t cellIndex, int32_t channelIndex, int32_t storedUnder, TWhenNoneStored none)
    : QObject(owner), CellIndex(cellIndex), ChannelIndex(channelIndex)
{
    if (storedUnder > 0)
        ReadDB(storedUnder);
    // Stored rows come first; test components fill in only when none could be read.
    if (ComponentCount() == 0 && none == TestComponents && Options && Options->Testing)
        AddTestComponents();
}

Sample::~Sample() = default;

namespace {
// Testing mode's components of a channel: the dye's concentration follows
// the hole and the channel.
constexpr double KTestPH = 8.0;
const QStringList KTestUnits{QStringLiteral("mM"), QStringLiteral("mM"), QStringLiteral("nM")};
const QStringList KTestNames{QStringLiteral("Tris"), QStringLiteral("NaCl"), QStringLiteral("Dye")};
const QStringList KTestFactors{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1000")};

QStringList TestConcentrations(int32_t cellIndex, int32_t channelIndex)
{
    // Integer division: hole 0 gives 1000 for channel 0 and 500 for channel 1, hole 2 gives 250
    // for channel 1.
    return {QStringLiteral("20"), QStringLiteral("150"), QString::number(1000 / (cellIndex + channelIndex + 1))};
}
} // namespace

double Sample::SeriesConcentration(int32_t channelIndex)
{
    // Halves from channel to channel: 100, 50, 25 for channels 1, 2, 3, and 0 for channel 0. The
    // shift is capped at 30 because 1 << 31 does not fit an int.
    return channelIndex < 1 ? 0.0 : 100.0 / double(1 << std::min(channelIndex - 1, 30));
}

// True only for an untouched test set: one edited text or another pH makes the sample the
// operator's. The third concentration may be either the first test value or the calibration series
// value, so a sample still counts after SetCalibrationSeries has changed it.
bool Sample::HoldsTestComponents() const
{
    if (ComponentCount() != 3 || pH != KTestPH || FUnits != KTestUnits || FNames != KTestNames
        || FFactors != KTestFactors)
        return false;
    const QStringList test = TestConcentrations(CellIndex, ChannelIndex);
    return FConcentrations[0] == test[0] && FConcentrations[1] == test[1]
           && (FConcentrations[2] == test[2]
               || (ChannelIndex > 0 && FConcentrations[2] == FloatText(SeriesConcentration(ChannelIndex))));
}

void Sample::AddTestComponents()
{
    pH = KTestPH;
    const QStringList concentrations = TestConcentrations(CellIndex, ChannelIndex);
    const QStringList &units = KTestUnits;
    const QStringList &names = KTestNames;
    const QStringList &factors = KTestFactors;
    // Told on the status line of the samples that own this one.
    const auto *all = qobject_cast<const Samples *>(parent());
    // Null for a sample with another kind of owner; the components are then added without a
    // message.
    TXLStatusBar *status = all ? all->StatusLine() : nullptr;
    for (int k = 0; k < 3; ++k) {
        AddComponent(concentrations[k], units[k], factors[k], names[k]);
        if (status)
            status->SetText(QStringLiteral("Adding component %1 to cell %2 channel %3")
                                .arg(ComponentCount())
                                .arg(CellIndex + 1)
                                .arg(ChannelLetter()));
    }
    // Rebuilding the samples must not pile up copies of the same rows, and
    // before there is an experiment there is nothing to file them under.
    if (CurrentExperimentNumber() > 0)
        AppendNotes(0, ComponentCount() - 1, true);
}

// The four lists share one index, so each change of length must touch all of them.
void Sample::AddComponent(const QString &concentration, const QString &units, const QString &factor, const QString &name)
{
    FConcentrations << concentration;
    FUnits << units;
    FFactors << factor;
    FNames << name;
}

// Changes the lists only; the component's stored note stays.
void Sample::DeleteComponent(int32_t i)
{
    if (!IsValidIndex(i))
        return;
    FConcentrations.removeAt(i);
    FUnits.removeAt(i);
    FFactors.removeAt(i);
    FNames.removeAt(i);
}

// This setter and the three below ignore an index out of range and leave the stored note as it is.
// ChangeConcentration is the one that replaces the row too.
void Sample::SetConcentration(int32_t i, const QString &text)
{
    if (IsValidIndex(i))
        FConcentrations[i] = text;
}

void Sample::SetUnits(int32_t i, const QString &text)
{
    if (IsValidIndex(i))
        FUnits[i] = text;
}

void Sample::SetComponentName(int32_t i, const QString &text)
{
    if (IsValidIndex(i))
        FNames[i] = text;
}

void Sample::SetFactor(int32_t i, const QString &text)
{
    if (IsValidIndex(i))
        FFactors[i] = text;
}

// The getters answer an index out of range with a single blank, not an empty text.
QString Sample::GetConcentration(int32_t i) const
{
    return IsValidIndex(i) ? FConcentrations[i] : QStringLiteral(" ");
}

QString Sample::GetUnits(int32_t i) const
{
    return IsValidIndex(i) ? FUnits[i] : QStringLiteral(" ");
}

QString Sample::GetComponentName(int32_t i) const
{
    return IsValidIndex(i) ? FNames[i] : QStringLiteral(" ");
}

QString Sample::GetFactor(int32_t i) const
{
    return IsValidIndex(i) ? FFactors[i] : QStringLiteral(" ");
}

// Concentration times factor. An unreadable concentration counts as 100 / (i + 1), so 50 for the
// second component, and an unreadable factor as 100.
double Sample::GetSignal(int32_t i) const
{
    if (!IsValidIndex(i))
        return 0.0;
    const QLocale c = QLocale::c();
    bool ok = false;
    double concentration = c.toDouble(FConcentrations[i].trimmed(), &ok);
    if (!ok)
        concentration = 100.0 / (i + 1);
    double factor = c.toDouble(FFactors[i].trimmed(), &ok);
    if (!ok)
        factor = 100.0;
    // Both values are rounded to single precision first, and this shows in the notes: 0.1 times 1
    // is written as 0.100000001490116.
    return double(float(concentration)) * double(float(factor));
}

double Sample::TotalSignal() const
{
    double sum = 0.0;
    for (int32_t i = 0; i < ComponentCount(); ++i)
        sum += GetSignal(i);
    return sum;
}

QString Sample::ChannelLetter() const
{
    return Utility::CellIndexToLetter(ChannelIndex);
}

// Builds the line that ReadDB takes apart, such as "Channel X: 20 mM Tris pH 8 [C] -> signal
// multiplier 0 relative intensity: 0". The pH belongs to the whole sample and is written with the
// first component only.
QString Sample::NoteText(int32_t i) const
{
    if (!IsValidIndex(i))
        return QStringLiteral(" ");
    QString units = FUnits[i];
    units.replace(QLatin1Char(' '), KNoBreakSpace);
    QString text = QStringLiteral("Channel ") + ChannelLetter() + QStringLiteral(": ") + FConcentrations[i] + QLatin1Char(' ')
                   + units + QLatin1Char(' ') + FNames[i];
    if (i == 0)
        text += KPHText + FloatText(pH);
    return text + QLatin1Char(' ') + KFactorText + FFactors[i] + KIntensityText + FloatText(GetSignal(i));
}

QString Sample::Filter(int32_t experimentNumber) const
{
    return QStringLiteral("ExperimentNumber = %1 AND NoteType = %2 AND Note = 'Channel %3*'")
        .arg(experimentNumber)
        .arg(TNotes::SampleNoteType(CellIndex))
        .arg(ChannelLetter());
}

// Files components first to last, both included, under the current experiment. With skipStored, a
// component whose exact text is already among this channel's notes is passed over; an empty range
// does nothing.
void Sample::AppendNotes(int32_t first, int32_t last, bool skipStored)
{
    if (!XLMTables || first > last)
        return;
    TXLTable *t = XLMTables->Notes;
    const int32_t number = CurrentExperimentNumber();
    QSet<QString> stored;
    if (skipStored) {
        XLMTables->SetTableFilter(t, Filter(number));
        for (t->First(); !t->Eof(); t->Next())
            stored.insert(t->FieldByName(DBField::ExperimentNotes::Note).AsString());
    }
    // The filter served only to collect the stored texts; the rows are appended to the unfiltered
    // table.
    XLMTables->ClearTableFilter(t);
    TDbTransaction transaction;
    bool ok = t->Open();
    // The first failure ends the loop, and Commit is then not reached.
    for (int32_t i = first; ok && i <= last; ++i) {
        const QString text = NoteText(i);
        if (stored.contains(text))
            continue;
        ok = t->Append() && t->FieldByName(DBField::ExperimentNotes::ExperimentNumber).SetAsInteger(number)
             && t->FieldByName(DBField::ExperimentNotes::NoteType).SetAsInteger(TNotes::SampleNoteType(CellIndex))
             && t->FieldByName(DBField::ExperimentNotes::Note).SetAsString(text)
             && t->FieldByName(DBField::ExperimentNotes::TimeStamp).SetAsString(Utility::StampText()) && t->Post();
    }
    if (!ok) {
        // Drops the row that was begun but not posted.
        t->Cancel();
        AddError(QStringLiteral("Sample: WriteNotes, cell %1 channel %2 Experiment: %3")
                               .arg(CellIndex + 1)
                               .arg(ChannelLetter())
                               .arg(number));
    } else {
        transaction.Commit();
    }
    XLMTables->ClearTableFilter(t);
}

void Sample::WriteNote(int32_t i)
{
    if (IsValidIndex(i))
        AppendNotes(i, i, false);
}

// Appends without looking for equal rows, so a second call files the same components again;
// WriteMissingNotes can be repeated.
void Sample::WriteNotes()
{
    AppendNotes(0, ComponentCount() - 1, false);
}

void Sample::WriteMissingNotes()
{
    AppendNotes(0, ComponentCount() - 1, true);
}

// Empties the lists even without a database. The rows removed are those of the current experiment,
// whatever experiment the sample was read from.
void Sample::DeleteNotes()
{
    FConcentrations.clear();
    FUnits.clear();
    FFactors.clear();
    FNames.clear();
    if (!XLMTables)
        return;
    const QString prefix = QStringLiteral("Channel ") + ChannelLetter();
    XLMTables->Notes->Close();
    XLMTables->ExecSQL(QStringLiteral("DELETE FROM ExperimentNotes WHERE ExperimentNumber = ? AND NoteType = ? AND substr(Note, 1, ?) = ?"),
                       {CurrentExperimentNumber(), TNotes::SampleNoteType(CellIndex), int(prefix.size()), prefix});
}

void Sample::ChangeConcentration(int32_t i, const QString &text)
{
    if (!IsValidIndex(i) || FConcentrations[i] == text)
        return;
    // Taken before the change, since the stored row is found by its whole text, which holds both
    // the old concentration and the intensity worked out from it.
    const QString old = NoteText(i);
    FConcentrations[i] = text;
    // With no experiment there is no row to replace; the new value lives in memory only.
    if (!XLMTables || CurrentExperimentNumber() <= 0)
        return;
    XLMTables->Notes->Close();
    XLMTables->ExecSQL(QStringLiteral("DELETE FROM ExperimentNotes WHERE ExperimentNumber = ? AND NoteType = ? AND Note = ?"),
                       {CurrentExperimentNumber(), TNotes::SampleNoteType(CellIndex), old});
    AppendNotes(i, i, true);
}

// Replaces the lists with what the notes hold; without a database they end up empty and the result
// is still true. A note that lacks one of the expected separators is skipped. The intensity is not
// read back, as GetSignal works it out anew.
bool Sample::ReadDB(int32_t experimentNumber)
{
    FConcentrations.clear();
    FUnits.clear();
    FFactors.clear();
    FNames.clear();
    if (!XLMTables)
        return true;
    TXLTable *t = XLMTables->Notes;
    XLMTables->SetTableFilter(t, Filter(experimentNumber));
    bool first = true;
    for (t->First(); !t->Eof(); t->Next()) {
        // "Channel X: " conc " " units " " name [" pH " pH] " [C] -> signal multiplier " factor ...
        QString s = t->FieldByName(DBField::ExperimentNotes::Note).AsString().mid(11);
        // The text before this, "Channel X: ", is 11 characters with a one-letter channel, so the
        // rest starts at the concentration.
        qsizetype p = s.indexOf(QLatin1Char(' '));
        if (p < 0)
            continue;
        const QString concentration = s.left(p);
        s = s.mid(p + 1);
        p = s.indexOf(QLatin1Char(' '));
        if (p < 0)
            continue;
        QString units = s.left(p);
        units.replace(KNoBreakSpace, QLatin1Char(' '));
        s = s.mid(p + 1);
        p = s.indexOf(QStringLiteral("[C]"));
        if (p < 0)
            continue;
        // Leaves out the blank before "[C]"; an empty name gives an empty text.
        QString name = s.left(p > 0 ? p - 1 : 0);
        s = s.mid(p + KFactorText.size());
        p = s.indexOf(QLatin1Char(' '));
        const QString factor = p < 0 ? s : s.left(p);
        if (first) {
            // The last " pH " is the one NoteText added, so a name that contains the same text
            // keeps its own. If the number after it can't be read, pH stays as it was but the text
            // is still cut off.
            const qsizetype q = name.lastIndexOf(KPHText);
            if (q >= 0) {
                bool ok = false;
                const double value = QLocale::c().toDouble(name.mid(q + KPHText.size()).trimmed(), &ok);
                if (ok)
                    pH = value;
                name = name.left(q);
            }
        }
        // Only the first readable note is searched for a pH; in later ones " pH " is part of the
        // name.
        first = false;
        AddComponent(concentration, units, factor, name);
    }
    XLMTables->ClearTableFilter(t);
    return true;
}

// ----------------------------------------------------------------- Samples

Samples::Samples(QObject *owner) : QObject(owner)
{
    Build();
}

Samples::~Samples()
{
    Clear();
}

void Samples::SetStatusLine(TXLStatusBar *line)
{
    FStatusLine = line;
}

TXLStatusBar *Samples::StatusLine() const
{
    return FStatusLine;
}

// Deletes the samples, so a pointer got from Find must not be kept across a Build.
void Samples::Clear()
{
    qDeleteAll(List);
    List.clear();
}

void Samples::Build()
{
    // Must come first: it needs the old samples and cell types, and rows left behind would be read
    // back by the new samples as if stored for the new cell.
    RemoveTestRowsOfReplacedCells();
    Clear();
    // What the operator stored for a channel under this experiment stays its
    // sample (for the report too) however often the samples are built.
    const int32_t number = CurrentExperimentNumber();
    FExperimentNumber = number;
    FCellTypes.clear();
    if (TheRotorData) {
        const QList<CellData *> &cells = TheRotorData->GetCells();
        for (int32_t h = 0; h < cells.size(); ++h) {
            FCellTypes << cells[h]->GetCellTypeID();
            for (int32_t c = 0; c < cells[h]->GetNumberOfChannels(); ++c)
                List << new Sample(this, h, c, number);
        }
    }
    // Wipes the last message about an added component.
    if (FStatusLine)
        FStatusLine->SetText(QStringLiteral(" "));
}

// Deletes the notes of test components whose hole now has another cell type or no longer exists.
// Samples an operator has entered or changed keep their rows.
void Samples::RemoveTestRowsOfReplacedCells()
{
    // DeleteNotes works on the current experiment, so nothing may be removed when the list was
    // built for another one.
    if (FExperimentNumber <= 0 || FExperimentNumber != CurrentExperimentNumber())
        return;
    // Stands in when there is no rotor; each hole then counts as gone.
    const QList<CellData *> none;
    const QList<CellData *> &cells = TheRotorData ? TheRotorData->GetCells() : none;
    for (Sample *s : std::as_const(List)) {
        const int32_t h = s->CellIndex;
        const bool replaced = h >= cells.size() || h >= FCellTypes.size() || cells[h]->GetCellTypeID() != FCellTypes[h];
        // The rows are the sample's: it was built from them, or filed them.
        if (replaced && s->HoldsTestComponents())
            s->DeleteNotes();
    }
}

bool Samples::MatchesSetup() const
{
    return FExperimentNumber == CurrentExperimentNumber() && MatchesCells();
}

// Files the samples in memory under a newly made experiment record. It has to run before
// FollowSetup, which would see the changed number and rebuild from the new experiment's notes,
// losing components held only in memory.
void Samples::CarryToCurrentExperiment()
{
    const int32_t number = CurrentExperimentNumber();
    if (number <= 0 || number == FExperimentNumber || !MatchesCells())
        return;
    for (Sample *s : std::as_const(List))
        s->WriteMissingNotes();
    // From here MatchesSetup holds again and the samples are not rebuilt.
    FExperimentNumber = number;
}

// Walks holes and channels in the order Build used, with k as the place in List, so a changed
// type, channel count or order is found.
bool Samples::MatchesCells() const
{
    qsizetype k = 0;
    if (TheRotorData) {
        const QList<CellData *> &cells = TheRotorData->GetCells();
        if (cells.size() != FCellTypes.size())
            return false;
        for (int32_t h = 0; h < cells.size(); ++h) {
            if (cells[h]->GetCellTypeID() != FCellTypes[h])
                return false;
            for (int32_t c = 0; c < cells[h]->GetNumberOfChannels(); ++c, ++k)
                if (k >= List.size() || List[k]->CellIndex != h || List[k]->ChannelIndex != c)
                    return false;
        }
    }
    // Catches samples left over at the end; without a rotor only an empty list matches.
    return k == List.size();
}

// True means the samples were rebuilt and earlier pointers to them are dead.
bool Samples::FollowSetup()
{
    if (MatchesSetup())
        return false;
    Build();
    return true;
}

Sample *Samples::Find(int32_t cellIndex, int32_t channelIndex) const
{
    for (Sample *s : List)
        if (s->CellIndex == cellIndex && s->ChannelIndex == channelIndex)
            return s;
    return nullptr;
}

// Gives the calibration cell's test samples the halving series as dye concentration: in hole 0,
// channel 2 goes from 333 to 50. A repeated call changes nothing, because ChangeConcentration
// returns when the text is the same.
void Samples::SetCalibrationSeries()
{
    if (!TheRotorData || !TheRotorData->HasCalibrationCell)
        return;
    const QList<CellData *> &cells = TheRotorData->GetCells();
    // If several holes carry the name, the last one is used.
    int32_t hole = -1;
    for (int32_t h = 0; h < cells.size(); ++h)
        if (cells[h]->CellName == QLatin1String("Calibration"))
            hole = h;
    if (hole < 0)
        return;
    // Starts at 1 because channel 0 has no place in the series.
    for (int32_t c = 1; c < cells[hole]->GetNumberOfChannels(); ++c) {
        Sample *s = Find(hole, c);
        if (!s)
            break;
        // The rows the test components wrote carry the first list: the
        // notes show the series the report and the simulator use. A channel
        // whose components an operator entered keeps them.
        if (s->HoldsTestComponents())
            s->ChangeConcentration(2, FloatText(Sample::SeriesConcentration(c)));
    }
}
