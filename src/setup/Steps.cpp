/*
 * Holds a method's steps as parallel lists sharing one index, and loads, stores, edits, checks and
 * walks through them. Loading keeps a value that can't be read as 0, with its stored text in the
 * matching Unread list, so that StepFault can report it instead of the 0. Values out of range and
 * speeds above a cell's rating are faults of the method, while a speed above the rotor's own top
 * speed only makes the step be skipped. A run calls FirstStep and then NextStep until it returns
 * false, with Current as the position.
 */
#include "setup/Steps.h"

#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/ErrorLog.h"
#include "core/Utility.h"
#include "core/DbTransaction.h"
#include "setup/Notes.h"
#include "setup/Rotordata.h"
#include "setup/SpeedLimit.h"
#include "setup/Xlmethod.h"

#include <cmath>

TSteps *Steps = nullptr;

TSteps::TSteps(QObject *owner) : QObject(owner)
{
    Reset();
}

TSteps::~TSteps()
{
    // The global pointer is cleared only if it points to this object, so destroying another TSteps
    // leaves it alone.
    if (Steps == this)
        Steps = nullptr;
}

namespace {

// A stored whole number; false for an empty field, a text or a number that
// no step can hold.
bool ReadWholeNumber(const TXLField &field, int32_t &value)
{
    const QVariant v = field.Value();
    if (v.isNull())
        return false;
    bool ok = false;
    const double d = v.toDouble(&ok);
    // The test for a finite number is needed because NaN would pass both comparisons. The range is
    // checked before the conversion to 32 bits.
    if (!ok || !std::isfinite(d) || d >= 2147483648.0 || d < -2147483648.0)
        return false;
    // Fractions are rounded, not cut off: a stored 19.6 is read as 20.
    value = int32_t(std::lround(d));
    return true;
}

// Appends the stored value, or 0 with the stored text (shown to the
// operator) when it is not a number.
void ReadWhole(const TXLField &field, QList<int32_t> &values, QStringList &unread)
{
    int32_t value = 0;
    const bool read = ReadWholeNumber(field, value);
    // A value is appended even when the reading failed; leaving it out would shift the later steps
    // of this list against the others.
    values << value;
    const QVariant v = field.Value();
    unread << (read ? QString()
                    : v.isNull() ? QStringLiteral("empty") : QLatin1Char('"') + v.toString().left(40) + QLatin1Char('"'));
}

} // namespace

// Empties the lists but leaves Count and Current as they were, so callers have to set both
// afterwards.
void TSteps::Clear()
{
    UnreadRotorSpeed.clear();
    UnreadTemperature.clear();
    UnreadDelay.clear();
    UnreadInterval.clear();
    UnreadRepetitions.clear();
    StepID.clear();
    Temperature.clear();
    RotorSpeed.clear();
    Delay.clear();
    Interval.clear();
    Repetitions.clear();
}

void TSteps::Reset()
{
    Clear();
    // One default step: 20 C, 3000 rpm, no waits, one scan. The Unread lists stay empty, which is
    // why they are read with value(i) and their size is checked before they are written.
    StepID << 1;
    Temperature << 20;
    RotorSpeed << 3000;
    Delay << 0;
    Interval << 0;
    Repetitions << 1;
    Count = 1;
    Current = 0;
}

