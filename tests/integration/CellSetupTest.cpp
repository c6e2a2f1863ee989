// The cell set-up window on a started machine in testing mode: the tree and
// the geometry, every save path, the live display, test scans, the Service
// menu, and a gain set here reaching the next scan's data file.
#include "CellSetupFixture.h"
#include "support/SequencerTimers.h"

#include "acquisition/Dataatposition.h"
#include "acquisition/DetOffsetFrm.h"
#include "acquisition/FastLines.h"
#include "acquisition/Opticalsystems.h"
#include "acquisition/SaveSettings.h"
#include "core/PasswordDlg.h"
#include "core/Registryfrm.h"
#include "instrument/Adboard.h"
#include "instrument/SpeedFactor.h"
#include "instrument/Stepper.h"
#include "run/MenuWindows.h"
#include "setup/Averaging.h"
#include "setup/Channeldata.h"
#include "setup/Detectorangles.h"
#include "setup/Scandata.h"
#include "setup/Xlmethod.h"

#include <QAction>
#include <algorithm>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QMenu>
#include <QSlider>
#include <QtCharts/QLineSeries>

namespace {

// Holes of the fixture's set-up: 0 the calibration cell (4 channels), 1 and 2
// one-channel sample cells of one type, 3 empty.
constexpr int SampleCell = 1;

TEST_F(CellSetup, TheTreeAndTheGeometryOfACell)
{
    Open();
    EXPECT_EQ(Window->NumberOfCells, 4);
    ASSERT_EQ(Node("")->text(0), QStringLiteral("Cell 1"));
    EXPECT_EQ(Node("")->childCount(), 4);
    EXPECT_EQ(Node("D", "Sector angles")->parent()->text(0), QStringLiteral("Channel D"));

    // Down from the first cell goes to the last, up from the last to the first.
    Window->CellDownBtnClick(Window->CellDownBtn);
    EXPECT_EQ(Window->CurrentCell, 3);
    EXPECT_EQ(Node("")->childCount(), 0); // the empty hole: the root only
    Window->CellDownBtnClick(Window->CellUpBtn);
    EXPECT_EQ(Window->CurrentCell, 0);
    Window->CellDownBtnClick(Window->CellUpBtn);
    EXPECT_EQ(Window->CellNumTxt->text(), QStringLiteral("2"));

    // "Scan entire cell" on the cell node, the channel's own radii on "Top & bottom".
    EXPECT_TRUE(Window->WholeCellCB->isChecked());
    EXPECT_DOUBLE_EQ(Window->Top, 5.6);
    EXPECT_DOUBLE_EQ(Window->Bottom, 7.3);
    Choose(Node("A", "Top & bottom"));
    EXPECT_FALSE(Window->WholeCellCB->isChecked());
    EXPECT_DOUBLE_EQ(Window->Top, 6.0);
    EXPECT_DOUBLE_EQ(Window->Bottom, 6.4);
    EXPECT_EQ(Window->CurValTxt->text(), QStringLiteral("Top: 6.0000 Bottom: 6.4000 cm."));

    // The top stops one step short of the bottom, the bottom one beyond the top.
    Window->TopBar->setValue(6500);
    EXPECT_EQ(Window->TopBar->value(), 6399);
    EXPECT_DOUBLE_EQ(Window->Top, 6.399);
    Window->BotBar->setValue(6000);
    EXPECT_EQ(Window->BotBar->value(), 6400);
    EXPECT_DOUBLE_EQ(Window->Bottom, 6.4);
    Window->TopBar->setValue(6100);
    EXPECT_TRUE(Window->bSettingsChanged);

    // Copied radii reach the cell of the same type only, and only in memory.
    Window->Currentcell1Click();
    Window->CopyTBBtnClick();
    EXPECT_DOUBLE_EQ(TheRotorData->GetCell(2)->GetChannel(0)->GetTop(), 6.1);
    EXPECT_NE(TheRotorData->GetCell(0)->GetChannel(0)->GetTop(), 6.1);

    // The half-width bar widens the window about its stored centre.
    Choose(Node("A", "Sector angles"));
    ChannelData *channel = TheRotorData->GetCell(SampleCell)->GetChannel(0);
    const double centre = channel->GetAcquisitionAngle(2) + channel->GetDataAngle(2);
    Window->HalfWidthBar->setValue(12000);
    EXPECT_DOUBLE_EQ(Window->DataWidth, 2.4);
    EXPECT_NEAR(Window->AcquisitionAngle, centre - 1.2, 1e-9);
    EXPECT_EQ(Window->HalfWidthTxt->text(), QStringLiteral("2.4000"));
}

// A typed radius is the simulated axis's position at once; a dragged thumb
// moves nothing until it is let go.
TEST_F(CellSetup, RadialPositionByTypedRadiusAndScrollBar)
{
    Open();
    Window->CellDownBtnClick(Window->CellUpBtn);
    Choose(Node("A", "Gain settings"));
    Stepper *axis = Window->CurrentPositioner();
    ASSERT_TRUE(axis);
    Window->REd->setFocus();
    Window->REdEnter();
    Window->REd->setText(QStringLiteral("6.3"));
    Window->REdExit();
    EXPECT_NEAR(axis->GetPositionInUnits(), 6.3, 1e-9);
    EXPECT_NEAR(Window->DataAtPosition->GetPosition(), 6.3, 1e-3);
    Window->REdEnter();
    Window->REd->setText(QStringLiteral("99"));
    Window->REdExit(); // outside the axis: refused, the entry text back
    EXPECT_EQ(Window->REd->text(), QStringLiteral("6.3"));
    EXPECT_NEAR(axis->GetPositionInUnits(), 6.3, 1e-9);

    const double before = axis->GetPosition();
    Window->PosTB->setSliderPosition(Window->PosTB->minimum());
    Window->PosTBScroll(QAbstractSlider::SliderMove);
    EXPECT_DOUBLE_EQ(axis->GetPosition(), before);
    Window->PosTBScroll(QAbstractSlider::SliderNoAction); // released
    EXPECT_NE(axis->GetPosition(), before);

    // An arrow or page step moves the axis and keeps the display timer, which
    // takes the open tool windows' settings to the chart, running.
    Window->DisplaySettingsBtnClick();
    for (const auto action : {QAbstractSlider::SliderSingleStepAdd, QAbstractSlider::SliderPageStepAdd,
                              QAbstractSlider::SliderSingleStepSub}) {
        SCOPED_TRACE(int(action));
        const double from = axis->GetPosition();
        Window->PosTB->triggerAction(action);
        EXPECT_NE(axis->GetPosition(), from);
        EXPECT_TRUE(Window->SetDisplayTimer->isActive());
    }
    // A change of value alone (the thumb dragged) stops it, as a typed radius does.
    Window->PosTB->setValue(Window->PosTB->value() + Window->PosTB->singleStep());
    EXPECT_FALSE(Window->SetDisplayTimer->isActive());
}

// The save question comes once the window has gone.
TEST_F(CellSetup, ClosingWithChangesAsksAfterTheWindowIsHidden)
{
    Open();
    Window->VBar->setValue(Window->VBar->value() + 100);
    bool hiddenWhenAsked = false;
    Prompt.Prompt.OnExec = [&](QDialog *d) {
        if (qobject_cast<TSaveSettings *>(d))
            hiddenWhenAsked = !Window->isVisible();
        return int(QDialog::Rejected);
    };
    Window->OKBtnClick();
    EXPECT_TRUE(hiddenWhenAsked);
    EXPECT_FALSE(Window->Timer1->isActive());
    EXPECT_FALSE(Window->bSettingsChanged);
}

// A gain node with "Scan entire cell" still ticked from the cell node shows
// the whole cell; saving must not make that the channel's range.
TEST_F(CellSetup, SavingFromAGainNodeKeepsTheChannelsRadii)
{
    Open();
    Window->CellDownBtnClick(Window->CellUpBtn);
    Choose(Node("A", "Gain settings"));
    ASSERT_TRUE(Window->WholeCellCB->isChecked());
    Window->VBar->setValue(3000);
    Window->Currentcell1Click();
    EXPECT_DOUBLE_EQ(TheRotorData->GetCell(SampleCell)->GetChannel(0)->GetTop(), 6.0);
    EXPECT_DOUBLE_EQ(TheRotorData->GetCell(SampleCell)->GetChannel(0)->GetBottom(), 6.4);
}

// The speed dependence shown is the stored factor of the detector; a save
// stores the one set, which the channels' windows move by from then on.
TEST_F(CellSetup, TheSpeedDependenceIsReadFromAndSavedToTheStoredFactors)
{
    Exec("INSERT INTO SpeedFactors (DetectorTypeID, SpeedFactor) VALUES (2, 0.5)");
    ASSERT_NE(TheRotorData->GetSpeedFactors(), nullptr);
    ASSERT_TRUE(TheRotorData->GetSpeedFactors()->ReadDB());
    Open();
    Window->CellDownBtnClick(Window->CellUpBtn);
    Choose(Node("A", "Top & bottom"));
    EXPECT_DOUBLE_EQ(Window->SpeedFactorValue, 0.5);

    Window->SpeedFactorValue = 1.5;
    Window->Currentcell1Click();
    QSqlQuery q(Db->Mdb());
    ASSERT_TRUE(q.exec("SELECT SpeedFactor FROM SpeedFactors WHERE DetectorTypeID = 2") && q.next());
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(TheRotorData->GetSpeedFactor(2), 1.5);
}

// What each save path writes: channel radii in memory, the averaging row,
// the cells' FloGains rows, the all-cells mode and the method's defaults.
TEST_F(CellSetup, EverySavePathWritesWhatItShould)
{
    enum Gains { None, ThisCell, AllSame, EachOwn };
    struct Case {
        const char *Path;
        int Answer;   // dialog result, or the answer of "Saving gain"
        bool SaveAll; // "Save current gain settings for all cells"
        bool AllCB;   // "Scan all cells at all gains"
        bool Channel; // radii and averaging written
        Gains Written;
        bool AllCells; // the all-cells mode afterwards
        bool Defaults; // the method's FloWavelengths rows replaced
    };
    const Case cases[] = {
        {"prompt", QDialog::Accepted, false, true, true, ThisCell, true, false},
        {"prompt", QDialog::Accepted, true, false, true, AllSame, false, false},
        {"prompt", QDialog::Rejected, false, true, false, None, false, false},
        {"button", QDialog::Rejected, false, true, true, None, false, false},
        {"button", QDialog::Accepted, true, true, true, AllSame, true, false},
        {"current", 0, false, true, true, ThisCell, false, false},
        {"all", QMessageBox::Yes, false, true, true, AllSame, false, false},
        {"all", QMessageBox::No, false, true, true, EachOwn, false, false},
        {"defaults", QDialog::Accepted, false, false, true, ThisCell, false, true},
    };
    const int experiment = Experiment->GetExperimentID();
    const auto gain = [&](int cell) {
        QSqlQuery q(Db->Mdb());
        q.prepare("SELECT Voltage FROM FloGains WHERE ExperimentID = ? AND CellNumber = ?");
        q.addBindValue(experiment);
        q.addBindValue(cell);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    };
    const auto revolutions = [&] {
        QSqlQuery q(Db->Mdb());
        q.prepare("SELECT NumberOfRevolutions FROM ExperimentalAveraging WHERE ExperimentIndex = ?");
        q.addBindValue(experiment);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    };
    const auto defaults = [&] {
        QSqlQuery q(Db->Mdb());
        q.prepare("SELECT COUNT(*) FROM FloWavelengths WHERE MethodID = ? AND Voltage = 3000");
        q.addBindValue(XLMethod->MethodID);
        return q.exec() && q.next() && q.value(0).toInt() > 0;
    };
    ASSERT_GT(gain(0), 1);
    const int ownVoltage = gain(0);

    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Path) + " answer " + std::to_string(c.Answer));
        Exec("UPDATE FloGains SET Voltage = 1 WHERE ExperimentID = ?", {experiment});
        Exec("UPDATE ExperimentalAveraging SET NumberOfRevolutions = 5");
        Exec("DELETE FROM FloWavelengths WHERE Voltage = 3000");
        Experiment->GetAveraging()->NumberOfRevolutions = 5;
        ProgramFluorescenceSystem()->bAllCells = false;
        ChannelData *channel = TheRotorData->GetCell(SampleCell)->GetChannel(0);
        channel->SetTop(6.0);
        for (CellData *cell : TheRotorData->GetCells())
            if (ADSetting *item = cell->GetWavelengths()->GetCurrent())
                item->Voltage = ownVoltage;

        Open();
        Window->CellDownBtnClick(Window->CellUpBtn);
        Choose(Node("A", "Top & bottom"));
        Window->TopBar->setValue(6100);
        Window->RotBar->setValue(7);
        Window->VBar->setValue(3000);
        Prompt.Prompt.OnExec = [&](QDialog *d) {
            if (auto *save = qobject_cast<TSaveSettings *>(d)) {
                save->SaveAllCB->setChecked(c.SaveAll);
                save->AllCB->setChecked(c.AllCB);
                return c.Answer;
            }
            return int(QDialog::Rejected);
        };
        Prompt.Prompt.Answers = {QMessageBox::StandardButton(c.Answer)};
        const QString path = QLatin1String(c.Path);
        if (path == QLatin1String("prompt"))
            Window->AskSaveSettings();
        else if (path == QLatin1String("button"))
            Window->SaveSettingsBtnClick();
        else if (path == QLatin1String("current"))
            Window->Currentcell1Click();
        else if (path == QLatin1String("all"))
            Window->Allcells1Click();
        else
            Window->Savegainsasdefaults1Click();
        EXPECT_FALSE(Window->bSettingsChanged);
        Window.reset();

        EXPECT_DOUBLE_EQ(channel->GetTop(), c.Channel ? 6.1 : 6.0);
        EXPECT_EQ(revolutions(), c.Channel ? 7 : 5);
        const int mine = c.Written == None ? 1 : 3000;
        const int others = c.Written == AllSame ? 3000 : c.Written == EachOwn ? ownVoltage : 1;
        EXPECT_EQ(gain(SampleCell), mine);
        EXPECT_EQ(gain(0), others);
        EXPECT_EQ(gain(2), others);
        EXPECT_EQ(ProgramFluorescenceSystem()->bAllCells, c.AllCells);
        EXPECT_EQ(defaults(), c.Defaults);
        if (c.Written != None) {
            EXPECT_TRUE(TheRotorData->GainsSetByUser);
        }
    }
}

