/*
 * Holds the state of one axis and the line that maps its position to units. Callers feed Position
 * through SetPosition, and GetPositionInUnits derives the unit value from it with the calibration
 * that ReadDB loaded or the setters gave.
 */
#pragma once
#include <QObject>
#include <cstdint>

// One stepper axis: its position in micrometres as the controller last
// reported it, its calibration to physical units, limits, step size and
// unit number on the controller chain.
class Stepper : public QObject
{
    Q_OBJECT
public:
    explicit Stepper(QObject *parent = nullptr);

    double ToSteps(double value) const;
    // Converts the position passed in, while GetPositionInUnits converts the stored Position; both
    // keep the result in PositionInUnits.
    double ToUnits(int position);
    double GetPositionInUnits();
    static double CountToMicrometers(int32_t count);
    static int32_t ToMicrosteps(double micrometres);

    bool ReadDB();
    bool WriteDB();

    double GetPosition() const { return Position; }
    void SetPosition(double um) { Position = um; }
    double GetOffset() const { return Offset; }
    void SetOffset(double v) { Offset = v; }
    double GetSlope() const { return Slope; }
    void SetSlope(double v) { Slope = v; }
    double GetCalibrationPoint() const { return CalibrationPoint; }
    void SetCalibrationPoint(double v) { CalibrationPoint = v; }
    // Returns the last stored result without calculating, so it can lag behind Position until one
    // of the conversions runs.
    double GetPositionInUnitsValue() const { return PositionInUnits; }
    void SetPositionInUnits(double v) { PositionInUnits = v; }
    int GetUnitNumber() const { return UnitNumber; }
    void SetUnitNumber(int v) { UnitNumber = v; }
    double GetReplyValue() const { return ReplyValue; }
    void SetReplyValue(double v) { ReplyValue = v; }
    int GetStepSize() const { return StepSize; }
    void SetStepSize(int v) { StepSize = v; }
    double GetMaximum() const { return Maximum; }
    void SetMaximum(double v) { Maximum = v; }
    double GetMinimum() const { return Minimum; }
    void SetMinimum(double v) { Minimum = v; }
    int GetID() const { return ID; }
    void SetID(int id) { ID = id; }
    bool IsBusy() const { return Busy; }
    void SetBusy(bool busy) { Busy = busy; }
    bool IsChanged() const { return Changed; }
    void SetChanged(bool changed) { Changed = changed; }

private:
    double Position = 0.0;
    double Offset = 0.0;
    // With slope 1 and the other two constants 0, units equal micrometres until a calibration is
    // set.
    double Slope = 1.0;
    double CalibrationPoint = 0.0;
    double PositionInUnits = 0.0;
    int UnitNumber = -1;
    double ReplyValue = 0.0;
    // ReadDB turns a stored value below 1 into 50.
    int StepSize = 0;
    double Maximum = 0.0;
    double Minimum = 0.0;
    // Key of this axis's row in StepperData, distinct from UnitNumber.
    int ID = 0;
    // This flag and Changed are only kept here; callers set and clear them.
    bool Busy = false;
    bool Changed = false;
};
