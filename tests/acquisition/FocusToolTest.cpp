// The focusing and calibration tool: the focus and radial proposals, the
// limit checks of the lens moves, the PMT and discriminator controls with
// their questions at close, and the close putting the detector back.
#include "OpticsFixture.h"
#include "support/RotorSetupEnvironment.h"

#include "acquisition/AlignHelp.h"
#include "acquisition/Dataatposition.h"
#include "acquisition/Flolaser.h"
#include "acquisition/Focusandalignment.h"
#include "acquisition/Lightdetector.h"
#include "core/FieldMessage.h"
#include "acquisition/Opticalsystems.h"
#include "acquisition/Pga.h"
#include "acquisition/Pmt.h"
#include "core/Prompt.h"
#include "core/Registryfrm.h"
#include "instrument/Adboard.h"
#include "instrument/Rotortiming.h"
#include "instrument/Signalsimulator.h"
#include "instrument/TimingEnvironment.h"
#include "run/MenuWindows.h"
#include "run/Openingform.h"
#include "setup/Celldata.h"
#include "setup/Channeldata.h"
#include "setup/Rotordata.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QRegularExpression>
#include <QTimer>
#include <QtCharts/QLineSeries>
#include <cmath>

namespace {

constexpr double Cal = 10000.0; // radial position (µm) of 5.85 cm

std::vector<double> Range(double first, double step, int n)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(first + i * step);
    return v;
}

} // namespace

