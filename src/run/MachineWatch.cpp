/*
 * Polls the centrifuge drive on a timer and turns its readings into lamps, texts, log entries and
 * signals. A tick first finishes any pending start-up, then runs either the wizard's short round
 * or the full one: link, laser, rotor timing and the status dispatch, with the next request to the
 * drive near the end. A second timer keeps the readings moving while a question is open. The run's
 * flags and sums live in the shared TRunState, where LastStatusTime marks the start of the next
 * span to integrate, so each round moves it only after UpdateOmega2T has used it.
 */
#include "run/MachineWatch.h"

#include "acquisition/Cellgraphs.h"
#include "acquisition/Flolaser.h"
#include "acquisition/Fluorescencesystem.h"
#include "acquisition/Magnetangle.h"
#include "acquisition/Opticalsystems.h"
#include "core/ErrorLog.h"
#include "core/FlashBox.h"
#include "core/Options.h"
#include "core/RunState.h"
#include "core/RunEvents.h"
#include "core/Utility.h"
#include "instrument/COMPorts.h"
#include "instrument/Fxldata.h"
#include "instrument/Machine.h"
#include "instrument/MonitorForm.h"
#include "instrument/Rotortiming.h"
#include "run/MachineView.h"
#include "run/RunHelpers.h"
#include "run/Services.h"
#include "setup/Experiment.h"
#include "setup/Notes.h"
#include "setup/Runlog.h"
#include "setup/Steps.h"
#include "setup/Xlmethod.h"

#include <QCheckBox>
#include <QTimer>
#include <cmath>

using RunHelpers::Blank;
using RunHelpers::Now;

TMachineWatch::TMachineWatch(TRunState &state, const TRunContext &context, TMachineDisplay *display, QObject *parent)
    : QObject(parent), State(state), FContext(context), FDisplay(display)
{
    setObjectName(QStringLiteral("MachineWatch"));
    UpdateTimer = new QTimer(this);
    UpdateTimer->setObjectName(QStringLiteral("UpdateTimer"));
    UpdateTimer->setInterval(2500);
    connect(UpdateTimer, &QTimer::timeout, this, &TMachineWatch::UpdateTimerTimer);
    QuestionTimer = new QTimer(this);
    QuestionTimer->setObjectName(QStringLiteral("QuestionTimer"));
    connect(QuestionTimer, &QTimer::timeout, this, &TMachineWatch::QuestionTick);
}

// ---------------------------------------------------------------- the polling

void TMachineWatch::StartPolling()
{
    // A start asked for during a pause is dropped here; the end of the last pause makes up for it.
    if (FPauses == 0)
        UpdateTimer->start();
}

void TMachineWatch::RestartPolling()
{
    if (!(FContext.Services && FContext.Services->StartUpPending))
        StartPolling();
}

void TMachineWatch::StopPolling()
{
    UpdateTimer->stop();
}

void TMachineWatch::PausePolling()
{
    // Pauses nest by count, so an inner pause that ends does not restart the timer under an outer
    // one.
    ++FPauses;
    UpdateTimer->stop();
}

void TMachineWatch::EndPollingPause()
{
    // An end without a matching pause is ignored, which keeps the count from going below zero. Two
    // pauses need two ends before the timer runs again.
    if (FPauses > 0 && --FPauses == 0)
        RestartPolling();
}

void TMachineWatch::QuestionOpens()
{
    // The count goes up before the other tests are made, even when the timer is then not started,
    // so that each QuestionCloses finds its match. Only the first of several nested questions can
    // start the timer.
    if (FQuestions++ > 0 || !FContext.Services || FContext.Services->StartUpPending
        || FContext.Services->MachineStartPending)
        return;
    QuestionTimer->setInterval(UpdateTimer->interval());
    QuestionTimer->start();
}

void TMachineWatch::QuestionCloses()
{
    if (FQuestions > 0 && --FQuestions == 0)
        QuestionTimer->stop();
}

void TMachineWatch::ShowLaserLamps()
{
    // Missing options count as no fluorescence system, and the laser may be null, which LaserLamps
    // handles.
    FDisplay->UpdateStatusLights(MachineView::LaserLamps(FContext.Laser(), FContext.Options && FContext.Options->HasFluorescence));
}

