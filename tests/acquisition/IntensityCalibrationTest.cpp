// Intensity calibration: the 17 voltages of a sweep, the sweep over the
// calibration cell's channels on the simulator, Stop and Scan, the manual
// voltage and gain, the CSV and the detector put back at closing.
#include "GainWindowsFixture.h"

#include "acquisition/Dataatposition.h"
#include "acquisition/Fluorescencesystem.h"
#include "acquisition/Intensitycalibration.h"
#include "acquisition/Pga.h"
#include "instrument/ADSetting.h"
#include "run/MenuWindows.h"

#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>

TEST(IntensitySweep, SeventeenVoltagesFromTenthToNineTenthsOfAVolt)
{
    const std::vector<float> v = TIntensityCalForm::SweepVoltages();
    ASSERT_EQ(v.size(), 17u);
    EXPECT_EQ(v.front(), 0.10f);
    EXPECT_EQ(v.back(), 0.90f);
    for (size_t i = 1; i < v.size(); ++i)
        EXPECT_NEAR(v[i] - v[i - 1], 0.05, 1e-6) << i;
    // The last step's count, as the simulator receives it.
    EXPECT_EQ(int(std::trunc(double(v.back()) * 4095.0)), 3685);
}

TEST(IntensitySweep, CsvHasOneRowPerReadingInTheCLocale)
{
    const QString csv = TIntensityCalForm::CsvText({{0, 10, 123.5}, {2, 90, 4000.25}});
    EXPECT_EQ(csv, "Channel,PMT (%),Relative Intensity\nA,10,123.5\nC,90,4000.25\n");
}

class IntensityCalTest : public GainWindowsTest
{
protected:
    void SetUp() override
    {
        GainWindowsTest::SetUp();
        // Cells 1 and 4 are named "Calibration": the last one counts.
        Rotor->GetCell(0)->CellName = "Calibration";
        CellData *cal = Rotor->GetCell(3);
        cal->CellName = "Calibration";
        cal->SetNumberOfChannels(3);
        const double tops[] = {5.9, 6.2, 6.5};
        for (int c = 0; c < 3; ++c) {
            cal->GetChannel(c)->SetTop(tops[c]);
            cal->GetChannel(c)->SetBottom(tops[c] + 0.2);
        }
        cal->GetGainSettings(2)->Voltage = 2000;
        cal->GetGainSettings(2)->Gain = 2;
        Rotor->SetCellAngles();
        Simulator().SetAmplitude(1, 20000);
        Simulator().Setup();
        Simulator().Restart(3000);
    }

    // Runs the window's and the reader's timers as the event loop would.
    static void Run(TIntensityCalForm &f, int limit = 1000)
    {
        for (int i = 0; i < limit; ++i) {
            if (f.Reader->VerifyTimer->isActive())
                f.Reader->VerifyTimerTimer();
            else if (f.ScanTimer->isActive())
                f.ScanTimerTimer();
            else if (f.SweepTimer->isActive())
                f.SweepTimerTimer();
            else
                return;
        }
    }
    static QList<int> ChannelsOf(const QList<TCalPoint> &points)
    {
        QList<int> channels;
        for (const TCalPoint &p : points)
            if (channels.isEmpty() || channels.last() != p.Channel)
                channels << p.Channel;
        return channels;
    }
};

