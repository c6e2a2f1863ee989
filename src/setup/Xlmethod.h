#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>

// The record of one method (table Method): name and author, the conditions
// run control checks before and after the steps, the optical systems used,
// and when it was created and last used. A method counts as never used while
// LastUsed equals DateCreated. Its steps are TSteps rows under MethodID.
class TXLMethod : public QObject
{
    Q_OBJECT
public:
    explicit TXLMethod(QObject *owner = nullptr);
    ~TXLMethod() override;

    QString MethodName;
    bool IsSedimentationVelocity = true;
    int32_t MethodID = 1;
    int32_t UserID = 1;
    bool WaitForTemp = true;
    bool ShutDownAtEnd = false;
    int32_t WaitAfterTemp = 60; // s
    QString DateCreated;
    QString LastUsed;
    bool WaitForVacuum = false;
    bool UseFluorescence = true;
    bool UseAbsorbance = false;
    bool UseInterference = false;
    bool UseSchlieren = false;
    bool UseTurbidity = false;

    // The last row of table Method. True (failures are logged).
    bool ReadLastDB();
    // The row of that id. A missing row is appended from the members (then
    // MethodID is the new key) unless appendWhenMissing is false, when
    // nothing changes and false is returned. Failures are logged.
    bool ReadDB(int32_t id, bool appendWhenMissing = true);
    // Whether table Method holds a row of that id (read without a dataset,
    // so that no dataset in use moves).
    static bool Exists(int32_t id);
    // Appends the members as a new row, both dates from one reading of the
    // clock, and takes the new MethodID. False (logged) on failure.
    bool WriteDB();
    // LastUsed := now, in the record and its row. False (logged) on failure.
    bool UpdateLastUsed();
    void WriteXML(QStringList &lines) const;

    // The values of a new method: named "New: " and the date-time text,
    // sedimentation velocity, waiting for temperature then 600 s, not
    // stopping at the end, fluorescence only, by the current user.
    // WaitForVacuum stays.
    void SetNewMethodDefaults();
    // A new method with its defaults appended as a row, with one default
    // step, default averaging of 5 revolutions and default radial increments
    // of 20 um for both detector types. False (logged) when any part could not
    // be stored; nothing is then left of it.
    bool CreateNewMethod();

    static constexpr int32_t NewMethodRevolutions = 5;
    static constexpr int32_t NewMethodRadialIncrement = 20;

private:
    void ReadRow();
};

extern TXLMethod *XLMethod;