bool TSteps::ReadDB(int32_t methodId)
{
    Clear();
    bool ok = XLMTables != nullptr;
    if (ok) {
        TXLTable *t = XLMTables->Steps;
        ok = XLMTables->SetTableFilter(t, QStringLiteral("MethodID = %1").arg(methodId));
        // A failed filter skips the loop, so rows of other methods are not taken in.
        for (t->First(); ok && !t->Eof(); t->Next()) {
            StepID << t->FieldByName(DBField::Steps::StepID).AsInteger();
            ReadWhole(t->FieldByName(DBField::Steps::Temperature), Temperature, UnreadTemperature);
            ReadWhole(t->FieldByName(DBField::Steps::RotorSpeed), RotorSpeed, UnreadRotorSpeed);
            ReadWhole(t->FieldByName(DBField::Steps::Delay), Delay, UnreadDelay);
            ReadWhole(t->FieldByName(DBField::Steps::Interval), Interval, UnreadInterval);
            ReadWhole(t->FieldByName(DBField::Steps::Repetitions), Repetitions, UnreadRepetitions);
        }
        // The table object is shared, so its filter is removed again after reading.
        XLMTables->ClearTableFilter(t);
    }
    if (!ok)
        AddError(QStringLiteral("ReadDB getting the steps for Method: %1").arg(methodId));
    // One entry was added to each list per row, so the length of any of them gives the step count.
    // After a failed read it is 0; the result is still true and the failure is found in the error
    // log.
    Count = int32_t(Repetitions.size());
    Current = 0;
    return true;
}

void TSteps::ReadCurrentMethod()
{
    if (XLMethod)
        ReadDB(XLMethod->MethodID);
}

bool TSteps::DeleteSteps(int32_t methodId)
{
    if (!XLMTables || !XLMTables->DeleteWhere(QStringLiteral("Steps"), QStringLiteral("MethodID"), methodId)) {
        AddError(QStringLiteral("Deleting Steps for Method: %1").arg(methodId));
        return false;
    }
    return true;
}

bool TSteps::WriteDB(int32_t methodId)
{
    QList<int32_t> ids;
    bool ok = XLMTables != nullptr;
    if (ok) {
        // The old rows go only when every new one is stored.
        TDbTransaction transaction;
        TXLTable *t = XLMTables->Steps;
        // The method's rows are replaced as a whole rather than updated, so the steps get new rows
        // and new IDs with each save.
        ok = XLMTables->DeleteWhere(QStringLiteral("Steps"), QStringLiteral("MethodID"), methodId);
        // The table is reopened without a filter, so one left from an earlier read does not apply
        // to the rows appended.
        t->Close();
        t->SetFilter(QString());
        ok = ok && t->Open();
        for (int32_t i = 0; ok && i < Repetitions.size(); ++i) {
            // The chain stops at the first field that fails, so a row is posted only when all its
            // values were set.
            ok = t->Append() && t->FieldByName(DBField::Steps::MethodID).SetAsInteger(methodId)
                 && t->FieldByName(DBField::Steps::Temperature).SetAsInteger(Temperature.value(i))
                 && t->FieldByName(DBField::Steps::RotorSpeed).SetAsInteger(RotorSpeed.value(i))
                 && t->FieldByName(DBField::Steps::Delay).SetAsInteger(Delay.value(i))
                 && t->FieldByName(DBField::Steps::Interval).SetAsInteger(Interval.value(i))
                 && t->FieldByName(DBField::Steps::Repetitions).SetAsInteger(Repetitions.value(i)) && t->Post();
            // StepID is not written above but read back after the post, when the row has one.
            if (ok)
                ids << t->FieldByName(DBField::Steps::StepID).AsInteger();
        }
        // Drops a row that was begun but not posted, before the table is closed.
        if (!ok)
            t->Cancel();
        ok = ok && transaction.Commit();
        t->Close();
    }
    Count = int32_t(Repetitions.size());
    if (!ok) {
        AddError(QStringLiteral("WriteDB saving the steps for Method: %1").arg(methodId));
        return false;
    }
    // The new IDs replace the old ones only after the commit; on failure the object keeps those it
    // had.
    StepID = ids;
    return true;
}

void TSteps::WriteXML(QStringList &lines) const
{
    for (int32_t i = 0; i < Count; ++i)
        WriteStepXML(lines, i);
}

