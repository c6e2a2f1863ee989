// The cell gains window: its percentage, gain and colour tables, the bars of
// a set-up, the rows it shows and applies, OK's writes and the measuring
// cycle on the simulator.
#include "GainWindowsFixture.h"
#include "core/FieldMessage.h"

#include "acquisition/Cellgainform.h"
#include "acquisition/Dataatposition.h"
#include "acquisition/Fluorescencesystem.h"
#include "acquisition/Opticalsystems.h"
#include "acquisition/Pga.h"
#include "core/Datamod.h"
#include "core/XLTable.h"
#include "instrument/ADSetting.h"
#include "run/MenuWindows.h"

#include <QBarCategoryAxis>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QSqlQuery>

TEST(CellGainTables, PercentCountsAndTheirTexts)
{
    struct Case {
        int Percent, Count;
    };
    for (const Case &c : {Case{100, 4095}, Case{50, 2047}, Case{0, 0}, Case{1, 40}})
        EXPECT_EQ(TSetCellGainFrm::CountOfPercent(c.Percent), c.Count) << c.Percent;
    struct Shown {
        int Count;
        const char *Text;
        int Bar;
    };
    for (const Shown &s : {Shown{2047, "50", 50}, Shown{2048, "50", 51}, Shown{4095, "100", 100}, Shown{0, "0", 0},
                           Shown{1000, "24", 25}})
    {
        EXPECT_EQ(TSetCellGainFrm::PercentText(s.Count), QString::fromLatin1(s.Text)) << s.Count;
        EXPECT_EQ(TSetCellGainFrm::BarPosition(s.Count), s.Bar) << s.Count;
    }
    for (const char *gain : {"1", "2", "4", "8"})
        EXPECT_TRUE(TSetCellGainFrm::IsValidGain(QString::fromLatin1(gain))) << gain;
    for (const char *gain : {"3", "5", "6", "7", "0", "16", "", "x"})
        EXPECT_FALSE(TSetCellGainFrm::IsValidGain(QString::fromLatin1(gain))) << gain;
}

TEST(CellGainTables, ColourThresholdsOnlyInTheIntensityView)
{
    const QColor lime(0, 255, 0);
    struct Case {
        double Value;
        bool SignalToNoise;
        QColor Colour;
    };
    for (const Case &c : {Case{4100, false, Qt::red}, Case{4000.5, false, Qt::red}, Case{4000, false, lime},
                          Case{200, false, lime}, Case{199.9, false, Qt::blue}, Case{150, false, Qt::blue},
                          Case{4100, true, lime}, Case{150, true, lime}, Case{-20, true, lime}})
        EXPECT_EQ(TSetCellGainFrm::BarColour(c.Value, c.SignalToNoise), c.Colour) << c.Value << " " << c.SignalToNoise;
}

TEST(CellGainTables, BarsAreNumberedOverEveryChannelOfTheSetUp)
{
    const QList<TGainBar> bars = TSetCellGainFrm::Bars({2, 3}, {10, 300, 5000}, {1, 2, 3}, false);
    ASSERT_EQ(bars.size(), 5);
    const QStringList labels{"1A", "1B", "2A", "2B", "2C"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(bars[i].Label, labels[i]);
        EXPECT_EQ(bars[i].X, i + 1);
    }
    EXPECT_EQ(bars[0].Colour, QColor(Qt::blue));
    EXPECT_EQ(bars[2].Colour, QColor(Qt::red));
    EXPECT_EQ(bars[2].Error, 3);
    EXPECT_EQ(bars[4].Value, 0); // not measured yet
}

class CellGainFormTest : public GainWindowsTest
{
protected:
    void SetUp() override
    {
        GainWindowsTest::SetUp();
        Rotor->GetCell(1)->GetGainSettings(2)->Voltage = 2047;
        Rotor->GetCell(1)->GetGainSettings(2)->Gain = 4;
    }
    void TearDown() override
    {
        delete Form.data();
        GainWindowsTest::TearDown();
    }
    TSetCellGainFrm *Open()
    {
        Form = new TSetCellGainFrm;
        Form->show();
        return Form;
    }
    int FloGainRows(int experiment, int *voltage = nullptr, int cell = 0)
    {
        QSqlQuery q(Db.Mdb());
        q.prepare("SELECT CellNumber, Voltage FROM FloGains WHERE ExperimentID = ? ORDER BY CellNumber");
        q.addBindValue(experiment);
        EXPECT_TRUE(q.exec());
        int rows = 0;
        while (q.next()) {
            if (voltage && q.value(0).toInt() == cell)
                *voltage = q.value(1).toInt();
            ++rows;
        }
        return rows;
    }
    QPointer<TSetCellGainFrm> Form;
};