TEST(FocusCalculations, FocusPeak)
{
    const struct {
        const char *Name;
        std::vector<double> Heights, Intensities;
        double Peak;
    } cases[] = {
        // A broad hump: the smoothed maximum is at its middle.
        {"Hump", Range(0, 100, 21),
         [] {
             std::vector<double> v;
             for (int i = 0; i < 21; ++i)
                 v.push_back(2000 - 15.0 * (i - 10) * (i - 10));
             return v;
         }(),
         1000},
        // Too few points to smooth: the last point never counts.
        {"LastPointLeftOut", {100, 200, 300, 400}, {1, 2, 3, 9}, 300},
        {"FirstOfEqualMaxima", {100, 200, 300, 400}, {5, 7, 7, 1}, 200},
        {"NothingPositive", Range(0, 100, 12), std::vector<double>(12, 0.0), 0},
        {"Empty", {}, {}, 0},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(TFocusSys::FindPeak(c.Heights, c.Intensities), c.Peak) << c.Name;
}

TEST(FocusCalculations, RadialProposals)
{
    // 5.85 cm at position 10000 µm, 1 µm = 0.0001 cm.
    const struct {
        double EdgeRadius, Point;
    } scan[] = {
        {5.85, Cal},           // the edge where the calibration puts it
        {5.8495, Cal},         // 5 µm off: kept
        {5.849, Cal - 10},     // 10 µm inside: the position the edge was found at
        {5.851, Cal + 10},
    };
    for (const auto &c : scan)
        EXPECT_NEAR(TFocusSys::ProposedCalibrationPoint(c.EdgeRadius, 5.85, 0.0001, Cal), c.Point, 1e-6)
            << c.EdgeRadius;

    // The strip centre lies 0.05 cm inside the reference radius; a shift
    // that truncates to 5 µm or less keeps the point.
    const struct {
        double Radius, Point;
    } manual[] = {
        {5.80, Cal},
        {5.79941, Cal},        // 5.9 µm
        {5.79935, Cal - 6.5},  // 6.5 µm
        {5.8007, Cal + 7},
    };
    for (const auto &c : manual)
        EXPECT_NEAR(TFocusSys::ManualCalibrationPoint(c.Radius, 5.85, 0.0001, Cal), c.Point, 1e-6) << c.Radius;
    EXPECT_EQ(TFocusSys::ProposedCalibrationPoint(6.0, 5.85, 0.0, Cal), Cal); // no slope: nothing to compute
}

TEST(FocusCalculations, RadiusEntries)
{
    for (const char *ok : {"6.25", "6", ".5", "6."})
        EXPECT_TRUE(TFocusSys::IsValidNumber(ok)) << ok;
    for (const char *bad : {"", ".", "6.2.1", "-6", "6,2", "1e3", " 6"})
        EXPECT_FALSE(TFocusSys::IsValidNumber(bad)) << bad;

    // Axis 5.6 to 7.3 cm; the other radius 6.3 (inner entries) or 6.0 (outer entries).
    const struct {
        double Value;
        bool Inner, Outer;
    } cases[] = {{6.0, true, false}, {6.3, false, true}, {6.4, false, true},
                 {5.6, false, false}, {7.3, false, false}, {5.7, true, false}};
    for (const auto &c : cases) {
        EXPECT_EQ(TFocusSys::AcceptsInnerRadius(c.Value, 6.3, 5.6, 7.3), c.Inner) << c.Value;
        EXPECT_EQ(TFocusSys::AcceptsOuterRadius(c.Value, 6.0, 5.6, 7.3), c.Outer) << c.Value;
    }
}

// A strip with a slow rising edge and a sharp falling one: the calibration
// cell's resolution is the mean of both edge widths, any other cell's the
// falling edge's alone; the rising edge is found on the ramp.
TEST(FocusCalculations, StripResolutionAndEdge)
{
    std::vector<double> strip(80, 100.0);
    for (int i = 20; i < 30; ++i)
        strip[i] = 100 + (i - 19) * 100.0;
    for (int i = 30; i < 50; ++i)
        strip[i] = 1100;
    std::vector<double> derivative;
    const double other = TFocusSys::ComputeResolution(strip, false, 20, derivative);
    ASSERT_EQ(derivative.size(), strip.size());
    // Radii growing point by point: the outer edge is the falling one.
    const int outer = TFocusSys::OuterEdgeIndex(derivative, true);
    EXPECT_GE(outer, 48);
    EXPECT_LE(outer, 51);
    const int inner = TFocusSys::OuterEdgeIndex(derivative, false);
    EXPECT_GE(inner, 20);
    EXPECT_LE(inner, 30);
    const double calibration = TFocusSys::ComputeResolution(strip, true, 20, derivative);
    EXPECT_GT(other, 0);
    EXPECT_GT(calibration, other); // the slow edge widens the mean
    EXPECT_EQ(std::fmod(other, 20.0), 0.0);

    EXPECT_EQ(TFocusSys::OuterEdgeIndex(std::vector<double>(20, 0.0), true), -1);
}

TEST(FocusCalculations, DefocusBlursAndDimsBeyond100um)
{
    std::vector<double> values(100, 0.0);
    for (int i = 40; i < 60; ++i)
        values[i] = 1000;
    std::vector<double> near = values;
    TFocusSys::SimulateDefocus(near, 100, 100.0);
    EXPECT_EQ(near, values);
    std::vector<double> far = values;
    TFocusSys::SimulateDefocus(far, 100, 1000.0); // a window of 20 points, then divided by 2
    EXPECT_GT(far[50], 400.0);
    EXPECT_LE(far[50], 500.0);
    EXPECT_GT(far[35], 0.0); // blurred beyond the edge
}

// Two holes with channels from 6.0 to 6.3 cm, the simulator spinning at
// 3,000 rpm, a radial positioner of 5.6 to 7.3 cm and a focus axis of 0 to
// 8000 µm with its stored focus at 3000 µm.
class FocusToolTest : public OpticsTest
{
protected:
    void SetUp() override
    {
        OpticsTest::SetUp();
        Reg.WriteNumber(Setting::CalStripThreshold, 500);
        Reg.WriteNumber(Setting::FloMagnetAngleVoltage, 0.3);
        Radial = Motors->FloPositioner();
        Focus = Motors->FloFocus();
        ASSERT_NE(Radial, nullptr);
        ASSERT_NE(Focus, nullptr);
        SetUpRadialPositioner(*Radial);
        Radial->SetStepSize(20);
        Focus->SetUnitNumber(2);
        Focus->SetCalibrationPoint(3000);
        Focus->SetOffset(3000);
        Focus->SetSlope(1);
        Focus->SetMinimum(0);
        Focus->SetMaximum(8000);
        Focus->SetStepSize(100);

        SetUpTwoHoles(Rotor);
        TheRotorData = &Rotor;

        Env.SpinAt(3000);
        TTimingEnvironment::Install(&Env);
        ADBoard = &Board;
        TheRotorTiming = &Timing;
        Systems = std::make_unique<TOpticalSystems>();
        OpticalSystems = Systems.get();
        ADBoard->SetSimulator(&Simulator);
        Simulator.Setup();
        Simulator.Restart(3000);
        Prompt.DefaultAnswer = QMessageBox::No;
        Errors.Lines.clear();
    }
    void TearDown() override
    {
        Form.reset();
        OpticalSystems = nullptr;
        Systems.reset();
        TheRotorTiming = nullptr;
        ADBoard = nullptr;
        TTimingEnvironment::Install(nullptr);
        TheRotorData = nullptr;
        OpticsTest::TearDown();
    }

    TFocusSys &Open()
    {
        Form = std::make_unique<TFocusSys>(nullptr, &Reg);
        Form->FormShow();
        return *Form;
    }
    void Close(int result = QDialog::Rejected) { Form->done(result); }
    QStringList Messages() const { return Form->FocusMessages->toPlainText().split('\n'); }
    QStringList Questions() const
    {
        QStringList q;
        for (const auto &m : Prompt.Messages)
            q << m.text;
        return q;
    }
    QList<TFrame> MovesOf(int unit) const
    {
        QList<TFrame> moves;
        for (const TFrame &f : Motors->Frames)
            if (f.Command == 20 && f.Unit == unit)
                moves << f;
        return moves;
    }
    // Runs a reader's timers as the event loop would, until its sweep ends.
    static void RunSweep(TScanner &s)
    {
        for (int guard = 0; s.bActive && guard < 5000; ++guard) {
            if (s.VerifyTimer->isActive())
                s.VerifyTimerTimer();
            else if (s.WaitTimer->isActive())
                s.WaitTimerTimer();
            else if (s.StepTimer->isActive())
                s.StepTimerTimer();
            else
                break;
        }
    }
    static void StorePoints(ChannelData *ch, const std::vector<double> &radii, const std::vector<double> &signals)
    {
        ch->SizeBuffers(-1);
        for (size_t i = 0; i < radii.size(); ++i)
            ch->StorePoint(radii[i], signals[i], 1.0, 1);
    }
    TLightDetector *Detector() const { return OpticalSystems->FluorescenceDetector(); }

    TScriptedPromptScope Scripted;
    TScriptedPrompt &Prompt = Scripted.Prompt;
    TRegFrm Reg;
    Stepper *Radial = nullptr;
    Stepper *Focus = nullptr;
    RotorData Rotor;
    // Made with the environment the test installs.
    TRotorSetupEnvironment Env;
    TADBoard Board{nullptr, nullptr, &Env};
    RotorTiming Timing{nullptr, &Env};
    std::unique_ptr<TOpticalSystems> Systems;
    TSignalSimulator Simulator{nullptr, &Env};
    std::unique_ptr<TFocusSys> Form;
};

TEST_F(FocusToolTest, OpensOnTheLastCalibrationCell)
{
    const struct {
        std::vector<int> Named;
        int Index;
    } cases[] = {{{}, 0}, {{1}, 1}, {{0, 1}, 1}};
    for (const auto &c : cases) {
        for (int hole = 0; hole < 2; ++hole)
            Rotor.GetCell(hole)->CellName = "Cell";
        for (int hole : c.Named)
            Rotor.GetCell(hole)->CellName = "Calibration";
        TFocusSys form(nullptr, &Reg);
        EXPECT_EQ(form.CellIndex, c.Index);
        EXPECT_EQ(form.CellSelector->currentText(), QString::number(c.Index + 1));
        EXPECT_EQ(form.CellSelector->count(), 2);
        EXPECT_EQ(form.ChannelSelector->currentText(), "A");
    }
}

// The lens goes to the stored focus only when it lies within the axis; a
// scan's peak at or beyond a limit sends it back to the stored focus.
// A radius the positioner or the other radius rules out is put back and told,
// with the range the field takes.
TEST_F(FocusToolTest, ARadiusPutBackIsToldWithItsRange)
{
    TFocusSys &f = Open();
    const QString inner = f.EndScanEdit->text();
    const QString range = f.RadiusRange(true);
    EXPECT_EQ(f.EndScanEdit->toolTip(), "The inner radius in cm, " + range);
    const struct {
        const char *Typed;
        QString Told;
    } cases[] = {
        {"9", "9 cm is outside the range of the inner radius, so " + inner.trimmed() + " cm is kept (the inner radius lies " + range + ")."},
        {"abc", "\"abc\" is not a number, so " + inner.trimmed() + " cm is kept (the inner radius lies " + range + ")."},
    };
    for (const auto &c : cases) {
        f.EndScanEdit->setText(QString::fromLatin1(c.Typed));
        f.EndScanEditExit();
        EXPECT_EQ(f.EndScanEdit->text(), inner) << c.Typed;
        EXPECT_EQ(TFieldMessage::Shown(f.EndScanEdit), c.Told) << c.Typed;
    }
    f.EndScanEdit->setText(QString::number(f.InnerRadius - 0.01, 'f', 4));
    f.EndScanEditExit();
    EXPECT_EQ(TFieldMessage::Shown(f.EndScanEdit), QString());
}

TEST_F(FocusToolTest, StoredFocusMovesOnlyWithinTheAxis)
{
    const struct {
        double Stored;
        bool Moved;
    } cases[] = {{3000, true}, {0, true}, {8000, true}, {8000.5, false}, {-20, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Stored);
        Motors->Frames.clear();
        Errors.Lines.clear();
        Focus->SetCalibrationPoint(c.Stored);
        Focus->SetPosition(1234);
        TFocusSys form(nullptr, &Reg);
        const QList<TFrame> moves = MovesOf(2);
        if (c.Moved) {
            ASSERT_EQ(moves.size(), 1);
            EXPECT_EQ(moves[0].Data, Stepper::ToMicrosteps(c.Stored));
            EXPECT_EQ(Focus->GetPosition(), c.Stored);
            EXPECT_TRUE(Errors.Lines.isEmpty());
        } else {
            EXPECT_TRUE(moves.isEmpty());
            EXPECT_EQ(Focus->GetPosition(), 1234);
            ASSERT_EQ(Errors.Lines.size(), 1);
            EXPECT_TRUE(Errors.Lines[0].contains("outside the focus axis")) << Errors.Lines[0].toStdString();
            EXPECT_FALSE(form.SetFocusPosition(c.Stored));
        }
    }
}

TEST_F(FocusToolTest, FocusScanResultAndTheLensMove)
{
    const struct {
        const char *Name;
        double Stored, Level, Focus;
        bool Moved;
    } cases[] = {
        {"PeakAtTheStoredFocus", 3000, 1000, 3000, true}, // testing mode shapes the curve around the stored focus
        {"NoPeakBackToStored", 3000, 0, 3000, true},
        {"StoredOutsideNotMoved", 8500, 0, 8500, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Focus->SetCalibrationPoint(c.Stored);
        Open();
        Form->VertScanClick();
        ASSERT_TRUE(Form->bScanStarted);
        EXPECT_EQ(Form->VertScan->text(), "Stop Scan");
        EXPECT_FALSE(Form->RadialScan->isEnabled());
        RunSweep(*Form->FocusReader);
        ASSERT_TRUE(Form->FocusReader->bDone);
        StorePoints(Form->FocusReader->GetChannel(), Range(0, 100, 81), std::vector<double>(81, c.Level));
        Errors.Lines.clear();
        Form->DVMTimerTimer();
        EXPECT_EQ(Messages().value(0).left(27), "Estimated Focus Position = ");
        EXPECT_NEAR(Form->FocusPosition, c.Focus, 1e-9);
        EXPECT_EQ(Form->VertScan->text(), "Focus Scan");
        EXPECT_TRUE(Form->RadialScan->isEnabled());
        EXPECT_FALSE(Form->bScanStarted);
        if (c.Moved) {
            EXPECT_EQ(Form->FocusReader->TargetPosition, c.Focus);
        } else {
            EXPECT_NE(Form->FocusReader->TargetPosition, c.Focus);
            EXPECT_EQ(Errors.Lines.size(), 1);
        }
        Close();
    }
}

TEST_F(FocusToolTest, PMTBarTopShows100AndApplies90Percent)
{
    for (const bool calibration : {true, false}) {
        SCOPED_TRACE(calibration);
        Rotor.GetCell(1)->CellName = calibration ? "Calibration" : "Cell";
        Prompt.Messages.clear();
        Open();
        EXPECT_TRUE(Form->PMTCntl->isChecked());
        Form->PMTVoltage->setValue(4095);
        EXPECT_EQ(Form->VTxt->text(), "100");
        EXPECT_FLOAT_EQ(Form->PMTFraction, 0.9f);
        EXPECT_EQ(Simulator.Voltage[Form->CellIndex], 3685);
        EXPECT_EQ(Form->bGainChanged, calibration);
        Prompt.Answers = {QMessageBox::Yes};
        Close();
        if (calibration) {
            EXPECT_EQ(Questions(), QStringList{"Do you want to save new PMT voltage"});
            EXPECT_NEAR(Reg.ReadNumber(Setting::FloMagnetAngleVoltage), 0.9, 1e-6);
            Reg.WriteNumber(Setting::FloMagnetAngleVoltage, 0.3);
        } else {
            EXPECT_TRUE(Questions().isEmpty());
            EXPECT_EQ(Reg.ReadNumber(Setting::FloMagnetAngleVoltage), 0.3);
        }
    }
}

TEST_F(FocusToolTest, DraggedDiscriminatorIsKeptOnYesAndRestoredOnNo)
{
    for (const auto answer : {QMessageBox::Yes, QMessageBox::No}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "Yes" : "No");
        Reg.WriteNumber(Setting::CalStripThreshold, 500);
        Open();
        Form->resize(1180, 720);
        Form->show();
        Form->DVMTimerTimer(); // a spinning rotor: the display and the bar are drawn
        ASSERT_EQ(Form->Series11->count(), 2);
        EXPECT_EQ(Form->Series11->at(0).y(), 500);
        const double x = (Form->Series11->at(0).x() + Form->Series11->at(1).x()) / 2;
        Form->Chart1ClickSeries(Form->Series11, Qt::LeftButton);
        Form->Chart1MouseMove(Qt::LeftButton, Form->ViewPoint(QPointF(x, 900)));
        Form->Chart1MouseUp();
        const double dragged = Reg.ReadNumber(Setting::CalStripThreshold);
        EXPECT_NEAR(dragged, 900, 30); // stored at once, to a pixel's precision
        EXPECT_EQ(Form->DiscTxt->text(), QString::number(dragged, 'f', 1).remove(QRegularExpression("\\.0$")));
        Prompt.Messages.clear();
        Prompt.Answers = {answer};
        Close();
        EXPECT_EQ(Questions(), QStringList{"Do you want to save new DISCRIMINATOR value"});
        EXPECT_EQ(Reg.ReadNumber(Setting::CalStripThreshold), answer == QMessageBox::Yes ? dragged : 500.0);
    }
}

TEST_F(FocusToolTest, AtRestTheDisplayStaysEmpty)
{
    Open();
    Timing.Rpm = 0;
    Form->DVMTimerTimer();
    for (QLineSeries *s : Form->Series)
        EXPECT_EQ(s->count(), 0);
    EXPECT_EQ(Form->Label2->text(), "Average Intensity");
    EXPECT_TRUE(Errors.Lines.isEmpty());
    EXPECT_TRUE(Form->DVMTimer->isActive());
}

// A radial scan of a strip from 6.0 to 6.3 cm: a resolution and a proposal
// that puts the strip's outer edge at the channel's bottom; saving it asks,
// and Yes stores the point with the channel's bottom as the offset.
// The radius edits show the channel's own radii, as every other window does
// (the intensity calibration among them); the radial scan reaches 0.05 cm
// beyond each, so that both edges lie inside it.
TEST_F(FocusToolTest, TheRadiiAreTheChannelsAndTheScanReachesBeyondThem)
{
    Rotor.GetCell(0)->CellName = "Calibration";
    Open();
    EXPECT_EQ(Form->EndScanEdit->text().trimmed(), "6.0000");
    EXPECT_EQ(Form->StartScanEdit->text().trimmed(), "6.3000");
    Form->RadialScanClick();
    ASSERT_TRUE(Form->bScanStarted);
    EXPECT_NEAR(Form->RadialReader->GetChannel()->GetTop(), 5.95, 1e-9);
    EXPECT_NEAR(Form->RadialReader->GetChannel()->GetBottom(), 6.35, 1e-9);
    Form->RadialScanClick();
    EXPECT_EQ(Form->RadialReader->GetChannel()->GetTop(), 6.0);
    EXPECT_EQ(Form->RadialReader->GetChannel()->GetBottom(), 6.3);
}

TEST_F(FocusToolTest, RadialScanProposesAndSavesTheCalibration)
{
    Rotor.GetCell(0)->CellName = "Calibration";
    Open();
    Form->RadialScanClick();
    ASSERT_TRUE(Form->bScanStarted);
    EXPECT_EQ(Form->RadialScan->text(), "Stop Scan");
    EXPECT_FALSE(Form->VertScan->isEnabled());
    EXPECT_FALSE(Form->RadialPositionBar->isEnabled());
    RunSweep(*Form->RadialReader);
    ASSERT_TRUE(Form->RadialReader->bDone);
    ASSERT_GT(Form->RadialReader->GetChannel()->GetPointCount(), 100); // the sweep took its points
    const std::vector<double> radii = Range(5.95, 0.002, 201);
    std::vector<double> strip;
    for (double r : radii)
        strip.push_back(r > 6.0 && r < 6.3 ? 1000.0 : 15.0);
    StorePoints(Form->RadialReader->GetChannel(), radii, strip);
    Form->DVMTimerTimer();
    EXPECT_FALSE(Form->bScanStarted);
    EXPECT_EQ(Form->RadialScan->text(), "Radial Scan");
    ASSERT_GT(Form->LastRadii.size(), size_t(TFocusSys::MinRadialPoints));
    EXPECT_EQ(Messages().value(0).left(20), "Radial Resolution = ") << Messages().join('|').toStdString();
    // The strip's outer edge at 6.3 cm is found where the calibration puts 6.3 cm.
    EXPECT_NEAR(Form->ProposedRadialPoint, Radial->ToSteps(6.3), 40) << Form->ProposedRadialPoint;
    // The channel's radii are back and the positioner is sent to its centre.
    EXPECT_EQ(Form->RadialReader->GetChannel()->GetTop(), 6.0);
    EXPECT_EQ(Form->RadialReader->GetChannel()->GetBottom(), 6.3);
    EXPECT_NEAR(Form->RadialReader->TargetPosition, Radial->ToSteps(6.15), 1e-6);

    const double proposed = Form->ProposedRadialPoint;
    Prompt.Answers = {QMessageBox::No};
    Form->RadialCalBtnClick();
    EXPECT_EQ(Radial->GetCalibrationPoint(), Cal);
    Prompt.Answers = {QMessageBox::Yes};
    Form->RadialCalBtnClick();
    EXPECT_EQ(Questions(), (QStringList{"Make the change?", "Make the change?"}));
    EXPECT_EQ(Radial->GetCalibrationPoint(), proposed);
    EXPECT_EQ(Radial->GetOffset(), 6.3);
    Stepper stored;
    stored.SetID(Radial->GetID());
    ASSERT_TRUE(stored.ReadDB());
    EXPECT_EQ(stored.GetCalibrationPoint(), proposed);
    EXPECT_EQ(stored.GetOffset(), 6.3);
}

TEST_F(FocusToolTest, RadialResultOfTooFewPointsShowsAMessage)
{
    Open();
    Form->CurrentSettingsClick();
    EXPECT_EQ(Messages(), (QStringList{"Focus Position: 3000.000 um", "Radial Resolution: 0 um",
                                       "Radial Calibration Pt: -1.00 um"}));
    for (const int points : {0, 3, 6}) {
        SCOPED_TRACE(points);
        Form->RadialScanClick();
        Form->RadialReader->Finish();
        StorePoints(Form->RadialReader->GetChannel(), Range(6.0, 0.002, points),
                    std::vector<double>(size_t(points), 1000.0));
        Form->DVMTimerTimer();
        EXPECT_EQ(Messages(), QStringList{QString("The radial scan holds %1 points; 7 are needed to find its edge.")
                                              .arg(points)});
        EXPECT_EQ(Form->ProposedRadialPoint, -1.0);
        EXPECT_EQ(Form->RadialScan->text(), "Radial Scan");
    }
    Form->RadialCalBtnClick();
    EXPECT_TRUE(Prompt.Messages.isEmpty());
    EXPECT_EQ(Messages(), (QStringList{"Need a radial scan to determine", "new radial calibration point"}));
    EXPECT_EQ(Radial->GetCalibrationPoint(), Cal);
}

TEST_F(FocusToolTest, SaveFocusStoresTheHeight)
{
    Open();
    Form->FocusPosition = 4200;
    Form->SaveFocusClick();
    EXPECT_EQ(Messages(), (QStringList{"Saving Focus Position", "New Focus = 4200 um"}));
    EXPECT_TRUE(Prompt.Messages.isEmpty());
    Stepper stored;
    stored.SetID(Focus->GetID());
    ASSERT_TRUE(stored.ReadDB());
    EXPECT_EQ(stored.GetCalibrationPoint(), 4200);
    EXPECT_EQ(stored.GetOffset(), 4200);
}

// Closing stops the timer and the sweeps and puts the detector, the
// simulator and the laser back as they were when the window opened.
TEST_F(FocusToolTest, CloseRestoresTheDetectorAndLaser)
{
    for (const bool onAtOpen : {false, true}) {
        SCOPED_TRACE(onAtOpen);
        TPMT *pmt = Detector()->PMT;
        pmt->SetPMTVoltage(0.5f);
        if (onAtOpen)
            pmt->On();
        else
            pmt->Off();
        Detector()->PGA->SetGain(4);
        const uint16_t count = pmt->Count;
        const std::vector<int> voltages = Simulator.Voltage;
        TFloLaser *laser = OpticalSystems->FluorescenceLaser();
        laser->bOn = false;

        Open();
        EXPECT_TRUE(pmt->bOn);
        EXPECT_NE(pmt->Count, count);
        Form->PMTVoltage->setValue(2000);
        EXPECT_NE(Simulator.Voltage, voltages);
        Form->RadialScanClick();
        ASSERT_TRUE(Form->RadialReader->bActive);
        laser->TurnOn();
        Close();
        EXPECT_FALSE(Form->DVMTimer->isActive());
        EXPECT_FALSE(Form->RadialReader->bActive);
        EXPECT_FALSE(Form->RadialReader->VerifyTimer->isActive());
        EXPECT_EQ(pmt->bOn, onAtOpen);
        EXPECT_EQ(pmt->Count, count);
        EXPECT_EQ(Detector()->PGA->HighValue(), 1);
        EXPECT_EQ(Detector()->PGA->LowValue(), 0);
        EXPECT_EQ(Simulator.Voltage, voltages);
        EXPECT_FALSE(laser->bOn);
        Form->DVMTimerTimer(); // a tick left in the queue starts nothing again
        EXPECT_FALSE(Form->DVMTimer->isActive());
    }
}

TEST_F(FocusToolTest, ManualCalibrationAsksAndKeepsTheOffset)
{
    Open();
    // The positioner at 5.80 cm: the strip centre where the calibration expects it.
    Form->RadialPositionBar->setValue(Stepper::ToMicrosteps(Radial->ToSteps(5.80)));
    Prompt.Answers = {QMessageBox::No};
    Form->Button1Click();
    EXPECT_TRUE(Messages().join("").isEmpty());
    Prompt.Answers = {QMessageBox::Yes};
    Form->Button1Click();
    EXPECT_EQ(Questions(), (QStringList{"Make the change?", "Make the change?"}));
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages()[0].startsWith("Radial Calibration Pt: ")) << Messages()[0].toStdString();
    EXPECT_NEAR(Radial->GetCalibrationPoint(), Cal, 6.0);
    EXPECT_EQ(Radial->GetOffset(), 5.85);
}

