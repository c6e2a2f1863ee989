#pragma once
#include <QList>
#include <QObject>
#include <QStringList>
#include <cstdint>

// The steps of one method, as parallel lists (entry i of every list is step
// i, shown to users as step i + 1), with the step cursor of run control.
// Rows of table Steps under the method's MethodID, in the order appended.
class TSteps : public QObject
{
    Q_OBJECT
public:
    explicit TSteps(QObject *owner = nullptr);
    ~TSteps() override;

    QList<int32_t> StepID;
    QList<int32_t> Temperature; // whole degrees C
    QList<int32_t> RotorSpeed;  // rpm
    QList<int32_t> Delay;       // s before the first scan
    QList<int32_t> Interval;    // s between scans
    QList<int32_t> Repetitions; // > 0 scans; < 0 minus the duration in s
    int32_t Count = 0;          // always Repetitions.size()
    int32_t Current = 0;        // step being run; Count when finished
    // A stored speed or temperature that is not a number, as stored (empty
    // where the value was read); such a step reads as 0 and never runs.
    QStringList UnreadRotorSpeed;
    QStringList UnreadTemperature;
    QStringList UnreadDelay;
    QStringList UnreadInterval;
    QStringList UnreadRepetitions;

    // The drive's speed range and the temperature range a step must keep to
    // before it runs (the setters take 0 rpm as a value to edit).
    static constexpr int32_t MinRunSpeed = 1;
    static constexpr int32_t MaxRotorSpeed = 60000;
    // The lowest speed the editor gives a step: the drive's smallest step.
    static constexpr int32_t MinEditSpeed = 100;
    static constexpr int32_t MinTemperature = 0;
    static constexpr int32_t MaxTemperature = 40;
    // What the step dialogs can enter and a run can keep to: waits up to
    // 999:59:59, 1 to 10000 scans, or a duration of 00:01 to 999:59.
    static constexpr int32_t MaxStepSeconds = 999 * 3600 + 59 * 60 + 59;
    static constexpr int32_t MaxScans = 10000;
    static constexpr int32_t MinDurationSeconds = 60;
    static constexpr int32_t MaxDurationSeconds = 999 * 3600 + 59 * 60;

    // One step: 20 C, 3000 rpm, no waits, one scan.
    void Reset();

    // Replaces the lists by the method's rows. True (failures are logged).
    bool ReadDB(int32_t methodId);
    void ReadCurrentMethod();
    bool DeleteSteps(int32_t methodId);
    // Replaces the method's rows by the lists, all or none, and refreshes
    // StepID. False (logged) when the rows could not be stored; the stored
    // rows are then those of before.
    bool WriteDB(int32_t methodId);
    void WriteXML(QStringList &lines) const;
    void WriteStepXML(QStringList &lines, int32_t index) const;

    int32_t CurrentTemperature() const { return GetTemperature(Current); }
    int32_t CurrentRotorSpeed() const { return GetRotorSpeed(Current); }
    int32_t CurrentDelay() const { return GetDelay(Current); }
    int32_t CurrentInterval() const { return GetInterval(Current); }
    int32_t CurrentRepetitions() const { return GetRepetitions(Current); }
    int32_t GetTemperature(int32_t i) const { return Value(Temperature, i, -1); }
    int32_t GetRotorSpeed(int32_t i) const { return Value(RotorSpeed, i, -1); }
    int32_t GetDelay(int32_t i) const { return Value(Delay, i, -1); }
    int32_t GetInterval(int32_t i) const { return Value(Interval, i, -1); }
    int32_t GetRepetitions(int32_t i) const { return Value(Repetitions, i, 0); }
    int32_t GetStepID(int32_t i) const { return Value(StepID, i, -1); }

    // Each change is noted (type 3) and the notes are written at once.
    bool SetTemperature(int32_t i, int32_t value);
    bool SetRotorSpeed(int32_t i, int32_t value);
    bool SetDelay(int32_t i, int32_t value);
    bool SetInterval(int32_t i, int32_t value);
    bool SetRepetitions(int32_t i, int32_t value);

    // Whether step i may run on the current rotor: its speed is not above
    // the rotor's top speed.
    bool StepAllowed(int32_t i) const;
    // Why step i can't run, with the value ("the rotor speed of -3000 rpm is
    // outside the drive's range of 1 to 60000 rpm"): each field against its
    // range, and the speed against the rating of the set-up's cells; empty
    // when it can.
    QString StepFault(int32_t i) const;
    // Why the method can't run on the current rotor: each step at fault by
    // its number ("step 2: ..."), or, when every step is above the rotor's
    // top speed, each of them with its speed; empty when it can run.
    QString MethodFault() const;
    // The top speed of the current rotor set-up; 0 when there is none or it
    // is not a number (logged).
    static int32_t RotorTopSpeed();
    // Starts the method: Current := the first step that may run. False, with
    // Current = Count, when none may.
    bool FirstStep();
    // Advances to the next step that may run. False, with Current = Count,
    // when the method is finished.
    bool NextStep();

private:
    static int32_t Value(const QList<int32_t> &list, int32_t i, int32_t outside)
    {
        return i >= 0 && i < list.size() ? list[i] : outside;
    }
    bool ValidIndex(int32_t i) const { return i >= 0 && i < Count; }
    void AddChangeNote(int32_t i, const QString &field, int32_t oldValue, int32_t newValue);
    static QString RepetitionsText(int32_t value);
    void Clear();
};

extern TSteps *Steps;