void TSteps::WriteStepXML(QStringList &lines, int32_t i) const
{
    // An index out of range yields an empty element rather than no output.
    if (!ValidIndex(i)) {
        lines << QStringLiteral("<MethodStep></MethodStep>");
        return;
    }
    const QString in = QStringLiteral("   ");
    lines << QStringLiteral("  <MethodStep>");
    lines << in + Utility::XMLIntElement(QStringLiteral("StepID"), GetStepID(i));
    // StepNumber starts at 0 here, whereas notes and fault texts count steps from 1.
    lines << in + Utility::XMLIntElement(QStringLiteral("StepNumber"), i);
    lines << in + Utility::XMLIntElement(QStringLiteral("Temperature"), Temperature[i]);
    lines << in + Utility::XMLIntElement(QStringLiteral("RotorSpeed"), RotorSpeed[i]);
    lines << in + Utility::XMLIntElement(QStringLiteral("Delay"), Delay[i]);
    lines << in + Utility::XMLIntElement(QStringLiteral("Interval"), Interval[i]);
    // The repetitions go out as display text, not as the signed number held in the list.
    lines << in + Utility::XMLStringElement(QStringLiteral("Repeat"), Utility::StepValueText(Repetitions[i]));
    lines << QStringLiteral("  </MethodStep>");
}

void TSteps::AddChangeNote(int32_t i, const QString &field, int32_t oldValue, int32_t newValue)
{
    if (!Notes)
        return;
    // The step number and the field name are joined without a space, so callers pass the name with
    // its own.
    Notes->AddNote(QStringLiteral("IMPORTANT: Method step %1%2 changed from %3 to %4").arg(i + 1).arg(field).arg(oldValue).arg(newValue),
                   TNotes::MethodNote);
    Notes->WriteDB();
}

QString TSteps::RepetitionsText(int32_t value)
{
    if (value >= 0)
        return QStringLiteral("%1 scans").arg(value);
    // The value is made a double before its sign is changed, because the lowest 32-bit number has
    // no positive counterpart.
    return QStringLiteral("time of ") + Utility::SecondsToShortTime(-double(value));
}

bool TSteps::SetTemperature(int32_t i, int32_t value)
{
    // A refused value leaves the step, its unread text and the notes untouched; the other setters
    // follow the same pattern.
    if (!ValidIndex(i) || value < MinTemperature || value > MaxTemperature)
        return false;
    const int32_t old = Temperature[i];
    Temperature[i] = value;
    // The step now has a proper number, so the text that could not be read is dropped and
    // StepFault judges the new value.
    if (i < UnreadTemperature.size())
        UnreadTemperature[i].clear();
    AddChangeNote(i, QStringLiteral(" Temperature "), old, value);
    return true;
}

bool TSteps::SetRotorSpeed(int32_t i, int32_t value)
{
    // Zero is accepted here, but StepFault also asks for at least MinRunSpeed before a method may
    // run.
    if (!ValidIndex(i) || value < 0 || value > MaxRotorSpeed)
        return false;
    const int32_t old = RotorSpeed[i];
    RotorSpeed[i] = value;
    if (i < UnreadRotorSpeed.size())
        UnreadRotorSpeed[i].clear();
    AddChangeNote(i, QStringLiteral(" Rotor speed "), old, value);
    return true;
}

bool TSteps::SetDelay(int32_t i, int32_t value)
{
    // Only negative waits are refused at this point; the upper limit, MaxStepSeconds, is checked
    // by StepFault. SetInterval does the same.
    if (!ValidIndex(i) || value < 0)
        return false;
    const int32_t old = Delay[i];
    Delay[i] = value;
    if (i < UnreadDelay.size())
        UnreadDelay[i].clear();
    AddChangeNote(i, QStringLiteral(" Delay "), old, value);
    return true;
}

bool TSteps::SetInterval(int32_t i, int32_t value)
{
    if (!ValidIndex(i) || value < 0)
        return false;
    const int32_t old = Interval[i];
    Interval[i] = value;
    if (i < UnreadInterval.size())
        UnreadInterval[i].clear();
    AddChangeNote(i, QStringLiteral(" Interval "), old, value);
    return true;
}