void TMachineWatch::ShowSpeed()
{
    const TMachine *m = FContext.Machine;
    FDisplay->ShowSpeed(m->Actual->GetSpeed(), MachineView::SpeedLamp(m->GetActualSpeed(), XLData::TextToInt(m->RequestedSpeed)));
}

void TMachineWatch::ShowTemperature()
{
    const TMachine *m = FContext.Machine;
    FDisplay->ShowTemperature(m->GetActualTemperatureText(), MachineView::TemperatureLamp(m->TemperatureSystem->GetDifference()));
}

// The short round shared by the question timer and the wizard: it asks for a reading and refreshes
// the display, but leaves out the temperature, vacuum and power checks of UpdateStatus.
void TMachineWatch::ShowDrive()
{
    FContext.Machine->SendCommand(QStringLiteral("RX"));
    ShowLaserLamps();
    // The timing check stands first because it also measures the speed and updates bRotorSpinning,
    // which UpdateOmega2T needs below, whether or not there is a monitor form.
    if (CheckRotorTiming() && FContext.MonitorForm)
        FContext.MonitorForm->AddMonitorPoint();
    ShowSpeed();
    FContext.Machine->UpdateTemperature();
    ShowTemperature();
    UpdateOmega2T();
    // Moved only after the integration; left where it was, the next round would count the same
    // seconds again.
    State.LastStatusTime = Now();
}

void TMachineWatch::QuestionTick()
{
    // The wizard's tick calls ShowDrive itself, and a tick still under way must not be entered a
    // second time through a nested event loop.
    if (!FContext.Machine || WizardBusy || FInUpdateTick)
        return;
    FInUpdateTick = true;
    ShowDrive();
    FInUpdateTick = false;
}

void TMachineWatch::ShowLinkSilence()
{
    // The message is sent again on each call while the silence lasts, so it comes back if another
    // status text has replaced it.
    if (FContext.Machine->CheckLink()) {
        Q_EMIT Status(QStringLiteral("No reply from the centrifuge drive for more than %1 s: check its cable and power")
                          .arg(TMachine::SilenceLimitMs / 1000));
        FLinkSilentShown = true;
    } else if (FLinkSilentShown) {
        // The line is blanked once, and only after this method has written to it, so that other
        // messages are not wiped on every tick.
        Q_EMIT Status(Blank);
        FLinkSilentShown = false;
    }
}

void TMachineWatch::WizardTick()
{
    // The link is judged before ShowDrive sends the next request.
    ShowLinkSilence();
    ShowDrive();
    // The wizard reads the vacuum and the system box itself, every second.
    FDisplay->ShowVacuumReading(FContext.Machine->VacuumText);
    FDisplay->UpdateLamps(MachineView::OnLamp(FContext.Options && FContext.Options->HasFluorescence),
                          MachineView::OnLamp(FContext.Machine->bPowerOn), MachineView::OnLamp(FContext.Machine->bSystemBoxOn));
    FDisplay->ShowMachineState(MachineView::MachineState(FContext.Machine->LinkSilent(), FContext.Machine->CommunicationsOK(),
                                                         FContext.Machine->StateText()));
    // The notes and the run log get their chance to be written here too, since this round replaces
    // the rest of the full tick.
    FContext.Notes->CheckWrite();
    FContext.RunLog->CheckWrite();
}

// ---------------------------------------------------------------- the tick

