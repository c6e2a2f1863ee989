/*
 * Shows the drive model's state flags in a small window that stays on top of the others. The
 * constructor makes one check box per entry of FlagNames, then starts a timer whose tick reads the
 * flags afresh from the global Machine and sets the boxes by index. Data flows one way, from the
 * model to the boxes. Every way of closing ends in Closing, which stops the timer once.
 */
#include "instrument/MachineFlagFrm.h"

#include "core/WindowFit.h"
#include "instrument/Machine.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

// The index ties a name to its value: entry i must match entry i of the values array in
// Timer1Timer. Entry 5, for example, is bTemperatureOK, read there from the temperature system.
const QStringList TMachineFlagFrm::FlagNames = {
    QStringLiteral("bStopping"),      QStringLiteral("bPowerOn"),          QStringLiteral("bSystemBoxOn"),
    QStringLiteral("bRotorSpinning"), QStringLiteral("bMachineStarted"),   QStringLiteral("bTemperatureOK"),
    QStringLiteral("bCommunicationsOK"), QStringLiteral("bPumpDown"),      QStringLiteral("bVacuumOK"),
    QStringLiteral("bWaitVacuum"),    QStringLiteral("bLogVac500"),        QStringLiteral("bLogVac50")};

TMachineFlagFrm::TMachineFlagFrm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("MachineFlagFrm"));
    setWindowTitle(QStringLiteral("Machine flags"));
    TWindowFit::FitTitle(this);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    // Qt deletes the dialog on closing, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *layout = new QVBoxLayout(this);
    for (int i = 0; i < FlagCount; ++i) {
        Boxes[i] = new QCheckBox(FlagNames[i], this);
        Boxes[i]->setObjectName(FlagNames[i]);
        layout->addWidget(Boxes[i]);
    }
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    layout->addWidget(OKBtn);
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1->start();
    // Fills the boxes at once instead of after the first 500 ms; all of them must exist by now.
    Timer1Timer();
}

TMachineFlagFrm::~TMachineFlagFrm() = default;

// On closing (the close box, OK or Escape), not on destruction: an owner
// being destroyed must not be called back.
void TMachineFlagFrm::closeEvent(QCloseEvent *event)
{
    Closing();
    QDialog::closeEvent(event);
}

void TMachineFlagFrm::done(int result)
{
    Closing();
    QDialog::done(result);
}

void TMachineFlagFrm::Closing()
{
    // One closing can pass through both closeEvent and done, since QDialog::closeEvent rejects a
    // visible dialog; the second call does nothing.
    if (FClosed)
        return;
    FClosed = true;
    Timer1->stop();
}

void TMachineFlagFrm::Timer1Timer()
{
    // Without a Machine all flags stay false and the boxes are cleared.
    bool flags[FlagCount] = {};
    if (Machine) {
        const TVacuumSystem *vac = Machine->VacuumSystem;
        const bool values[FlagCount] = {Machine->bStopping,
                                        Machine->bPowerOn,
                                        Machine->bSystemBoxOn,
                                        Machine->bRotorSpinning,
                                        Machine->bMachineStarted,
                                        Machine->TemperatureSystem->bTemperatureOK,
                                        Machine->CommunicationsOK(),
                                        vac->bPumpDown,
                                        vac->bVacuumOK,
                                        vac->bWaitVacuum,
                                        vac->bLogVac500,
                                        vac->bLogVac50};
        std::copy(std::begin(values), std::end(values), flags);
    }
    for (int i = 0; i < FlagCount; ++i)
        Boxes[i]->setChecked(flags[i]);
}

void TMachineFlagFrm::OKBtnClick()
{
    close();
}