bool TSteps::SetRepetitions(int32_t i, int32_t value)
{
    // Zero is neither a count nor a duration. Other values pass with either sign, and their ranges
    // are left to StepFault.
    if (!ValidIndex(i) || value == 0)
        return false;
    const int32_t old = Repetitions[i];
    Repetitions[i] = value;
    if (i < UnreadRepetitions.size())
        UnreadRepetitions[i].clear();
    // AddChangeNote would show the raw signed numbers, so this note is worded here: a change from
    // 10 to -5400 reads as from 10 scans to a time.
    if (Notes) {
        Notes->AddNote(QStringLiteral("IMPORTANT: Method step %1 changed from %2 to %3").arg(i + 1).arg(RepetitionsText(old), RepetitionsText(value)),
                       TNotes::MethodNote);
        Notes->WriteDB();
    }
    return true;
}

// Returns 0 when the top speed is not known: silently without a rotor, with a logged error when
// its text is not a number.
int32_t TSteps::RotorTopSpeed()
{
    if (!TheRotorData)
        return 0;
    bool ok = false;
    const int32_t top = TheRotorData->GetTopSpeed().trimmed().toInt(&ok);
    if (!ok)
        AddError(QStringLiteral("Steps: the rotor's top speed \"%1\" is not a number; no step may run").arg(TheRotorData->GetTopSpeed()));
    return ok ? top : 0;
}

// A speed equal to the top speed is allowed: with a top of 50000, a step at 50000 runs and one at
// 50001 does not. The rotor is asked on each call, so a changed set-up counts at once.
bool TSteps::StepAllowed(int32_t i) const
{
    // Without a rotor whose top speed is known, no step that turns it runs.
    return ValidIndex(i) && RotorSpeed[i] <= RotorTopSpeed();
}

// Gathers at most one fault for each of the five values and joins them, so the operator sees all
// that is wrong with a step together. An empty text means the step is in order.
QString TSteps::StepFault(int32_t i) const
{
    if (!ValidIndex(i))
        return QStringLiteral("there is no such step");
    QStringList faults;
    // The unread text is looked at first; the 0 standing in its place would otherwise be reported
    // as a speed out of range.
    const QString speed = UnreadRotorSpeed.value(i);
    if (!speed.isEmpty())
        faults << QStringLiteral("the rotor speed stored (%1) is not a number").arg(speed);
    else if (RotorSpeed[i] < MinRunSpeed || RotorSpeed[i] > MaxRotorSpeed)
        faults << QStringLiteral("the rotor speed of %1 rpm is outside the drive's range of %2 to %3 rpm")
                      .arg(RotorSpeed[i])
                      .arg(MinRunSpeed)
                      .arg(MaxRotorSpeed);
    // A cell rated below the step's speed is refused; the rotor's own top
    // speed only skips the step (StepAllowed).
    else if (const TSpeedLimit cells = TSpeedLimit::OfCells(); cells.Rpm > 0 && RotorSpeed[i] > cells.Rpm)
        faults << QStringLiteral("the rotor speed of ") + cells.Refusal(RotorSpeed[i]);
    const QString temperature = UnreadTemperature.value(i);
    if (!temperature.isEmpty())
        faults << QStringLiteral("the temperature stored (%1) is not a number").arg(temperature);
    else if (Temperature[i] < MinTemperature || Temperature[i] > MaxTemperature)
        faults << QStringLiteral("the temperature of %1 C is outside the range of %2 to %3 C")
                      .arg(Temperature[i])
                      .arg(MinTemperature)
                      .arg(MaxTemperature);
    // Both waits have the same rules, so one lambda checks them and adds to the faults list it
    // captures.
    const auto wait = [&](const QStringList &unread, const QList<int32_t> &values, const char *name) {
        if (const QString stored = unread.value(i); !stored.isEmpty())
            faults << QStringLiteral("the %1 stored (%2) is not a number").arg(QLatin1String(name), stored);
        else if (values[i] < 0 || values[i] > MaxStepSeconds)
            faults << QStringLiteral("the %1 of %2 s is outside the range of 0 to %3 s (%4)")
                          .arg(QLatin1String(name))
                          .arg(values[i])
                          .arg(MaxStepSeconds)
                          .arg(Utility::SecondsToHMS(MaxStepSeconds));
    };
    wait(UnreadDelay, Delay, "wait to scan");
    wait(UnreadInterval, Interval, "interval between scans");
    // The sign decides which limits apply: scans against MaxScans, durations against their
    // shortest and longest seconds. The longest is tested first, so a very low number is caught
    // before its sign is changed, and the message widens it to 64 bits for the same reason.
    const int32_t repetitions = Repetitions[i];
    if (const QString stored = UnreadRepetitions.value(i); !stored.isEmpty())
        faults << QStringLiteral("the repetitions stored (%1) are not a number").arg(stored);
    else if (repetitions == 0)
        faults << QStringLiteral("the repetitions of 0 give neither a number of scans nor a duration");
    else if (repetitions > MaxScans)
        faults << QStringLiteral("the %1 scans are outside the range of 1 to %2 scans").arg(repetitions).arg(MaxScans);
    else if (repetitions < 0 && (repetitions < -MaxDurationSeconds || -repetitions < MinDurationSeconds))
        faults << QStringLiteral("the duration of %1 s is outside the range of %2 to %3 s (00:01 to 999:59)")
                      .arg(-int64_t(repetitions))
                      .arg(MinDurationSeconds)
                      .arg(MaxDurationSeconds);
    return faults.join(QStringLiteral(" and "));
}