// A 4-hole set-up without gains stored for the experiment: four rows from the
// cells' own settings, rows 5 to 8 disabled and empty.
TEST_F(CellGainFormTest, RowsShowTheCellsSettingsAndOnlyTheSetUpsCells)
{
    TSetCellGainFrm *f = Open();
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(f->VoltageEdits[r]->isEnabled(), r < 4) << r;
        EXPECT_EQ(f->CellButtons[r]->isEnabled(), r < 4) << r;
    }
    EXPECT_EQ(f->VoltageEdits[0]->text(), "24"); // 1000 counts
    EXPECT_EQ(f->VoltageEdits[1]->text(), "50");
    EXPECT_EQ(f->GainEdits[1]->text(), "4");
    EXPECT_TRUE(f->VoltageEdits[4]->text().isEmpty());

    // Selecting cell 2 puts its row on the detector and on the track bar.
    f->C0Click(1);
    EXPECT_EQ(f->SelectedRow, 1);
    EXPECT_EQ(f->VBar->value(), 50);
    EXPECT_EQ(f->PGABox->currentText(), "4");
    EXPECT_EQ(Pmt()->Count, 2047);
    EXPECT_TRUE(Pmt()->bOn);
    EXPECT_EQ(Simulator().Voltage[1], 2047);
    EXPECT_EQ(Simulator().Gain[1], 4);
}

TEST_F(CellGainFormTest, GainOtherThanOneTwoFourOrEightIsRefused)
{
    TSetCellGainFrm *f = Open();
    f->C0Click(1);
    const int applied = Simulator().Gain[1];
    QLineEdit *gain = f->GainEdits[1];
    f->V0Enter(gain);
    gain->setText("3");
    f->V0Exit(gain);
    EXPECT_EQ(gain->text(), "1");
    ASSERT_EQ(Prompt.Prompt.Messages.size(), 1);
    EXPECT_EQ(Prompt.Prompt.Messages[0].text, "Gain settings must be 1,2,4 or 8");
    EXPECT_EQ(Simulator().Gain[1], applied);

    // Out of range or not a number: the entry text comes back, and is applied.
    for (const char *text : {"9", "x", ""}) {
        f->V0Enter(gain);
        gain->setText(QString::fromLatin1(text));
        f->V0Exit(gain);
        EXPECT_EQ(gain->text(), "1") << text;
    }
    QLineEdit *volts = f->VoltageEdits[1];
    f->V0Enter(volts);
    volts->setText("150");
    f->V0Exit(volts);
    EXPECT_EQ(volts->text(), "50");
    EXPECT_EQ(Prompt.Prompt.Messages.size(), 1);
    // Told under the field, with its range, which its tool tip gives too.
    EXPECT_EQ(TFieldMessage::Shown(volts), "150 is above the largest value, 100, so 50 is kept (a whole number from 0 to 100).");
    EXPECT_EQ(volts->toolTip(), "A whole number from 0 to 100");
}

// OK stores every row into its cell and the experiment's FloGains rows and
// marks the gains as set by hand; the detector goes back as it was found.
TEST_F(CellGainFormTest, OkWritesEveryCellAndMarksTheGainsSetByHand)
{
    Pmt()->SetPMTVoltage(0.2f);
    Pmt()->Off();
    const int countBefore = Pmt()->Count;
    TSetCellGainFrm *f = Open();
    f->C0Click(2);
    f->VBar->setValue(75);
    f->PGABox->setCurrentText("8");
    EXPECT_EQ(f->VoltageEdits[2]->text(), "75");
    EXPECT_EQ(f->GainEdits[2]->text(), "8");
    EXPECT_EQ(Simulator().Gain[2], 8);
    EXPECT_TRUE(Pmt()->bOn);
    f->BitBtn3Click(); // all rows like row 3
    f->CloseBtnClick();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Form.isNull());

    for (int i = 0; i < 4; ++i) {
        const ADSetting *item = Rotor->GetCell(i)->GetGainSettings(2);
        EXPECT_EQ(item->Voltage, 3071) << i;
        EXPECT_EQ(item->Gain, 8) << i;
        EXPECT_EQ(item->Range, 4) << i;
    }
    int voltage = 0;
    EXPECT_EQ(FloGainRows(7, &voltage, 3), 4);
    EXPECT_EQ(voltage, 3071);
    EXPECT_TRUE(Rotor->GainsSetByUser);
    EXPECT_FALSE(Pmt()->bOn);
    EXPECT_EQ(Pmt()->Count, countBefore);
    EXPECT_EQ(Simulator().Voltage[3], 3071);
}