TEST_F(CellSetup, TheAbsorbanceDetectorLeavesTheFluorescenceGainsAsTheyWere)
{
    Open();
    Window->CellDownBtnClick(Window->CellUpBtn);
    const int voltage = TheRotorData->GetCell(SampleCell)->GetWavelengths()->GetCurrent()->Voltage;
    Window->DetectorType = 1;
    Window->VBar->setValue(voltage + 500);
    Window->Currentcell1Click();
    EXPECT_EQ(TheRotorData->GetCell(SampleCell)->GetWavelengths()->GetCurrent()->Voltage, voltage);
    Exec("DELETE FROM FloWavelengths");
    Window->Savegainsasdefaults1Click();
    QSqlQuery q(QStringLiteral("SELECT COUNT(*) FROM FloWavelengths"), Db->Mdb());
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
}

TEST_F(CellSetup, TheLiveDisplayPlotsTheRevolutionsAndRecoversFromAFailedRead)
{
    Open();
    Window->CellDownBtnClick(Window->CellUpBtn);
    Choose(Node("A", "Gain settings"));
    ASSERT_TRUE(Window->bLiveDisplay);
    EXPECT_EQ(Window->VTxt->text(), TFloCellSetupFrm::PercentText(Window->VBar->value()));
    Window->Timer1Timer();
    EXPECT_TRUE(Window->Timer1->isActive());
    EXPECT_TRUE(Window->Instructions->text().startsWith(QStringLiteral("Signal: "))) << Window->Instructions->text().toStdString();
    EXPECT_GT(Window->OverlayLines->LineCount(), 1); // one curve a revolution
    EXPECT_GT(Window->OverlayLines->Count(0), 0);
    EXPECT_LE(Window->OverlayLines->Count(0), TFloCellSetupFrm::PlotPoints);

    // The mean with its spread: three curves.
    Window->DisplayType->button(1)->setChecked(true);
    Window->Timer1Timer();
    EXPECT_GT(Window->Series[2]->count(), 0);
    EXPECT_EQ(Window->Series[3]->count(), 0);
    EXPECT_EQ(Window->OverlayLines->LineCount(), 0);

    // No reading: said in the window, the display goes on and recovers.
    Errors.clear();
    RotorTiming *timing = TheRotorTiming;
    TheRotorTiming = nullptr;
    Window->Timer1Timer();
    Window->Timer1Timer();
    EXPECT_TRUE(Window->Instructions->text().startsWith(QStringLiteral("Error: "))) << Window->Instructions->text().toStdString();
    EXPECT_TRUE(Window->Timer1->isActive());
    EXPECT_EQ(Errors.size(), 1);
    TheRotorTiming = timing;
    Window->Timer1Timer();
    EXPECT_TRUE(Window->Instructions->text().startsWith(QStringLiteral("Signal: ")));
}

