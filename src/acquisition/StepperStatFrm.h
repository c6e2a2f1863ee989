#pragma once
#include "core/WatchDialog.h"

class QLabel;

// "Monitor stepper status": the six stepper axes (unit, position, busy and
// position-changed flags) and the last frame sent to the controller with the
// time since, every 100 ms. It frees itself when closed.
class TStepperStatFrm : public TWatchDialog
{
    Q_OBJECT
public:
    explicit TStepperStatFrm(QWidget *owner = nullptr);

    QLabel *LastUnit = nullptr;
    QLabel *LastCommand = nullptr;
    QLabel *DTime = nullptr;

    void Timer1Timer() override;
};
