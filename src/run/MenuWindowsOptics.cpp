#include "run/MenuWindows.h"

#include "acquisition/AlignMirror.h"
#include "acquisition/Cellgainform.h"
#include "acquisition/ColorTableSelect.h"
#include "acquisition/Colortable.h"
#include "acquisition/Detectortest.h"
#include "acquisition/Flolaser.h"
#include "acquisition/Focusandalignment.h"
#include "acquisition/Intensitycalibration.h"
#include "acquisition/Opticalsystems.h"
#include "core/FlashBox.h"
#include "core/Prompt.h"
#include "instrument/COMPorts.h"
#include "instrument/Adboard.h"
#include "instrument/Rotortiming.h"

namespace {
void ResetLaserIdle()
{
    if (TFloLaser *laser = OpticalSystems ? OpticalSystems->FluorescenceLaser() : nullptr)
        laser->ResetIdleTime();
}

// The detector signals window changes the board's block settings as it
// acquires; the run's own settings come back afterwards, and with them a
// fresh speed.
QWidget *OpenDetectorSignals(QWidget *parent)
{
    const int32_t rate = ADBoard ? ADBoard->GetRate() : 0;
    const double period = ADBoard ? ADBoard->GetPeriod() : 0;
    const int range = ADBoard ? ADBoard->GetRange() : 0;
    const int32_t count = ADBoard ? ADBoard->GetCount() : 0;
    {
        TDetTest form(parent);
        TPrompt::Current().Exec(&form);
        ResetLaserIdle();
    }
    if (ADBoard) {
        ADBoard->SetPeriod(period);
        ADBoard->SetRate(rate);
        ADBoard->SetRange(range);
        ADBoard->SetCurrentCount(count);
    }
    if (TheRotorTiming && !TheRotorTiming->Busy)
        TheRotorTiming->MeasureSpeed();
    return nullptr;
}
} // namespace

// The openers of the main-menu items for focus and alignment, detector signals, mirror wizard, calibration, graphs,
// colours.
void RegisterOpticsWindows()
{
    // The program's colour table, which the services made over the main window.
    RegisterMenuWindow(QStringLiteral("ColorTable1"), [](QWidget *parent) -> QWidget * {
        TColorTableSelectForm form(parent ? parent->findChild<TColorTable *>() : nullptr, parent);
        TPrompt::Current().Exec(&form);
        return nullptr;
    });
    RegisterMenuWindow(QStringLiteral("Detectors1"), OpenDetectorSignals);
    // The wizard asks for its access code as it is made; refused, it is never shown. It silences the
    // program's information box and opens the ports again, which the services made over the main window.
    RegisterMenuWindow(QStringLiteral("Adjustdichroicmirror1"), [](QWidget *parent) -> QWidget * {
        TAlignMirrorFrm form(parent, parent ? parent->findChild<TFlashBox *>() : nullptr, WindowSettings(parent),
                             parent ? parent->findChild<TCOMPorts *>() : nullptr);
        if (form.bAccessGranted)
            TPrompt::Current().Exec(&form);
        return nullptr;
    });
    // Cell gains (shown, frees itself) and intensity calibration (modal).
    RegisterMenuWindow(QStringLiteral("FloGains1"), [](QWidget *parent) -> QWidget * {
        auto *form = new TSetCellGainFrm(parent);
        TPrompt::Current().Show(form);
        return form;
    });
    RegisterMenuWindow(QStringLiteral("IntensityCal"), [](QWidget *parent) -> QWidget * {
        TIntensityCalForm form(parent);
        TPrompt::Current().Exec(&form);
        return nullptr;
    });
    // The focus tool: modal, owned by the main window, deleted when it closes.
    RegisterMenuWindow(QStringLiteral("Fluorescencefocusing1"), [](QWidget *parent) -> QWidget * {
        TFocusSys form(parent, WindowSettings(parent));
        TPrompt::Current().Exec(&form);
        return nullptr;
    });
}
