#pragma once
#include "instrument/baserialport.h"

#include <QStringList>

// The stepper controller protocol: 6-byte frames of unit, command and a
// signed 32-bit data word (least significant byte first) in both directions.
class baStepper : public baSerialPort
{
    Q_OBJECT
public:
    explicit baStepper(QObject *parent = nullptr, TRegFrm *settings = nullptr);
    ~baStepper() override;

    static baStepper *Instance;
    static constexpr int FrameLength = 6;
    // The axes in the order of the unit list.
    static const QStringList AxisNames;

    void ResetAll();
    void HomeAll();
    void RenumberAll();
    void SetMode3(int unit);
    void SetMode2(int unit);
    bool MoveAbsolute(int unit, int32_t position);
    bool MoveRelative(int unit, int32_t distance);
    void RequestPosition(int unit);
    bool SendCommand(int unit, int command, int32_t data);

    void InitializeUnits();
    void HandleReply(const uint8_t *reply);

    static double ToMicrometers(int32_t count);
    static int32_t ToMicrosteps(double micrometres);
    // The axis name a chain unit drives for the installed optics; empty for none.
    static QString RoleNameForUnit(int unit, bool fluorescence, bool absorbance, bool interference, bool schlieren);
    Stepper *RoleForUnit(int unit) const;
    Stepper *FindUnit(int id) const;
    Stepper *FindUnitByName(const QString &name) const;
    Stepper *GetUnit(int index) const;
    // The id (system number) of an axis name, from the definitions.
    static int SystemNumber(const QString &name);

    static QByteArray BuildFrame(int unit, int command, int32_t data);

private:
    int Send(int unit, int command, int32_t data);
};