// Cancel writes nothing, and the detector and the simulator go back.
TEST_F(CellGainFormTest, CancelWritesNothing)
{
    TSetCellGainFrm *f = Open();
    f->C0Click(1);
    f->VBar->setValue(90);
    f->BitBtn1Click();
    QCoreApplication::processEvents();
    EXPECT_EQ(Rotor->GetCell(1)->GetGainSettings(2)->Voltage, 2047);
    EXPECT_EQ(FloGainRows(7), 0);
    EXPECT_FALSE(Rotor->GainsSetByUser);
    EXPECT_EQ(Simulator().Voltage[1], 2047);
}

// Gains of an earlier experiment of the set-up fill the rows in cell order;
// one with fewer rows than cells leaves the rest empty, and OK skips them.
TEST_F(CellGainFormTest, GainsOfAnEarlierExperimentFillTheRows)
{
    for (auto [cell, volts, gain] : {std::tuple{1, 4095, 2}, {0, 2048, 8}}) {
        QSqlQuery q(Db.Mdb());
        q.prepare("INSERT INTO FloGains (ExperimentID, CellNumber, WavelengthIndex, Voltage, Gain, ADInputRange) "
                  "VALUES (3, ?, 1, ?, ?, 4)");
        q.addBindValue(cell);
        q.addBindValue(volts);
        q.addBindValue(gain);
        ASSERT_TRUE(q.exec());
    }
    TSetCellGainFrm *f = Open();
    f->LoadGains(3);
    EXPECT_EQ(f->VoltageEdits[0]->text(), "50");
    EXPECT_EQ(f->GainEdits[0]->text(), "8");
    EXPECT_EQ(f->VoltageEdits[1]->text(), "100");
    EXPECT_TRUE(f->VoltageEdits[2]->text().isEmpty());
    EXPECT_EQ(Simulator().Gain[0], 8); // row 1 applied
    f->CloseBtnClick();
    EXPECT_EQ(Rotor->GetCell(1)->GetGainSettings(2)->Voltage, 4095);
    EXPECT_EQ(Rotor->GetCell(2)->GetGainSettings(2)->Voltage, 1000);
    EXPECT_EQ(FloGainRows(7), 2);
}

// The chart follows the main window's "angle known": hidden while the rotor
// stops or the angle is unknown, and it stays while the main window takes
// note of the determination. Then the bars fill channel by channel.
TEST_F(CellGainFormTest, MeasuresEachCheckedChannelOnceTheAngleIsKnown)
{
    TSetCellGainFrm *f = Open();
    Drive->bRotorSpinning = false;
    f->Timer1Timer();
    EXPECT_TRUE(f->Panel1->isHidden());
    Drive->bRotorSpinning = true;
    ProgramMagnetAngle()->bAngleChecked = true;
    ProgramMagnetAngle()->bAngleChanged = true;
    f->Timer1Timer();
    EXPECT_FALSE(f->Panel1->isHidden());
    ProgramMagnetAngle()->bAngleChanged = false; // noted
    f->Timer1Timer();
    EXPECT_FALSE(f->Panel1->isHidden());

    // Cell 1's two channels: move to a centre, read it, go on; not while a
    // run's scan pass has the positioner.
    const double centre = Pos(6.15);
    f->MeasureCell = 0;
    f->MeasureChannel = 0;
    Axis->SetPosition(0);
    f->Reader->Stop();
    f->Reader->bCarriageReturn = false;
    f->Reader->TargetPosition = 0;
    ProgramFluorescenceSystem()->bScanning = true;
    f->Timer1Timer();
    EXPECT_FALSE(f->Reader->bCarriageReturn);
    EXPECT_EQ(f->Reader->TargetPosition, 0);
    ProgramFluorescenceSystem()->bScanning = false;
    f->Timer1Timer();
    EXPECT_DOUBLE_EQ(f->Reader->TargetPosition, centre);
    EXPECT_TRUE(f->Reader->bCarriageReturn);
    f->Reader->VerifyTimerTimer(); // testing mode: there at once
    f->MeasureStep();
    EXPECT_GT(f->BarValues[0], 0);
    EXPECT_GT(f->BarErrors[0], 0);
    EXPECT_EQ(f->MeasureChannel, 1);
    f->MeasureStep();
    EXPECT_GT(f->BarValues[1], 0);
    // Cells 2 to 4 are not checked: the cycle passes over them to cell 1.
    for (int i = 0; i < 6; ++i)
        f->MeasureStep();
    EXPECT_EQ(f->MeasureCell, 0);
    EXPECT_EQ(f->BarValues[2], 0);

    // A higher voltage on the selected row: the next reading follows it.
    const double low = f->BarValues[0];
    f->VBar->setValue(100);
    EXPECT_EQ(f->BarValues[0], 0); // measuring starts again
    f->MeasureStep();
    EXPECT_GT(f->BarValues[0], 2 * low);

    // S/N view: the figure without error.
    f->IntS2NCB->setChecked(true);
    f->IntS2NCBClick();
    f->MeasureCell = 0;
    f->MeasureChannel = 0;
    f->MeasureStep();
    EXPECT_EQ(f->BarErrors[0], 0);
    EXPECT_DOUBLE_EQ(f->BarValues[0], f->Reader->SignalToNoise);

    // "All": every channel of every cell.
    f->ViewNum->setValue(0);
    EXPECT_EQ(f->ViewNumTxt->text(), "All");
    for (int i = 0; i < 8; ++i)
        f->MeasureStep();
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NE(f->BarValues[i], 0) << i;

    ProgramMagnetAngle()->bAngleChecked = false;
    f->Timer1Timer();
    EXPECT_TRUE(f->Panel1->isHidden());
}