TEST_F(CellSetup, ThreeTestScansAreAddedToTheSameSeries)
{
    Open();
    Window->CellDownBtnClick(Window->CellUpBtn);
    Choose(Node("A", "Top & bottom"));
    Window->ScanStepsBar->setValue(3);
    Window->GetScanBtnClick();
    EXPECT_EQ(Window->GetScanBtn->text(), QStringLiteral("Stop scan"));
    EXPECT_FALSE(Window->TV->isEnabled());
    // Each scan is drawn as it is taken, after the scans before it.
    QList<int> drawn; // the points drawn at each tick of the first scan
    ASSERT_TRUE(Pump.RunUntil(
        [&] {
            if (Window->ScansRemaining == 3 && Window->DataAtPosition->bActive)
                if (drawn.isEmpty() || drawn.last() != Window->Series[0]->count())
                    drawn << static_cast<int>(Window->Series[0]->count());
            return !Window->ScanTimer->isActive() && !Window->DataAtPosition->bActive;
        },
        3600 * 1000));
    const int points = Window->DataAtPosition->GetChannel()->GetScanData()->GetPointCount();
    ASSERT_GT(points, 0);
    ASSERT_GT(drawn.size(), 2);
    EXPECT_TRUE(std::is_sorted(drawn.begin(), drawn.end()));
    EXPECT_GT(drawn[drawn.size() / 2], 0);
    EXPECT_LT(drawn[drawn.size() / 2], points);
    EXPECT_EQ(Window->Series[0]->count(), 3 * points);
    EXPECT_EQ(Window->Series[1]->count(), 3 * points);
    EXPECT_EQ(Window->GetScanBtn->text(), QStringLiteral("Acquire radial scan"));
    EXPECT_TRUE(Window->TV->isEnabled());
    EXPECT_FALSE(Window->VOn->isChecked()); // the detector is off after the scans
}