TEST_F(FocusToolTest, HelpIsShownOnceAndGoesWithTheWindow)
{
    Open();
    Form->HelpBtn->click();
    ASSERT_NE(Form->AlignHelp, nullptr);
    EXPECT_EQ(Form->AlignHelp->parent(), Form.get());
    Form->HelpBtn->click(); // brought to the front, not made again
    EXPECT_EQ(Prompt.Shown.size(), 1);
    Close();
    EXPECT_EQ(Form->AlignHelp, nullptr);
}

// Ten radial scans of a strip at heights 100 µm apart from 500 µm below the
// focus: testing mode blurs each the further its height is from the stored
// focus, so the sharpest lie within 100 µm of it, equally sharp, and the
// middle of that run is the focus (not its first height, 100 µm off); a
// range that never comes near it is sharpest at its first point. Each scan
// tells how many are done and the time left.
TEST_F(FocusToolTest, AutoFocusProposesTheSharpestHeight)
{
    const struct {
        double Start;
        QStringList Result;
    } cases[] = {{3000, {"Auto Focus: 10 of 10 scans done", "New Focus: 3000 um", "Resolution: 160 um"}},
                 {4500, {"Auto Focus: 10 of 10 scans done", "AutoFocus at begining or end of region scanned"}}};
    const std::vector<double> radii = Range(5.95, 0.002, 201);
    std::vector<double> strip;
    for (double r : radii)
        strip.push_back(r > 6.0 && r < 6.3 ? 1000.0 : 15.0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Start);
        Open();
        Form->FocusPosition = c.Start;
        Form->AutoFocusClick();
        ASSERT_EQ(Form->AutoFocusCounter, 10);
        EXPECT_EQ(Form->AutoFocus->text(), "Stop Scan");
        EXPECT_EQ(Messages().value(0), "Auto Focus: scan 1 of 10");
        EXPECT_FALSE(Form->VertScan->isEnabled());
        QList<double> heights;
        for (int point = 0; point < 10; ++point) {
            // The lens reaches its height, then the point's scan runs.
            while (Form->FocusReader->bCarriageReturn && Form->FocusReader->VerifyTimer->isActive())
                Form->FocusReader->VerifyTimerTimer();
            Form->DVMTimerTimer();
            ASSERT_TRUE(Form->RadialReader->bActive) << point;
            heights << Focus->GetPosition();
            Form->RadialReader->Finish(); // the sweep itself is the radial scan's test
            StorePoints(Form->RadialReader->GetChannel(), radii, strip);
            Clock.Clock.Advance(50000); // a scan of 50 s
            Form->DVMTimerTimer();
            EXPECT_EQ(Form->Series[point]->count(), 201);
            // Each scan takes 50 s and a little for the lens's moves.
            if (point == 0) {
                EXPECT_TRUE(Messages().value(0).startsWith("Auto Focus: 1 of 10 scans done, about 7 min "))
                    << Messages().value(0).toStdString();
            } else if (point == 8) {
                EXPECT_TRUE(QRegularExpression("^Auto Focus: 9 of 10 scans done, about 5\\d s left$")
                                .match(Messages().value(0))
                                .hasMatch())
                    << Messages().value(0).toStdString();
            }
        }
        EXPECT_EQ(heights.first(), c.Start - 500);
        EXPECT_EQ(heights.last(), c.Start + 400);
        EXPECT_EQ(Form->AutoFocusCounter, 0);
        EXPECT_EQ(Messages(), c.Result);
        EXPECT_EQ(Form->AutoFocus->text(), "Auto Focus");
        EXPECT_TRUE(Form->VertScan->isEnabled());
        EXPECT_EQ(Focus->GetCalibrationPoint(), 3000); // nothing stored
        Close();
    }
}

