#pragma once
#include "instrument/TimingEnvironment.h"

#include <QPointer>

class TFlashBox;
class TRegFrm;

// The environment as far as the instrument's own layers reach: the options,
// definitions and tables of the machine database, the settings store, the
// error log, the information box, the stepper axes and the drive model, each
// where it exists; the values of the base elsewhere. It is the current one
// while the program has set none (TTimingEnvironment::ProgramEnvironment).
class TMachineTimingEnvironment : public TTimingEnvironment
{
public:
    // The information box that notices go to (by whoever made it; the
    // program's services for theirs); without one they are kept as the base keeps them.
    void SetNoticeBox(TFlashBox *box);
    // The settings store that the simulator's settings are kept in (the
    // program's, by its services); without one they are kept as the base keeps them.
    void SetSettings(TRegFrm *store);

    TTimingOptions ReadOptions() override;
    void StoreBoardScan(bool testing, int adBoard, bool hasAD, int ctrBoard, bool hasCTR) override;
    QString BoardTypeName(int type) override;
    int BoardFunction(int type) override;
    int FunctionId(const QString &name) override;
    void StoreTestingRow(bool testing) override;
    bool ReadIntensityRange(int &range) override;
    double PositionerRadius(int system) override;
    double GetSimDataOffset() override;
    void SetSimDataOffset(double offset) override;
    bool GetUseFullSimulation() override;
    void SetUseFullSimulation(bool full) override;
    void AddError(const QString &text) override;

    int DriveActualRpm() override;
    void SetDriveActualRpm(int rpm) override;
    bool RotorSpinning() override;
    void SetRotorSpinning(bool spinning) override;
    void SetRunStartNow() override;
    void Notice(const QString &caption, const QString &text) override;

private:
    QPointer<TFlashBox> FNoticeBox;
    QPointer<TRegFrm> FSettings;
};