// With the rotor's pulses missing no point is taken: the scan says why
// nothing is drawn.
TEST_F(CellSetup, ATestScanWithoutPointsSaysWhyNothingIsDrawn)
{
    Open();
    Window->CellDownBtnClick(Window->CellUpBtn);
    Choose(Node("A", "Top & bottom"));
    Window->ScanStepsBar->setValue(1);
    Window->GetScanBtnClick();
    ProgramSignalSimulator()->Busy = true; // no block of the rotor's pulses is read
    ASSERT_TRUE(Pump.RunUntil([this] { return Window->DataAtPosition->StepCounter > 3; }, 600 * 1000));
    Window->ScanTimerTimer();
    EXPECT_EQ(Window->Series[0]->count(), 0);
    EXPECT_TRUE(Window->CurValTxt->text().contains("Nothing to draw yet")) << Window->CurValTxt->text().toStdString();
    ProgramSignalSimulator()->Busy = false;
    Window->GetScanBtnClick(); // Stop scan
}

TEST_F(CellSetup, TheServiceMenuOpensWithTheCodeInAnyCaseAndStaysOpen)
{
    QString typed;
    Prompt.Prompt.OnExec = [&](QDialog *d) {
        if (auto *login = qobject_cast<TPasswordDlg *>(d)) {
            login->Password->setText(typed);
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    };
    Open();
    const auto unlocked = [this] { return Window->ServiceItems.first()->isEnabled(); };
    // No code set: the menu stays locked.
    typed = QStringLiteral("anything");
    Window->Service1Click();
    EXPECT_FALSE(unlocked());
    ASSERT_TRUE(Services->Context.Settings->SetServiceAccessCode(QStringLiteral("Rotor7")));
    typed = QStringLiteral("rotor8");
    Window->Service1Click();
    EXPECT_FALSE(unlocked());
    typed = QStringLiteral("ROTOR7");
    Window->Service1Click();
    EXPECT_TRUE(unlocked());
    for (QAction *a : Window->ServiceItems)
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();

    // The detector offset window moves the channel's window with the offset.
    Exec("DELETE FROM DetectorOffsets");
    Exec("INSERT INTO DetectorOffsets (Offset, DetectorType) VALUES (0.5, 2)");
    TheRotorData->GetDetectorAngles()->ReadDB();
    Window->LoadChannelSettings(2);
    const double start = Window->AcquisitionAngle;
    Window->Setdetectoroffset1Click();
    ASSERT_TRUE(Window->DetOffsetFrm->isVisible());
    EXPECT_EQ(Window->DetOffsetFrm->DetectorType, 2);
    Window->DetOffsetFrm->AngleBar->setValue(Window->DetOffsetFrm->AngleBar->value() + 150);
    Window->SetDisplayTimerTimer();
    EXPECT_NEAR(Window->AcquisitionAngle, start + 1.5, 1e-9);

    Prompt.Prompt.Executed.clear();
    Open();
    EXPECT_TRUE(unlocked());
    Window->Service1Click();
    EXPECT_TRUE(Prompt.Prompt.Executed.isEmpty());
}

// The cell set-up button opens the window; a gain chosen and saved there is
// the one the next scan's data file records.
TEST_F(CellSetup, AGainSetInTheWindowReachesTheNextScanFile)
{
    bool shown = false;
    Prompt.Prompt.OnExec = [&](QDialog *d) {
        auto *w = qobject_cast<TFloCellSetupFrm *>(d);
        if (!w)
            return int(QDialog::Rejected);
        shown = true;
        Active = w;
        w->show();
        w->CellDownBtnClick(w->CellUpBtn);
        Choose(Node("A", "Gain settings"));
        w->PGABox->setCurrentIndex(w->PGABox->findText(QStringLiteral("4")));
        w->VBar->setValue(2500);
        w->Currentcell1Click();
        w->OKBtnClick();
        Active = nullptr;
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(OpenThrough(&TSetupChanges::SetUpCells, "CellBtn")); // what the button does when it is enabled
    ASSERT_TRUE(shown);
    ScriptPrompt();

    Run->Commands().OneFScanBtnClick();
    ASSERT_TRUE(Pump.RunUntil([this] { return !ManualScanTimer(*Run)->isActive(); }, 600000));
    const QDir data(Experiment->GetDataPath());
    const QStringList files = data.entryList({QStringLiteral("*.FI2")}, QDir::Files, QDir::Time);
    ASSERT_FALSE(files.isEmpty()) << data.path().toStdString();
    QFile file(data.filePath(files.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString header = QString::fromLatin1(file.readLine());
    EXPECT_TRUE(header.contains(QStringLiteral(" Gain: 4 "))) << header.toStdString();
}

} // namespace