// A 12-hole rotor: a row per hole (C8 ... C11 after the first eight), cell
// 12's row goes to the detector, its bars are measured, and OK writes it.
TEST_F(CellGainFormTest, ARotorOfMoreThanEightHolesHasARowForEveryCell)
{
    Holes(12);
    Simulator().Setup();
    TSetCellGainFrm *f = Open();
    ASSERT_EQ(f->VoltageEdits.size(), 12);
    auto *button = f->findChild<QPushButton *>("C11");
    auto *volts = f->findChild<QLineEdit *>("V11");
    auto *gain = f->findChild<QLineEdit *>("G11");
    ASSERT_TRUE(button && volts && gain);
    EXPECT_TRUE(volts->isEnabled());
    EXPECT_EQ(volts->text(), "24"); // the cell's own setting
    EXPECT_EQ(f->ViewNum->maximum(), 12);

    button->click();
    EXPECT_EQ(f->SelectedRow, 11);
    EXPECT_EQ(f->ViewNumTxt->text(), "12");
    f->V0Enter(volts);
    volts->setText("60");
    f->V0Exit(volts);
    f->V0Enter(gain);
    gain->setText("2");
    f->V0Exit(gain);
    EXPECT_EQ(Simulator().Voltage[11], 2457);
    EXPECT_EQ(Simulator().Gain[11], 2);

    // Cell 12's channels are the chart's last two bars.
    Drive->bRotorSpinning = true;
    ProgramMagnetAngle()->bAngleChecked = true;
    f->Timer1Timer();
    f->Reader->VerifyTimerTimer();
    f->MeasureStep();
    ASSERT_EQ(f->BarValues.size(), 24u);
    EXPECT_GT(f->BarValues[22], 0);
    auto *axis = qobject_cast<QBarCategoryAxis *>(f->Chart1->axes(Qt::Horizontal).value(0));
    ASSERT_TRUE(axis);
    EXPECT_EQ(axis->categories().value(23), "12B");

    f->CloseBtnClick();
    const ADSetting *item = Rotor->GetCell(11)->GetGainSettings(2);
    EXPECT_EQ(item->Voltage, 2457);
    EXPECT_EQ(item->Gain, 2);
    int voltage = 0;
    EXPECT_EQ(FloGainRows(7, &voltage, 11), 12);
    EXPECT_EQ(voltage, 2457);
}

// Fluorescence > "Set gains..." shows the window, which frees itself.
TEST_F(CellGainFormTest, MenuItemShowsTheWindow)
{
    RegisterAllMenuWindows();
    ASSERT_TRUE(FindMenuWindow("FloGains1"));
    Form = qobject_cast<TSetCellGainFrm *>(FindMenuWindow("FloGains1")(nullptr));
    ASSERT_FALSE(Form.isNull());
    EXPECT_EQ(Prompt.Prompt.Shown.value(0), Form.data());
    EXPECT_TRUE(Form->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(Form->windowTitle(), "Set cell gains");
}