QString TSteps::MethodFault() const
{
    QStringList faults;
    for (int32_t i = 0; i < Count; ++i)
        if (const QString fault = StepFault(i); !fault.isEmpty())
            faults << QStringLiteral("step %1: ").arg(i + 1) + fault;
    // Faulty steps are reported before the rotor's top speed is considered, since a speed that
    // could not be read is held as 0 and would pass that test.
    if (!faults.isEmpty())
        return faults.join(QStringLiteral("; "));
    // One step that may run is enough. With steps at 30000 and 45000 rpm on a rotor for 40000, the
    // method is accepted and the second step is skipped.
    for (int32_t i = 0; i < Count; ++i)
        if (StepAllowed(i))
            return QString();
    // Steps above the rotor's top speed are skipped; with none left, nothing runs.
    QStringList speeds;
    // Lists the speeds next to the top speed to show why nothing is left to run. A method without
    // steps also ends up here, with an empty list.
    for (int32_t i = 0; i < Count; ++i)
        speeds << QStringLiteral("step %1 at %2 rpm").arg(i + 1).arg(RotorSpeed[i]);
    const QString top = TheRotorData ? TheRotorData->GetTopSpeed() : QStringLiteral("unknown");
    return QStringLiteral("no step may run on this rotor, whose top speed is %1 rpm (%2)").arg(top, speeds.join(QStringLiteral(", ")));
}

bool TSteps::FirstStep()
{
    // NextStep moves on before it looks, so starting at -1 makes step 0 the first one tried.
    Current = -1;
    return NextStep();
}

bool TSteps::NextStep()
{
    // Keeps the first index tried from being negative.
    if (Current < -1)
        Current = -1;
    // Steps faster than the rotor allows are skipped.
    for (++Current; Current < Count; ++Current)
        if (StepAllowed(Current))
            return true;
    // A further call at the end would leave Current at Count + 1; setting it back makes repeated
    // calls give the same result. With speeds of 3000, 60000 and 40000 and a top of 50000, Current
    // goes 0, 2 and then 3 with false.
    Current = Count;
    return false;
}
