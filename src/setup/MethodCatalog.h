#pragma once
#include <QString>
#include <cstdint>

class TSteps;
class TXLMethod;

// The method-level operations of the method editor, each all or none: a
// method is its row of table Method with its steps, fluorescence wavelength
// settings, default averaging and default radial increments, all filed under
// its MethodID. They work on the program's method record XLMethod and step
// list Steps, so that afterwards these hold the method made, copied or (after
// a deletion) the first method of the table.
class TMethodCatalog
{
public:
    // What a window that may change the current method took over: the
    // method and the experiment's averaging and radial increments, which a
    // save of a method copies from the method's defaults.
    struct TChoice {
        int32_t MethodID = 0;
        int32_t Revolutions = 0;
        int32_t Increments[2] = {0, 0}; // fluorescence, absorbance
    };
    static TChoice CurrentChoice();
    // XLMethod and Steps read again for the method taken over, and the
    // experiment's averaging and increments put back. False (logged) when
    // the method is gone; XLMethod and Steps then stay as they are.
    static bool RestoreChoice(const TChoice &choice);

    // A new method with its defaults (see TXLMethod::CreateNewMethod).
    static bool NewMethod();
    // A copy of the method: "Copy of " and its name, its flags, its steps
    // under new keys, its wavelength settings, default averaging and radial
    // increments. False (logged, nothing stored) on failure.
    static bool CopyMethod(int32_t sourceId);
    // Why the method may not be deleted ("" when it may): an experiment uses
    // it, or it is the only method.
    static QString DeleteRefusal(int32_t id);
    // Deletes the method and everything filed under it, then reads the first
    // method of the table into XLMethod. False, with nothing deleted, when it
    // is refused or a row could not be deleted.
    static bool DeleteMethod(int32_t id);

    // Whether the method may still be changed: never used (LastUsed equals
    // DateCreated); otherwise not the first method of the table and used by
    // no experiment but the current one.
    static bool IsMethodEditable(int32_t id);
    static int32_t FirstMethodID();
    static int32_t MethodCount();

    // The editor's fields of the method row: name, wait after temperature
    // and the three flags. False (logged) when the row is missing or refused.
    static bool UpdateMethodRow(const TXLMethod &method);
    // The row as above and the steps, in one transaction.
    static bool SaveMethod(const TXLMethod &method, TSteps &steps);
    // The method's default averaging and radial increments become the
    // current experiment's.
    static bool CopyDefaultsToExperiment(int32_t methodId);
    // XLMethod and Steps read for the method.
    static bool LoadMethod(int32_t id);
    // The method becomes the MethodIndex of the last experiment row.
    static bool StoreMethodInLastExperiment(int32_t id);
};
