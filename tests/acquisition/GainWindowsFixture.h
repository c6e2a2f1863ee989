#pragma once
// The gains and intensity-calibration windows' set-up: a rotor set-up whose
// channels (at their cells' detector settings) the signal simulator draws, spinning at 3,000 rpm behind the
// board, the optics with the fluorescence detector, the radial positioner of
// 5.6 to 7.3 cm, an experiment and the magnet-angle engine.
#include "OpticsFixture.h"
#include "support/RotorSetupEnvironment.h"

#include "acquisition/Lightdetector.h"
#include "acquisition/Magnetangle.h"
#include "acquisition/Opticalsystems.h"
#include "acquisition/Pmt.h"
#include "core/Prompt.h"
#include "instrument/ADSetting.h"
#include "instrument/Adboard.h"
#include "instrument/Rotortiming.h"
#include "instrument/Signalsimulator.h"
#include "instrument/TimingEnvironment.h"
#include "setup/Celldata.h"
#include "setup/Channeldata.h"
#include "setup/Experiment.h"
#include "setup/Rotordata.h"

#include <memory>

// The simulator draws each cell at its own detector setting.
class TRotorEnvironment : public TRotorSetupEnvironment
{
public:
    TRotorEnvironment()
    {
        CellSettings = [](int cell) { return TheRotorData->GetCell(cell)->GetGainSettings(2); };
    }
};

class GainWindowsTest : public OpticsTest
{
protected:
    static constexpr double Cal = 10000.0; // µm at 5.85 cm
    static double Pos(double cm) { return (cm - 5.85) / 0.0001 + Cal; }

    void SetUp() override
    {
        OpticsTest::SetUp();
        Axis = Motors->FloPositioner();
        ASSERT_NE(Axis, nullptr);
        SetUpRadialPositioner(*Axis);
        Axis->SetStepSize(100);

        Expt = std::make_unique<TExperiment>();
        Experiment = Expt.get();
        Experiment->ExperimentNumber = 7;
        Rotor = std::make_unique<RotorData>();
        TheRotorData = Rotor.get();
        Holes(4);

        Env.SpinAt(3000);
        TTimingEnvironment::Install(&Env);
        // Made after the environment is installed: each keeps the one it finds.
        BoardPtr = std::make_unique<TADBoard>(nullptr, nullptr, &Env);
        TimingPtr = std::make_unique<RotorTiming>(nullptr, &Env);
        SimulatorPtr = std::make_unique<TSignalSimulator>(nullptr, &Env);
        ADBoard = BoardPtr.get();
        TheRotorTiming = TimingPtr.get();
        Systems = std::make_unique<TOpticalSystems>();
        OpticalSystems = Systems.get();
        ADBoard->SetSimulator(SimulatorPtr.get());
        SimulatorPtr->Setup();
        SimulatorPtr->Restart(3000);
        Angle = std::make_unique<TMagnetAngle>();
        Systems->SetMagnetAngle(Angle.get());
        Errors.Lines.clear();
    }
    void TearDown() override
    {
        Angle.reset();
        OpticalSystems = nullptr;
        Systems.reset();
        TheRotorTiming = nullptr;
        ADBoard = nullptr;
        SimulatorPtr.reset();
        TimingPtr.reset();
        BoardPtr.reset();
        TTimingEnvironment::Install(nullptr);
        TheRotorData = nullptr;
        Rotor.reset();
        Experiment = nullptr;
        Expt.reset();
        OpticsTest::TearDown();
    }

    // n holes, every channel from 6.0 to 6.3 cm.
    void Holes(int n)
    {
        Rotor->SetNumberOfHoles(n);
        for (int hole = 0; hole < n; ++hole)
            for (ChannelData *ch : Rotor->GetCell(hole)->GetChannelList()) {
                ch->SetTop(6.0);
                ch->SetBottom(6.3);
            }
        Rotor->SetCellAngles();
    }
    TPMT *Pmt() { return OpticalSystems->FluorescenceDetector()->PMT; }

    TScriptedPromptScope Prompt;
    Stepper *Axis = nullptr;
    std::unique_ptr<TExperiment> Expt;
    std::unique_ptr<RotorData> Rotor;
    TRotorEnvironment Env;
    std::unique_ptr<TADBoard> BoardPtr;
    std::unique_ptr<RotorTiming> TimingPtr;
    std::unique_ptr<TSignalSimulator> SimulatorPtr;
    std::unique_ptr<TOpticalSystems> Systems;
    TSignalSimulator &Simulator() { return *SimulatorPtr; }
    std::unique_ptr<TMagnetAngle> Angle;
};