TEST(FocusToolMenu, MainWindowItemRunsTheWindow)
{
    TVirtualClockScope clock;
    TScriptedPromptScope prompt;
    TXLMTables db;
    ASSERT_TRUE(db.Open()) << db.OpenError().toStdString();
    XLMTables = &db;
    prompt.Prompt.OnExec = [](QDialog *) { return int(QDialog::Rejected); };
    {
        TMainForm form;
        clock.Clock.Advance(2500);
        form.Watch->UpdateTimerTimer();
        // The item itself is enabled by the rotor's state; its window is there.
        ASSERT_NE(form.findChild<QAction *>("Fluorescencefocusing1"), nullptr);
        ASSERT_TRUE(form.MenuItems.MenuItemAvailable("Fluorescencefocusing1"));
        form.Fluorescencefocusing1Click();
        EXPECT_TRUE(prompt.Prompt.Executed.contains("FocusSys"));
    }
    XLMTables = nullptr;
}

// An edge sharper than one radial step measures 0 (or less) steps wide: it is
// told as under one step, not as a width of 0 um. A run of equal smallest
// values gives its first and last index.
TEST_F(FocusToolTest, AutoFocusTellsAnEdgeSharperThanOneStep)
{
    Open();
    Form->RadialStep = 20;
    EXPECT_EQ(Form->ResolutionText(0), "under 20 um (sharper than one radial step)");
    EXPECT_EQ(Form->ResolutionText(-20), "under 20 um (sharper than one radial step)");
    EXPECT_EQ(Form->ResolutionText(160), "160 um");
    const struct {
        std::array<double, TFocusSys::AutoFocusPoints> Resolutions;
        int First, Last;
    } runs[] = {{{80, 60, 40, 0, 0, 0, 20, 40, 60, 80}, 3, 5},
                {{80, 60, 0, 20, 0, 0, 20, 40, 60, 80}, 2, 2},
                {{0, 0, 20, 20, 20, 20, 20, 20, 20, 20}, 0, 1},
                {{90, 80, 70, 60, 50, 40, 30, 20, 10, 10}, 8, 9}};
    for (const auto &r : runs) {
        int last = -1;
        EXPECT_EQ(TFocusSys::SharpestRun(r.Resolutions, last), r.First);
        EXPECT_EQ(last, r.Last);
    }
    Close();
}