// Each channel of the calibration cell: to its centre, 17 readings at 10 ...
// 90 %, rising with the voltage; after channel C the window shows A again.
TEST_F(IntensityCalTest, SweepReadsEveryChannelAtSeventeenVoltages)
{
    TIntensityCalForm f;
    EXPECT_EQ(f.CalCell, 3);
    EXPECT_EQ(f.CalCellLocation->text(), "4");
    EXPECT_EQ(f.NumberOfChannels, 3);
    EXPECT_EQ(f.PMTVoltage->value(), 2000);
    EXPECT_EQ(f.CellTop->text(), "5.90");
    EXPECT_EQ(f.CellBottom->text(), "6.10");
    f.DetectorCntl->setChecked(true);
    f.DetectorCntlClick();

    f.ScanCALClick();
    EXPECT_EQ(f.ScanCAL->text(), "Stop");
    EXPECT_DOUBLE_EQ(f.Reader->TargetPosition, Pos(6.0));
    Run(f);
    EXPECT_FALSE(f.Scanning);
    EXPECT_EQ(f.ScanCAL->text(), "Scan");
    EXPECT_EQ(f.CurrentChannelTxt->text(), "A");
    EXPECT_EQ(f.CurrentChannel, 0);
    ASSERT_EQ(f.Points.size(), 51);
    EXPECT_EQ(ChannelsOf(f.Points), (QList<int>{0, 1, 2}));
    for (int i = 0; i < 51; ++i)
        EXPECT_EQ(f.Points[i].Percent, 10 + 5 * (i % 17)) << i;
    // Channel B (A is the magnet-angle strip, the same at every voltage).
    EXPECT_GT(f.Points[17 + 16].Signal, 10 * f.Points[17].Signal);
    EXPECT_EQ(Simulator().Voltage[3], 2000); // channel A loaded again
    EXPECT_EQ(f.Chart1->series().size(), 3);
    EXPECT_EQ(qobject_cast<QLineSeries *>(f.Chart1->series()[1])->count(), 17);

    // Log scale: the curves keep their points on a log axis.
    f.LogAxisSelect->setChecked(true);
    f.LogAxisSelectClick();
    EXPECT_NE(qobject_cast<QLogValueAxis *>(f.Chart1->axes(Qt::Vertical).value(0)), nullptr);
    EXPECT_EQ(qobject_cast<QLineSeries *>(f.Chart1->series()[0])->count(), 17);
}

// "Stop" while the positioner goes to channel B; "Scan" empties the chart and
// starts again at B. A position failure halts the sweep.
TEST_F(IntensityCalTest, StopThenScanRestartsAtTheCurrentChannel)
{
    TIntensityCalForm f;
    f.ScanCALClick();
    for (int i = 0; i < 200 && f.CurrentChannel == 0; ++i)
        Run(f, 1);
    ASSERT_EQ(f.CurrentChannel, 1);
    EXPECT_EQ(f.Points.size(), 17);
    EXPECT_TRUE(f.ScanTimer->isActive());
    f.ScanCALClick();
    EXPECT_EQ(f.ScanCAL->text(), "Scan");
    EXPECT_FALSE(f.ScanTimer->isActive());
    f.ScanCALClick();
    EXPECT_TRUE(f.Points.isEmpty());
    Run(f);
    EXPECT_EQ(ChannelsOf(f.Points), (QList<int>{1, 2}));

    f.ScanCALClick();
    f.Reader->VerifyTimer->stop();
    f.Reader->bAtTarget = false;
    f.Reader->bPositionFailure = true;
    f.ScanTimerTimer();
    EXPECT_FALSE(f.ScanTimer->isActive());
    EXPECT_FALSE(f.SweepTimer->isActive());
    EXPECT_TRUE(f.Points.isEmpty());
}

// A run's scan pass in the middle of channel A: the sweep waits, then sweeps
// A again from its centre.
TEST_F(IntensityCalTest, ScanPassMeanwhileSweepsTheChannelAgain)
{
    TIntensityCalForm f;
    f.ScanCALClick();
    for (int i = 0; i < 100 && f.Points.size() < 5; ++i)
        Run(f, 1);
    ASSERT_EQ(f.Points.size(), 5);
    FluorescenceSystem->bScanning = true;
    Run(f, 20);
    EXPECT_TRUE(f.Points.isEmpty());
    EXPECT_TRUE(f.ScanTimer->isActive());
    Axis->SetPosition(0); // the pass moved the positioner
    FluorescenceSystem->bScanning = false;
    Run(f, 1);
    EXPECT_TRUE(f.Reader->bCarriageReturn); // back to the centre first
    Run(f);
    EXPECT_EQ(f.Points.size(), 51);
    EXPECT_EQ(ChannelsOf(f.Points), (QList<int>{0, 1, 2}));
}