void TMachineWatch::UpdateTimerTimer()
{
    // The start-up is tried on each tick until it is no longer pending. On the tick that completes
    // it, the rest of the round follows at once.
    if (FContext.Services->StartUpPending) {
        FContext.Services->RunStartUp();
        if (FContext.Services->StartUpPending)
            return;
    }
    if (FInUpdateTick)
        return;
    // Guards against a tick within a tick, also for QuestionTick. Each way out from here on must
    // clear it, or polling would stop for good while the timer still runs.
    FInUpdateTick = true;
    if (WizardBusy) {
        WizardTick();
        FInUpdateTick = false;
        return;
    }
    // A silent drive link is said on the status line while it lasts.
    ShowLinkSilence();
    RecoverZeroRpm();
    FContext.Machine->CheckSpeed();
    // The laser's status is read here, for the run's start waits on it; the
    // display only shows it.
    if (TFloLaser *laser = FContext.Laser())
        laser->UpdateStatus(Now());
    ShowLaserLamps();
    FDisplay->UpdateLamps(MachineView::OnLamp(FContext.Options && FContext.Options->HasFluorescence),
                          MachineView::OnLamp(FContext.Machine->bPowerOn), MachineView::OnLamp(FContext.Machine->bSystemBoxOn));
    // Without a valid rotor timing only what needs it waits for the next
    // tick; the drive is still polled and the logs still written, so that a
    // bad timing signal never leaves the drive's state unread.
    const bool timing = CheckRotorTiming();
    if (timing && FContext.MonitorForm)
        FContext.MonitorForm->AddMonitorPoint();
    // Runs even without a valid timing, for the power, vacuum and shutdown checks do not depend on
    // it.
    UpdateStatus();
    if (timing)
        Q_EMIT TimingRead();
    if (State.ExperimentDone)
        State.ShownSpeed = FContext.Machine->RequestedSpeed; // the ended run's display shows the drive's request
    // Sent before PollMachine, so settings that a directly connected slot changes can still go
    // into this tick's choice of request.
    Q_EMIT TickRead();
    PollMachine();
    // The time is kept from before CheckWrite, as a change in it is how this tick learns that the
    // notes were really written.
    const double notesWritten = FContext.Notes->LastWriteTime;
    FContext.Notes->CheckWrite();
    // The laser's run time goes with the notes, so that a crash loses little.
    if (FContext.Notes->LastWriteTime != notesWritten)
        if (TFloLaser *laser = FContext.Laser())
            laser->WriteRunTime();
    FContext.RunLog->CheckWrite();
    FInUpdateTick = false;
}

void TMachineWatch::RecoverZeroRpm()
{
    // The flag is not cleared here, so the signal comes again on each tick at speed 0 until the
    // flag is cleared elsewhere.
    if (State.WaitingForZeroRpm && FContext.Machine->GetActualSpeed() == 0)
        Q_EMIT ZeroSpeedReached();
}

// Measures the rotor's speed and keeps bRotorSpinning in step with the drive. It returns false
// only when the measurement is invalid while the drive reports a turning rotor; bRotorSpinning
// then keeps its last value.
bool TMachineWatch::CheckRotorTiming()
{
    if (!FContext.TheRotorTiming)
        return true;
    // A measurement still in progress is left to finish, and the values it last gave are used.
    if (!FContext.TheRotorTiming->Busy)
        FContext.TheRotorTiming->MeasureSpeed();
    // At speed 0 an invalid measurement is accepted, because a rotor at rest need not give a
    // timing signal; the stop can then still be noted below.
    if (!FContext.TheRotorTiming->SpeedValid && FContext.Machine->GetActualSpeed() > 0)
        return false;
    if (FContext.TheRotorTiming->Rpm == 0 && FContext.Machine->bRotorSpinning) {
        FContext.RunLog->Add(RunEvent::RotorStopped);
        // The revolutions counted belong to the run that has ended.
        FContext.TheRotorTiming->PulseCount = 0;
        FContext.Machine->bRotorSpinning = false;
    }
    // The drive's own speed has the last word, and UpdateOmega2T adds to its sums only while this
    // is true.
    FContext.Machine->bRotorSpinning = FContext.Machine->GetActualSpeed() > 0;
    return true;
}

void TMachineWatch::UpdateStatus()
{
    // Until the first status request has gone out the sums are held at zero and the span starts
    // now, so that time before the drive was polled is not counted.
    if (FContext.Services->FirstPollPending) {
        State.Omega2T = 0.0;
        State.RunSeconds = 0.0;
        State.LastStatusTime = Now();
    }
    ShowSpeed();
    TemperatureTick();
    ShowVacuum();
    // The power check must come before the re-initialisation, which relies on the PowerWasOff flag
    // and the system box state that it brings up to date.
    CheckPower();
    ReinitializeAfterPowerOn();
    CheckMachineState();
    UpdateOmega2T();
    // Settings sent since are the request now.
    if (XLData *desired = FContext.Machine->Desired; desired->SendPending) {
        // Clearing SendPending makes this block run once for each change. The shown speed and the
        // request are set before the signals, so that slots find the new values.
        FContext.Machine->RequestedSpeed = desired->GetSpeed();
        desired->SendPending = false;
        State.ShownSpeed = FContext.Machine->RequestedSpeed;
        FDisplay->ShowRequestedSettings(FContext.Machine->RequestedSpeed);
        Q_EMIT TemperatureRequested();
    }
    Q_EMIT StatusDispatched();
    RefocusAfterPowerOn();
    State.LastStatusTime = Now();
}