// By hand: the track bar at the top is 0.9 V; switching the detector on
// gives the simulator the present voltage; gain 64 is the amplifier's highest.
TEST_F(IntensityCalTest, ManualVoltageAndGain)
{
    TIntensityCalForm f;
    f.PMTVoltage->setValue(1500);
    EXPECT_EQ(Simulator().Voltage[3], 2000); // detector off: nothing written
    f.DetectorCntl->setChecked(true);
    f.DetectorCntlClick();
    EXPECT_TRUE(Pmt()->bOn);
    EXPECT_EQ(Simulator().Voltage[3], f.PMTCount);
    EXPECT_NEAR(f.PMTCount, 1500, 1);
    f.PMTVoltage->setValue(4095);
    EXPECT_EQ(f.VTxt->text(), "90");
    EXPECT_FLOAT_EQ(f.PMTVolts, 0.9f);
    EXPECT_EQ(Simulator().Voltage[3], 3685);
    EXPECT_EQ(Pmt()->Count, 3685);

    f.PGABox->setCurrentText("64");
    EXPECT_EQ(f.PGAGain, 64);
    TPGA *pga = OpticalSystems->FluorescenceDetector()->PGA;
    EXPECT_EQ(pga->LowValue(), 1);
    EXPECT_EQ(pga->HighValue(), 1);

    f.DetectorCntl->setChecked(false);
    f.DetectorCntlClick();
    EXPECT_FALSE(Pmt()->bOn);
}

// Closing puts the detector back as the window found it, also after a sweep.
TEST_F(IntensityCalTest, ClosingPutsTheDetectorBack)
{
    Pmt()->SetPMTVoltage(0.25f);
    Pmt()->Off();
    const int count = Pmt()->Count;
    {
        TIntensityCalForm f;
        f.DetectorCntl->setChecked(true);
        f.DetectorCntlClick();
        f.PGABox->setCurrentText("8");
        f.ScanCALClick();
        Run(f, 40);
        EXPECT_TRUE(f.Scanning);
        f.reject();
        EXPECT_FALSE(f.Scanning);
        EXPECT_FALSE(f.ScanTimer->isActive() || f.SweepTimer->isActive());
        EXPECT_FALSE(Pmt()->bOn);
        EXPECT_EQ(Pmt()->Count, count);
        EXPECT_EQ(Simulator().Voltage[3], 2000);
        EXPECT_EQ(OpticalSystems->FluorescenceDetector()->PGA->HighValue(), 0);
    }
    // Without a close (the window deleted as it stands) too.
    {
        TIntensityCalForm f;
        f.DetectorCntl->setChecked(true);
        f.DetectorCntlClick();
    }
    EXPECT_FALSE(Pmt()->bOn);
}

TEST_F(IntensityCalTest, SaveDataWritesTheReadingsOrSaysWhyNot)
{
    QTemporaryDir dir;
    TIntensityCalForm f;
    f.Points = {{0, 10, 100}, {1, 15, 250.5}};
    const QString name = dir.filePath("cal.csv");
    Prompt.Prompt.FileAnswers = {name};
    f.Button2Click();
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), TIntensityCalForm::CsvText(f.Points));
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());

    EXPECT_FALSE(f.SaveData(dir.filePath("no/such/folder/cal.csv")));
    ASSERT_EQ(Prompt.Prompt.Messages.size(), 1);
    EXPECT_TRUE(Prompt.Prompt.Messages[0].text.startsWith("Could not save the data to ")) << qPrintable(Prompt.Prompt.Messages[0].text);
}

// Without a cell named "Calibration" the first cell is used, its location
// left empty; the menu item runs the window modally.
TEST_F(IntensityCalTest, WithoutCalibrationCellTheFirstCellIsUsed)
{
    for (CellData *cell : Rotor->GetCells())
        cell->CellName = "Sample";
    EXPECT_EQ(TIntensityCalForm::FindCalibrationCell(), -1);
    TIntensityCalForm f;
    EXPECT_EQ(f.CalCell, 0);
    EXPECT_TRUE(f.CalCellLocation->text().isEmpty());
    EXPECT_EQ(f.NumberOfChannels, 2);

    RegisterAllMenuWindows();
    ASSERT_TRUE(FindMenuWindow("IntensityCal"));
    EXPECT_EQ(FindMenuWindow("IntensityCal")(nullptr), nullptr);
    EXPECT_EQ(Prompt.Prompt.Executed, QStringList{"IntensityCalForm"});
}