// ---------------------------------------------------------------- temperature

void TMachineWatch::TemperatureTick()
{
    // The order counts: the spec check may withdraw bTemperatureOK, and the steps after it may
    // grant it again. Without a good vacuum nothing after the display is done, so a wait for
    // temperature makes no progress.
    FContext.Machine->UpdateTemperature();
    CheckTemperatureSpec();
    ShowTemperature();
    if (!FContext.Machine->VacuumSystem->bVacuumOK)
        return;
    // A method that does not wait takes any temperature as good, which overrides the spec check
    // just made.
    if (!State.WaitForTemp) {
        FContext.Machine->TemperatureSystem->bTemperatureOK = true;
        return;
    }
    // Reaching the temperature is noted before the waiting time is tested, so the wait begins in
    // the tick that first finds it inside.
    if (State.ExperimentStarted)
        CheckTemperatureReached();
    CheckEquilibration();
}

// Leaving the tolerance has two outcomes. Before the protocol starts it undoes the whole wait, and
// the method must reach the temperature again; once the protocol runs it is only logged and noted,
// and the run goes on. Inside the tolerance before the protocol, the flags are left to
// CheckTemperatureReached and CheckEquilibration.
bool TMachineWatch::CheckTemperatureSpec()
{
    TTemperatureSystem *ts = FContext.Machine->TemperatureSystem;
    const bool inside = ts->IsTemperatureOK();
    const bool protocol = FContext.Experiment && State.ProtocolStarted;
    if (!inside && !protocol) {
        ts->bTemperatureOK = false;
        State.TempEquilibrating = false;
        // Back inside, the temperature settles again before it counts as
        // reached: a paused method could otherwise never resume.
        State.TempEquilibrated = !State.WaitForTemp;
        State.TempReachedTime = -1.0;
        // The log entry is made only if the entry into the tolerance was logged before, which
        // keeps a long approach from filling the log.
        if (State.TempInSpecLogged) {
            FContext.RunLog->Add(RunEvent::TemperatureToleranceChanged);
            State.TempInSpecLogged = false;
        }
        return false;
    }
    if (!inside) {
        // One entry and one note for each excursion: the flag stays set until the temperature is
        // back inside.
        if (!State.TempOutOfSpecNoted) {
            FContext.RunLog->Add(RunEvent::TemperatureChanged);
            FContext.Notes->AddNote(QStringLiteral("Temperature out of spec after protocol started"),
                                    TNotes::TemperatureNote);
            State.TempOutOfSpecNoted = true;
        }
        return true;
    }
    if (protocol) {
        ts->bTemperatureOK = true;
        if (State.TempOutOfSpecNoted) {
            FContext.RunLog->Add(RunEvent::TemperatureToleranceChanged);
            FContext.Notes->AddNote(QStringLiteral("Temperature back in spec after protocol started"),
                                    TNotes::TemperatureNote);
            State.TempOutOfSpecNoted = false;
        }
    }
    return true;
}

void TMachineWatch::CheckTemperatureReached()
{
    FContext.Machine->UpdateTemperature();
    if (!FContext.Machine->TemperatureSystem->IsTemperatureOK())
        return;
    // Starts the settling time once. Without the two flags each tick would set TempReachedTime
    // anew and the wait would never end. bTemperatureOK stays false until CheckEquilibration sees
    // the time through.
    if (State.ExperimentStarted && !State.ProtocolStarted && !State.TempEquilibrating
        && !State.TempEquilibrated) {
        State.TempReachedTime = Now();
        FContext.Machine->TemperatureSystem->bTemperatureOK = false;
        State.TempEquilibrating = true;
        State.TempEquilibrated = false;
    }
    if (!State.TempInSpecLogged) {
        State.TempInSpecLogged = true;
        FContext.RunLog->Add(RunEvent::TemperatureToleranceChanged);
    }
}

void TMachineWatch::CheckEquilibration()
{
    // A negative TempReachedTime means the temperature has not been reached; taken as a time, it
    // would make the wait look long over.
    if (State.TempEquilibrated || !State.TempEquilibrating || State.TempReachedTime < 0)
        return;
    // Reset on each tick of the wait, so that the settling time does not count as idle time for
    // the laser.
    if (TFloLaser *laser = FContext.Laser())
        laser->ResetIdleTime();
    // The wait is in seconds, and 0 still gives 10. Reached at 100 with a wait of 0, the
    // temperature counts as settled on the first tick at 110 or later.
    const double wait = FContext.XLMethod->WaitAfterTemp == 0 ? 10.0 : double(FContext.XLMethod->WaitAfterTemp);
    if (Now() - State.TempReachedTime >= wait) {
        State.TempEquilibrating = false;
        State.TempEquilibrated = true;
        FContext.Machine->TemperatureSystem->bTemperatureOK = true;
    }
}

// ---------------------------------------------------------------- vacuum and power

void TMachineWatch::ShowVacuum()
{
    FContext.Machine->UpdateVacuum();
    FDisplay->ShowVacuumReading(FContext.Machine->VacuumText);
    TVacuumSystem *vs = FContext.Machine->VacuumSystem;
    // 1200 seconds are the 20 minutes of the text. FLeakWarned keeps the warning from being added
    // again on each later tick.
    if (vs->bPumpDown && Now() - vs->PumpDownStart > 1200 && !FLeakWarned) {
        FLeakWarned = true;
        const QString text = QStringLiteral("Warning: Time to reach 50 microns > 20 minutes. Possible leak.");
        AddError(text);
        FContext.Notes->AddNote(text, TNotes::GeneralNote);
    }
}

void TMachineWatch::CheckPower()
{
    FContext.Machine->CheckSystemBox();
    FContext.Machine->UpdateVacuum();
    const QString caption = QStringLiteral("Check that power is on");
    // The running timer is taken as the sign that a flash box is already up, so it is not raised
    // again on every tick.
    const bool counting = FContext.FlashBox->Timer1->isActive();
    if (!FContext.Machine->bPowerOn || !FContext.Machine->bSystemBoxOn) {
        if (!counting && !FContext.FlashBox->NoShow->isChecked())
            FContext.FlashBox->Notify(caption, FContext.Machine->bSystemBoxOn
                                                   ? QStringLiteral("Centrifuge power not on!")
                                                   : QStringLiteral("System interface box not on!"));
        // The magnet angle found so far no longer holds.
        if (FContext.MagnetAngle)
            FContext.MagnetAngle->bAngleChecked = false;
        // Only a system box that is off calls for the later re-initialisation; loss of centrifuge
        // power alone drops the magnet angle but does not set this flag.
        if (!FContext.Machine->bSystemBoxOn)
            State.PowerWasOff = true;
    } else if (counting && FContext.FlashBox->windowTitle() == caption) {
        // Reached only when the box bears this method's caption, so a box raised for something
        // else stays up.
        FContext.FlashBox->hide();
        FContext.FlashBox->Timer1->stop();
    }
}

void TMachineWatch::ReinitializeAfterPowerOn()
{
    // Both powers must be back. Until then the flag stays set and each dispatch tries again.
    if (!State.PowerWasOff || !FContext.Machine->bSystemBoxOn || !FContext.Machine->bPowerOn)
        return;
    FContext.COMPorts->InitializeSteppers();
    FContext.Options->Load();
    // Taken between Load and Setup, so the comparison below shows whether Setup changed the number
    // of systems present; only then are the optics announced as changed.
    const int count = FContext.Options->PresentSystemCount;
    FContext.Options->Setup();
    if (count != FContext.Options->PresentSystemCount) {
        Q_EMIT Status(QStringLiteral("Set up the experiment"));
        Q_EMIT OpticsChanged();
        Q_EMIT Status(Blank);
    }
    if (FContext.MagnetAngle)
        FContext.MagnetAngle->bAngleChecked = false;
    // Once re-initialised the power counts as back, whatever the method
    // uses; the focus follows when the method uses fluorescence.
    State.PowerWasOff = false;
    // The focus is left to RefocusAfterPowerOn, which UpdateStatus calls after its
    // StatusDispatched signal.
    FRefocusPending = true;
}

void TMachineWatch::RefocusAfterPowerOn()
{
    if (!FRefocusPending || !FContext.Machine->bPowerOn)
        return;
    // SetFloFocus is called only for a method with fluorescence. The pending flag is cleared below
    // even when it fails, so a failure is reported once and not tried again.
    if (FContext.XLMethod->UseFluorescence && !FContext.Services->SetFloFocus())
        AddError(QStringLiteral("Unable to set fluorescence focus position"));
    FRefocusPending = false;
}

// ---------------------------------------------------------------- the drive

void TMachineWatch::CheckMachineState()
{
    FDisplay->ShowMachineState(MachineView::MachineState(FContext.Machine->LinkSilent(), FContext.Machine->CommunicationsOK(),
                                                         FContext.Machine->StateText()));
    // The flag is cleared after the signal, so the abort is handled once for each shutdown.
    if (FContext.Machine->Shutdown) {
        const QString text = QStringLiteral("Machine shut down by an error. Protocol aborted.");
        AddError(text);
        Q_EMIT DriveShutDown(text);
        FContext.Machine->Shutdown = false;
    }
}

// Adds up omega squared over time in steps between rounds, taking the present speed for the whole
// step. It relies on bRotorSpinning from CheckRotorTiming, and on its callers to move
// LastStatusTime afterwards.
void TMachineWatch::UpdateOmega2T()
{
    if (FContext.Machine->bRotorSpinning) {
        const double elapsed = Now() - State.LastStatusTime;
        // A sum of 0 with a turning rotor means that counting has just begun, so the drive's own
        // figures serve as the start; a run already under way is then not counted from nothing.
        // Text that is no finite number gives 0.
        if (State.Omega2T == 0.0 && FContext.Machine->CommunicationsOK()) {
            bool ok = false;
            const double seeded = FContext.Machine->Actual->FormatOmega2T().toDouble(&ok);
            State.Omega2T = ok && std::isfinite(seeded) ? seeded : 0.0;
            const QString runTime = FContext.Machine->Actual->GetRunTime();
            // A run on hold gives no time to start from, so RunSeconds keeps its value.
            if (runTime.compare(QLatin1String("hold"), Qt::CaseInsensitive) != 0) {
                const int hhmm = XLData::TextToInt(runTime); // hours x 100 + minutes
                // For example 00130 is read as 130, that is 1 hour and 30 minutes, or 5400
                // seconds.
                State.RunSeconds = (hhmm / 100) * 3600.0 + (hhmm % 100) * 60.0;
            }
        }
        // Pi / 30 turns rpm into radians per second. At 3000 rpm omega is about 314.16, so a step
        // of 2.5 s adds about 246740.
        const double omega = FContext.Machine->GetActualSpeed() * M_PI / 30.0;
        State.Omega2T += elapsed * omega * omega;
        FContext.Machine->Omega2TText = XLData::FormatExponent(State.Omega2T);
        State.RunSeconds += elapsed;
        // Whole seconds, cut and not rounded, in seven digits: 75.9 becomes 0000075.
        FContext.Machine->ElapsedText = QString::number(qint64(State.RunSeconds)).rightJustified(7, QLatin1Char('0'));
        if (TestingMode()) {
            // The simulated drive reports the same, in its own five digits.
            FContext.Machine->Actual->SetOmega2TValue(State.Omega2T);
            // Held at 0 or above, so that a request time ahead of the clock cannot give a negative
            // run time.
            const qint64 seconds = qMax<qint64>(0, qint64(Now() - FContext.Machine->SpeedRequestTime));
            // Three digits of hours and two of minutes, the form read back above: 5400 seconds
            // give 00130.
            FContext.Machine->Actual->SetRunTime(QStringLiteral("%1%2")
                                                     .arg(seconds / 3600, 3, 10, QLatin1Char('0'))
                                                     .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0')));
        }
    } else {
        // At rest the sums go back to zero, which also lets the next spin take its start from the
        // drive again.
        FContext.Machine->Omega2TText = XLData::FormatExponent(0.0);
        FContext.Machine->ElapsedText = QStringLiteral("0000000");
        State.Omega2T = 0.0;
        State.RunSeconds = 0.0;
    }
    FDisplay->ShowOmega2T(FContext.Machine->Omega2TText, MachineView::RunTimeLabel(State.ShownRunTime),
                          FContext.Machine->Actual->FormatRunTime());
}

void TMachineWatch::PollMachine()
{
    if (FContext.FluorescenceSystem() && FContext.FluorescenceSystem()->bCarriageReturn)
        UpdateDataGraphs(FContext.DataGraphs);
    // During a scanning pass only the short request is sent, and the return leaves the scan
    // display and the time of the last RS untouched.
    if (FContext.FluorescenceSystem() && FContext.FluorescenceSystem()->bScanning && !State.WaitingBetweenScans) {
        Q_EMIT PassUnderWay();
        FContext.Machine->SendCommand(QStringLiteral("RX"));
        return;
    }
    if (!DataGraphsShown(FContext.DataGraphs) && FContext.Experiment && State.ExperimentStarted)
        ReloadDataGraphs(FContext.DataGraphs);
    FDisplay->ClearScanDisplay();
    // The dispatch earlier in the tick has cleared this flag, so in a tick it is set here only for
    // settings that came after it.
    const bool changed = FContext.Machine->Desired->SendPending;
    // Five whole timer seconds (10 s at 2500 ms); never below 5 s, so that an
    // interval under a second still leaves ticks for the status request.
    const double threshold = std::max(5.0, std::trunc(UpdateTimer->interval() / 1000.0) * 5.0);
    // RS goes out for new settings, for the first poll, or once the threshold has passed;
    // otherwise RX is sent. At an interval of 800 ms the whole seconds are 0, so the lower limit
    // of 5 s applies.
    if (changed || FContext.Services->FirstPollPending || Now() - State.LastRSTime >= threshold) {
        FContext.Machine->SendCommand(QStringLiteral("RS"));
        State.LastRSTime = Now();
        // The machine start begins only after the request it waits on has been sent.
        if (FContext.Services->FirstPollPending)
            BeginMachineStart();
    } else {
        FContext.Machine->SendCommand(QStringLiteral("RX"));
    }
}

void TMachineWatch::BeginMachineStart()
{
    // Cleared first, so that the start is begun once and the dispatch on its answer does not zero
    // the sums. The polling stops before the service is called, so a restart made within that call
    // is not undone.
    FContext.Services->FirstPollPending = false;
    StopPolling();
    FContext.Services->BeginMachineStart();
    FDisplay->MachineStartBegun();
}

void TMachineWatch::StatusRequestFromNow()
{
    // Puts off the next timed RS by a full threshold from now; new settings still bring it at
    // once.
    State.LastRSTime = Now();
}

void TMachineWatch::MachineStartAnswered()
{
    // The answer goes through a full dispatch first, in place of the ticks that have stopped.
    UpdateStatus();
    // A drive found already running is taken as started. Any other state leaves the flag as it is.
    if (!FContext.Machine->LinkSilent() && FContext.Machine->CommunicationsOK()
        && FContext.Machine->StateText() == QLatin1String("Running"))
        FContext.Machine->bMachineStarted = true;
}

// ---------------------------------------------------------------- the method's settings

void TMachineWatch::ApplyMethodSettings()
{
    // Withdrawn until the checks have judged the temperature against the new method's request.
    if (FContext.Machine)
        FContext.Machine->TemperatureSystem->bTemperatureOK = false;
    // No step, no temperature: the request stays what the drive has, as
    // RequestStepTemperature does; -1 is outside the drive's range.
    if (FContext.Machine) {
        // The drive's value is in tenths of a degree: 200 gives 20, and the division drops any
        // fraction, so 205 also gives 20.
        const int temperature = FContext.Steps->CurrentTemperature();
        FContext.Machine->RequestedTemperature =
            QString::number(temperature != -1 ? temperature : FContext.Machine->Desired->GetTemperatureValue() / 10);
    }
    State.WaitForTemp = FContext.XLMethod->WaitForTemp;
    // A method that does not wait counts as settled from the outset. One that does starts over,
    // with -1 as the mark that no time has been reached.
    State.TempEquilibrated = !State.WaitForTemp;
    State.TempEquilibrating = false;
    State.TemperatureOverride = false;
    State.TempReachedTime = -1.0;
    if (FContext.Machine)
        FContext.Machine->VacuumSystem->bWaitVacuum = FContext.XLMethod->WaitForVacuum;
}

void TMachineWatch::RequestStepTemperature()
{
    // Needs a machine, unlike ApplyMethodSettings, which can run without one.
    int temperature = FContext.Steps->CurrentTemperature();
    if (temperature == -1)
        temperature = FContext.Machine->Desired->GetTemperatureValue() / 10;
    // The request is stored before the signal and the sending, so that a slot reading it finds the
    // new temperature.
    FContext.Machine->RequestedTemperature = QString::number(temperature);
    Q_EMIT TemperatureRequested();
    FContext.Machine->SendSettings();
}
