// Intensity calibration: the 17 voltages of a sweep, the sweep over the
// calibration cell's channels on the simulator, Stop and Scan, the manual
// voltage and gain, the CSV and the detector put back at closing.
#include "GainWindowsFixture.h"

#include "acquisition/Dataatposition.h"
#include "acquisition/Fluorescencesystem.h"
#include "acquisition/IntensitySurface.h"
#include "acquisition/Intensitycalibration.h"
#include "acquisition/Opticalsystems.h"
#include "acquisition/SurfaceEditor.h"
#include "acquisition/Pga.h"
#include "core/Options.h"
#include "core/Utility.h"
#include "instrument/ADSetting.h"
#include "run/MenuWindows.h"
#include "setup/Samples.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDomDocument>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPushButton>
#include <QSet>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QValueAxis>
#include <QtDataVisualization/Q3DCamera>
#include <QtDataVisualization/Q3DScene>
#include <QtDataVisualization/Q3DSurface>
#include <QtDataVisualization/QLogValue3DAxisFormatter>
#include <QtDataVisualization/QSurface3DSeries>
#include <QtDataVisualization/QSurfaceDataProxy>
#include <QtDataVisualization/QValue3DAxis>
#include <algorithm>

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

// The surface: channels read so far across, the voltages read in all of them
// in depth; a lone channel or voltage as a strip; the log floor for readings
// not above 0.
TEST(IntensitySurfaceGrid, ChannelsAcrossVoltagesInDepth)
{
    QList<TCalPoint> points;
    for (int i = 0; i < 17; ++i)
        points << TCalPoint{0, 10.0 + 5 * i, 100.0 + i};
    for (int i = 0; i < 5; ++i) // B under way
        points << TCalPoint{1, 10.0 + 5 * i, i == 2 ? 0.0 : 200.0 + i};
    TIntensitySurface::TGrid grid = TIntensitySurface::Grid(points, false, 1);
    ASSERT_EQ(grid.size(), 5);
    for (int r = 0; r < 5; ++r) {
        ASSERT_EQ(grid[r].size(), 2);
        EXPECT_EQ(grid[r][0], QVector3D(0, float(100 + r), float(10 + 5 * r)));
        EXPECT_EQ(grid[r][1].x(), 1);
        EXPECT_EQ(grid[r][1].z(), float(10 + 5 * r));
    }
    EXPECT_EQ(grid[2][1].y(), 0);
    EXPECT_EQ(TIntensitySurface::Grid(points, true, 50)[2][1].y(), 50);

    grid = TIntensitySurface::Grid(points.mid(0, 17), false, 1);
    ASSERT_EQ(grid.size(), 17);
    ASSERT_EQ(grid[0].size(), 2);
    EXPECT_EQ(grid[0][0].y(), grid[0][1].y());
    EXPECT_TRUE(TIntensitySurface::Grid({}, false, 1).isEmpty());

    // A lone reading's strip lies inside the axes (0 ... 9, 0 ... 100 %),
    // where the graph draws both its edges; off the axes nothing is drawn.
    const struct {
        TCalPoint Point;
        float Left, Right, Front, Back;
    } strips[] = {{{0, 10, 7}, 0, 0.5f, 7.5f, 12.5f},
                  {{3, 50, 7}, 2.75f, 3.25f, 47.5f, 52.5f},
                  {{9, 100, 7}, 8.5f, 9, 95, 100}};
    for (const auto &c : strips) {
        grid = TIntensitySurface::Grid({c.Point}, false, 1);
        ASSERT_EQ(grid.size(), 2) << c.Point.Channel;
        ASSERT_EQ(grid[0].size(), 2);
        EXPECT_FLOAT_EQ(grid[0][0].x(), c.Left) << c.Point.Channel;
        EXPECT_FLOAT_EQ(grid[1][1].x(), c.Right) << c.Point.Channel;
        EXPECT_FLOAT_EQ(grid[0][1].z(), c.Front) << c.Point.Channel;
        EXPECT_FLOAT_EQ(grid[1][0].z(), c.Back) << c.Point.Channel;
    }
    EXPECT_TRUE(TIntensitySurface::Grid({{10, 10, 7}}, false, 1).isEmpty());
    EXPECT_EQ(TIntensitySurface::Grid({{0, 10, 7}, {10, 10, 8}, {1, 10, 9}}, false, 1)[0].size(), 2);
}

// The intensity labels read as numbers at every range: a small one with
// decimals (not "0 0 1 1 1"), a large one without, a log one at its powers.
TEST(IntensitySurfaceLabels, ReadableAtEveryRange)
{
    TIntensitySurface s;
    QValue3DAxis *axis = s.IntensityAxis;
    axis->setAutoAdjustRange(false);
    const struct {
        float Min, Max;
        QStringList Labels;
    } linear[] = {{0, 1, {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
                  {0, 1.25f, {"0.00", "0.25", "0.50", "0.75", "1.00", "1.25"}},
                  {0, 4000, {"0", "800", "1600", "2400", "3200", "4000"}},
                  {2, 2.05f, {"2.00", "2.01", "2.02", "2.03", "2.04", "2.05"}}};
    for (const auto &c : linear) {
        axis->setRange(c.Min, c.Max);
        EXPECT_EQ(axis->labels(), c.Labels) << c.Max;
    }
    s.SetPoints({{0, 10, 0.5}, {0, 90, 2000}, {1, 10, 1}, {1, 90, 3000}}, true);
    axis->setRange(0.05f, 5000);
    EXPECT_EQ(axis->labels(), (QStringList{"", "0.1", "1", "10", "100", "1000", ""})); // edges left blank
    s.SetPoints({}, false);
    axis->setRange(0, 1);
    EXPECT_EQ(axis->labels().value(1), "0.2");
}

TEST(IntensitySweep, CsvHasOneRowPerReadingInTheCLocale)
{
    // Channel B stays at the dark noise: its rows are marked.
    const QString csv = TIntensityCalForm::CsvText({{0, 10, 123.5}, {1, 10, 14}, {1, 90, 49.5}, {2, 10, 20}, {2, 90, 4000.25}});
    EXPECT_EQ(csv, "Channel,PMT (%),Relative Intensity,Note\nA,10,123.5,\nB,10,14,no signal\nB,90,49.5,no signal\n"
                   "C,10,20,\nC,90,4000.25,\n");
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
        // What the gains window needs to measure.
        Drive->bRotorSpinning = true;
        ProgramMagnetAngle()->bAngleChecked = true;
    }
    void TearDown() override
    {
        TIntensitySurface::NoOpenGL = false;
        GainWindowsTest::TearDown();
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
    // The surface: 17 voltages deep, 3 channels across, on the fixed axes.
    QSurfaceDataProxy *surface = f.Surface->Series4->dataProxy();
    ASSERT_EQ(surface->rowCount(), 17);
    ASSERT_EQ(surface->columnCount(), 3);
    EXPECT_EQ(surface->itemAt(16, 1)->position(),
              QVector3D(1, float(f.Points[17 + 16].Signal), 90));
    EXPECT_EQ(f.Surface->ChannelAxis->labels(),
              (QStringList{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}));
    EXPECT_EQ(f.Surface->PMTAxis->title(), "PMT Gain");
    EXPECT_EQ(f.Surface->PMTAxis->max(), 100);
    EXPECT_EQ(f.Surface->PMTAxis->segmentCount(), 4);
    EXPECT_EQ(f.Surface->IntensityAxis->title(), "Relative Intensity");

    // Log scale: the curves keep their points on a log axis.
    f.LogAxisSelect->setChecked(true);
    f.LogAxisSelectClick();
    EXPECT_NE(qobject_cast<QLogValueAxis *>(f.Chart1->axes(Qt::Vertical).value(0)), nullptr);
    EXPECT_EQ(qobject_cast<QLineSeries *>(f.Chart1->series()[0])->count(), 17);
    EXPECT_NE(qobject_cast<QLogValue3DAxisFormatter *>(f.Surface->IntensityAxis->formatter()), nullptr);
    EXPECT_EQ(surface->rowCount(), 17);
}

// No Scan with the rotor at rest or the magnet angle unknown: a message
// says which, and nothing moves.
TEST_F(IntensityCalTest, ScanNeedsASpinningRotorAndAKnownMagnetAngle)
{
    const struct {
        bool Spinning, Angle, Busy;
        const char *Says;
    } cases[] = {{false, true, false, "The rotor is not spinning"},
                 {true, false, false, "The magnet angle is not known"},
                 {true, true, true, "The magnet angle is not known"}};
    for (const auto &c : cases) {
        Drive->bRotorSpinning = c.Spinning;
        ProgramMagnetAngle()->bAngleChecked = c.Angle;
        ProgramMagnetAngle()->bBusy = c.Busy;
        Prompt.Prompt.Messages.clear();
        TIntensityCalForm f;
        f.ScanCALClick();
        EXPECT_FALSE(f.Scanning) << c.Says;
        EXPECT_EQ(f.ScanCAL->text(), "Scan");
        EXPECT_FALSE(f.ScanTimer->isActive() || f.Reader->VerifyTimer->isActive());
        ASSERT_EQ(Prompt.Prompt.Messages.size(), 1) << c.Says;
        EXPECT_TRUE(Prompt.Prompt.Messages[0].text.startsWith(QLatin1String(c.Says)))
            << qPrintable(Prompt.Prompt.Messages[0].text);
    }
    ProgramMagnetAngle()->bBusy = false;
}

// Without OpenGL the curves stand in for the surface and the window says so.
// A context that is made but does not draw reads back another colour than
// the one asked for: the window then draws curves, as it does without OpenGL.
TEST(IntensitySurfaceProbe, OnlyTheColourAskedForCountsAsDrawn)
{
    const auto asked = TIntensitySurface::ProbeColour;
    const struct {
        std::array<uint8_t, 4> Pixel;
        bool Drawn;
    } cases[] = {{asked, true},
                 {{uint8_t(asked[0] + 1), uint8_t(asked[1] - 2), asked[2], asked[3]}, true},
                 {{0, 0, 0, 0}, false},
                 {{0, 0, 0, 255}, false},
                 {{asked[0], asked[1], uint8_t(asked[2] - 10), asked[3]}, false}};
    for (const auto &c : cases)
        EXPECT_EQ(TIntensitySurface::ProbeDrawn(c.Pixel), c.Drawn)
            << int(c.Pixel[0]) << "," << int(c.Pixel[1]) << "," << int(c.Pixel[2]) << "," << int(c.Pixel[3]);
}

TEST_F(IntensityCalTest, CurvesWhereNoOpenGL)
{
    TIntensitySurface::NoOpenGL = true;
    TIntensityCalForm f;
    EXPECT_FALSE(f.Surface->Available());
    EXPECT_TRUE(f.SurfaceNote->isVisibleTo(&f));
    EXPECT_TRUE(f.ChartView->isVisibleTo(&f));
    EXPECT_FALSE(f.Surface->isVisibleTo(&f));
    EXPECT_TRUE(f.Surface->Render(QSize(100, 100)).isNull());
}

// With OpenGL the surface is drawn, turns with the left button and the chart
// editor edits it.
TEST_F(IntensityCalTest, SurfaceDrawnTurnedAndEditedOnDisplay)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen") || qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs a display with OpenGL";
    ASSERT_TRUE(TIntensitySurface::OpenGLAvailable());
    TIntensityCalForm f;
    ASSERT_TRUE(f.Surface->Available());
    EXPECT_FALSE(f.SurfaceNote->isVisibleTo(&f));
    EXPECT_FALSE(f.ChartView->isVisibleTo(&f));
    f.Points = {{0, 10, 100}, {0, 90, 3000}, {1, 10, 200}, {1, 90, 3500}};
    f.LogAxisSelectClick();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QTest::qWait(100);
    const QImage image = f.Surface->Render(QSize(320, 240));
    ASSERT_FALSE(image.isNull());
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 8)
        for (int x = 0; x < image.width(); x += 8)
            colours << image.pixel(x, y);
    EXPECT_GT(colours.size(), 20); // a drawing, not an empty frame

    // The rotate tool: a drag with the left button turns the graph.
    Q3DCamera *camera = f.Surface->Graph->scene()->activeCamera();
    const float turned = camera->xRotation();
    QTest::mousePress(f.Surface->Graph, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(f.Surface->Graph, QPoint(160, 100));
    QTest::mouseMove(f.Surface->Graph, QPoint(220, 100));
    QTest::mouseRelease(f.Surface->Graph, Qt::LeftButton, {}, QPoint(220, 100));
    EXPECT_NE(camera->xRotation(), turned);

    Prompt.Prompt.OnExec = [](QDialog *d) {
        auto *editor = qobject_cast<TSurfaceEditor *>(d);
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return int(QDialog::Rejected);
        editor->TitleEd->setText("Linearity");
        editor->AutoRange->setChecked(false);
        editor->Min->setValue(5000);
        editor->Max->setValue(0);
        editor->Apply();
        return int(QDialog::Accepted);
    };
    f.Button1Click();
    EXPECT_EQ(f.Surface->Title(), "Linearity");
    EXPECT_FALSE(f.Surface->IntensityAxis->isAutoAdjustRange());
    EXPECT_EQ(f.Surface->IntensityAxis->min(), 0);
    EXPECT_EQ(f.Surface->IntensityAxis->max(), 5000);
}

// The live scan as the window draws it: every array the surface is given is
// whole (no rows, or at least 2 x 2 rows of one length inside the channel and
// voltage axes, as the renderer needs once it has drawn), through the sweep,
// a log axis ticked midway and a scan pass that drops channel B's readings.
// On a display the graph renders after every step; offscreen it cannot.
class IntensityLiveScanTest : public IntensityCalTest
{
protected:
    static QString Malformed(const QSurfaceDataProxy &proxy, const TIntensitySurface &s)
    {
        const QSurfaceDataArray &rows = *proxy.array();
        if (rows.isEmpty())
            return {};
        if (rows.size() < 2 || rows[0]->size() < 2)
            return QStringLiteral("%1 x %2").arg(rows.size()).arg(rows[0]->size());
        for (const QSurfaceDataRow *row : rows) {
            if (row->size() != rows[0]->size())
                return QStringLiteral("rows of %1 and %2").arg(rows[0]->size()).arg(row->size());
            for (const QSurfaceDataItem &item : *row)
                if (item.x() < s.ChannelAxis->min() || item.x() > s.ChannelAxis->max() ||
                    item.z() < s.PMTAxis->min() || item.z() > s.PMTAxis->max())
                    return QStringLiteral("(%1, %2) off the axes").arg(item.x()).arg(item.z());
        }
        return {};
    }

    void LiveScan(bool render)
    {
        TIntensityCalForm f;
        QSurfaceDataProxy *proxy = f.Surface->Series4->dataProxy();
        QStringList faults;
        int resets = 0;
        QObject::connect(proxy, &QSurfaceDataProxy::arrayReset, [&] {
            ++resets;
            if (const QString fault = Malformed(*proxy, *f.Surface); !fault.isEmpty())
                faults << QStringLiteral("%1 readings: %2").arg(f.Points.size()).arg(fault);
        });
        f.resize(1280, 800);
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        f.DetectorCntl->setChecked(true);
        f.DetectorCntlClick();
        f.ScanCALClick();
        bool logTicked = false, passRan = false;
        for (int i = 0; i < 2000 && f.Scanning; ++i) {
            Run(f, 1);
            if (!logTicked && f.CurrentChannel == 1) {
                f.LogAxisSelect->setChecked(logTicked = true);
                f.LogAxisSelectClick();
            }
            // A run's pass after five readings of B: B is read again.
            const bool inB = std::count_if(f.Points.begin(), f.Points.end(),
                                           [](const TCalPoint &p) { return p.Channel == 1; }) == 5;
            if (!passRan && inB) {
                ProgramFluorescenceSystem()->bScanning = passRan = true;
                Run(f, 3);
                ProgramFluorescenceSystem()->bScanning = false;
            }
            if (render && f.Surface->Graph) {
                QEvent update(QEvent::UpdateRequest);
                QCoreApplication::sendEvent(f.Surface->Graph, &update);
            }
            QCoreApplication::processEvents();
        }
        EXPECT_FALSE(f.Scanning);
        EXPECT_TRUE(passRan);
        EXPECT_EQ(ChannelsOf(f.Points), (QList<int>{0, 1, 2}));
        EXPECT_GT(resets, 51);
        EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(QLatin1String("; ")));
        EXPECT_EQ(proxy->rowCount(), 17);
        EXPECT_EQ(proxy->columnCount(), 3);
        if (!render)
            return;
        const QImage image = f.Surface->Render(QSize(320, 240));
        ASSERT_FALSE(image.isNull());
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 8)
            for (int x = 0; x < image.width(); x += 8)
                colours << image.pixel(x, y);
        EXPECT_GT(colours.size(), 20);
    }
};

TEST_F(IntensityLiveScanTest, FeedsTheSurfaceWholeArrays)
{
    TIntensitySurface::NoOpenGL = true;
    LiveScan(false);
}

TEST_F(IntensityLiveScanTest, LiveScanOnDisplay)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen") || qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs a display with OpenGL";
    ASSERT_TRUE(TIntensitySurface::OpenGLAvailable());
    LiveScan(true);
}

// A double-click on "Scan" starts the sweep once: its second click does not
// stop it. A later click stops it and the status line says where it stopped.
TEST_F(IntensityCalTest, ADoubleClickStartsTheSweepOnceAndAStopIsTold)
{
    TIntensityCalForm f;
    f.show();
    // The two clicks of a double-click, at once.
    QSignalSpy clicks(f.ScanCAL, &QPushButton::clicked);
    QTest::mouseClick(f.ScanCAL, Qt::LeftButton);
    QTest::mouseClick(f.ScanCAL, Qt::LeftButton);
    ASSERT_EQ(clicks.size(), 2);
    EXPECT_TRUE(f.Scanning);
    EXPECT_EQ(f.ScanCAL->text(), "Stop");
    Clock.Clock.Advance(1000);
    f.ScanCAL->click();
    EXPECT_FALSE(f.Scanning);
    EXPECT_EQ(f.StatusBar1->currentMessage(), "Sweep stopped at channel A: \"Scan\" sweeps again from this channel");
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
    Clock.Clock.Advance(1000);
    f.ScanCALClick();
    EXPECT_EQ(f.ScanCAL->text(), "Scan");
    EXPECT_FALSE(f.ScanTimer->isActive());
    Clock.Clock.Advance(1000);
    f.ScanCALClick();
    EXPECT_TRUE(f.Points.isEmpty());
    Run(f);
    EXPECT_EQ(ChannelsOf(f.Points), (QList<int>{1, 2}));

    Clock.Clock.Advance(1000);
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
    ProgramFluorescenceSystem()->bScanning = true;
    Run(f, 20);
    EXPECT_TRUE(f.Points.isEmpty());
    EXPECT_TRUE(f.ScanTimer->isActive());
    Axis->SetPosition(0); // the pass moved the positioner
    ProgramFluorescenceSystem()->bScanning = false;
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
    Prompt.Prompt.FileAnswers = {dir.filePath("cal")}; // typed without its suffix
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

// Scan with the detector off asks first whether to switch it on: No sweeps
// the dark noise, as asked, says so meanwhile and names the channels that
// gave no signal at the end; Yes switches the detector on for the sweep.
TEST_F(IntensityCalTest, ScanWithTheDetectorOffAsksFirstAndNamesTheChannelsWithoutSignal)
{
    TIntensityCalForm f;
    ASSERT_FALSE(f.DetectorCntl->isChecked());
    // A detector that gives nothing: channels B and C stay at the dark noise
    // (A, the magnet-angle strip, reads the same at every voltage).
    Simulator().SetVoltage(3, 2, 0);
    Prompt.Prompt.Answers << QMessageBox::No;
    f.ScanCALClick();
    ASSERT_EQ(Prompt.Prompt.Messages.size(), 1);
    EXPECT_TRUE(Prompt.Prompt.Messages[0].text.startsWith("The detector is off"));
    EXPECT_FALSE(f.DetectorCntl->isChecked());
    EXPECT_TRUE(f.Scanning);
    EXPECT_TRUE(f.StatusBar1->currentMessage().startsWith("Radial Position = 6 cm"));
    EXPECT_TRUE(f.StatusBar1->currentMessage().contains("The detector is off")) << qPrintable(f.StatusBar1->currentMessage());
    Run(f);
    ASSERT_EQ(f.Points.size(), 51);
    EXPECT_EQ(TIntensityCalForm::NoSignalChannels(f.Points), (QList<int>{1, 2}));
    EXPECT_EQ(f.StatusBar1->currentMessage(), "No signal in channel B, C: every reading stayed below 50 counts, "
                                               "the detector's dark noise (the detector is off)");
    EXPECT_EQ(TIntensityCalForm::CsvText(f.Points).count(",no signal\n"), 34);

    f.ScanCALClick(); // the default answer: Yes
    EXPECT_EQ(Prompt.Prompt.Messages.size(), 2);
    EXPECT_TRUE(f.DetectorCntl->isChecked());
    EXPECT_EQ(f.StatusBar1->currentMessage(), "Radial Position = 6 cm");
    Run(f);
    EXPECT_TRUE(TIntensityCalForm::NoSignalChannels(f.Points).isEmpty());
    EXPECT_FALSE(TIntensityCalForm::CsvText(f.Points).contains("no signal"));
    EXPECT_FALSE(f.StatusBar1->currentMessage().startsWith("No signal"));
}

// "Stop" in the middle of a channel's voltage steps puts the channel's own
// voltage back, as the end of a sweep does.
TEST_F(IntensityCalTest, StopPutsTheChannelsVoltageBack)
{
    TIntensityCalForm f;
    f.DetectorCntl->setChecked(true);
    f.DetectorCntlClick();
    f.ScanCALClick();
    for (int i = 0; i < 200 && f.Points.size() < 5; ++i)
        Run(f, 1);
    ASSERT_TRUE(f.SweepTimer->isActive());
    ASSERT_NE(Simulator().Voltage[3], 2000);
    Clock.Clock.Advance(1000);
    f.ScanCALClick();
    EXPECT_EQ(Simulator().Voltage[3], 2000);
    EXPECT_EQ(f.PMTVoltage->value(), 2000);
    EXPECT_EQ(f.PMTCount, 2000);
}

// A log axis spans whole decades, so that its powers of ten are labelled
// even when every reading lies inside one decade.
TEST(IntensityAxisRange, LogAxisSpansWholeDecades)
{
    const struct {
        double Low, High, First, Last;
    } cases[] = {{30, 45, 10, 100}, {14, 16, 10, 100}, {7, 320, 1, 1000}, {1000, 1000, 1000, 10000},
                 {0.4, 0.6, 0.1, 1}, {0, 5, 1, 10000}};
    for (const auto &c : cases) {
        const auto [first, last] = TIntensitySurface::LogDecades(c.Low, c.High);
        EXPECT_DOUBLE_EQ(first, c.First) << c.Low << " " << c.High;
        EXPECT_DOUBLE_EQ(last, c.Last) << c.Low << " " << c.High;
    }
}

// Readings inside one decade on a log axis: the surface and the curves keep
// labels. The curves' linear labels carry the decimals of their step, as the
// surface's do.
TEST_F(IntensityCalTest, IntensityAxisKeepsItsLabels)
{
    TIntensitySurface::NoOpenGL = true;
    TIntensityCalForm f;
    f.DetectorCntl->setChecked(true);
    f.DetectorCntlClick();
    f.Points = {{0, 10, 30}, {0, 90, 45}, {1, 10, 32}, {1, 90, 44}};
    f.LogAxisSelect->setChecked(true);
    f.LogAxisSelectClick();
    auto *log = qobject_cast<QLogValueAxis *>(f.Chart1->axes(Qt::Vertical).value(0));
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->min(), 10);
    EXPECT_EQ(log->max(), 100);
    ASSERT_FALSE(f.Surface->IntensityAxis->isAutoAdjustRange());
    EXPECT_EQ(f.Surface->IntensityAxis->min(), 10);
    EXPECT_EQ(f.Surface->IntensityAxis->max(), 100);
    QStringList labels = f.Surface->IntensityAxis->labels();
    labels.removeAll(QString());
    EXPECT_GE(labels.size(), 2) << qPrintable(f.Surface->IntensityAxis->labels().join(' '));
    // Back to linear: the surface's range is its own again.
    f.LogAxisSelect->setChecked(false);
    f.LogAxisSelectClick();
    EXPECT_TRUE(f.Surface->IntensityAxis->isAutoAdjustRange());
}

TEST_F(IntensityCalTest, CurveLabelsCarryTheDecimalsOfTheirStep)
{
    TIntensitySurface::NoOpenGL = true;
    TIntensityCalForm f;
    const struct {
        double High;
        const char *Format;
    } ranges[] = {{1.0, "%.1f"}, {45, "%.0f"}, {0.05, "%.2f"}};
    for (const auto &c : ranges) {
        f.Points = {{0, 10, 0}, {0, 90, c.High}};
        f.LogAxisSelectClick();
        auto *linear = qobject_cast<QValueAxis *>(f.Chart1->axes(Qt::Vertical).value(0));
        ASSERT_NE(linear, nullptr);
        EXPECT_EQ(linear->labelFormat(), c.Format) << c.High << " " << linear->max() << " " << linear->tickCount();
    }
}

// The shipped calibration cell in testing mode: no two of its sectors
// overlap, so each channel reads its own sample (the strip its fixed 1000,
// B to D their dilution series 100, 50 and 25 nM at the signal the samples
// give), and past the cell's bottom every channel reads the baseline only.
TEST_F(IntensityCalTest, TheShippedCalibrationCellReadsItsDilutionSeries)
{
    QDomDocument doc;
    ASSERT_TRUE(Utility::LoadXMLFile(doc, Utility::XMLFolder() + "CellType10.XML"));
    CellData *cal = Rotor->GetCell(3);
    ASSERT_TRUE(cal->ReadXML(doc.documentElement()));
    ASSERT_EQ(cal->GetNumberOfChannels(), 4);
    for (int k = 0; k < 4; ++k)
        for (int j = k + 1; j < 4; ++j) {
            const ChannelData *a = cal->GetChannel(k), *b = cal->GetChannel(j);
            EXPECT_GE(std::abs(a->GetSectorOffset() - b->GetSectorOffset()),
                      (a->GetSectorWidth() + b->GetSectorWidth()) / 2 + 0.5)
                << "channels " << k << " and " << j << " overlap";
            EXPECT_EQ(a->GetBottom(), b->GetBottom()) << k << " " << j;
        }
    Rotor->GetCell(0)->CellName = "Velocity";
    Rotor->SetCellAngles();
    Rotor->HasCalibrationCell = true;
    TOptions options;
    options.Testing = true;
    TOptions *kept = Options;
    Options = &options;
    Samples samples;
    Options = kept;
    Rotor->SetSamples(&samples);
    samples.SetCalibrationSeries();
    const int count = 2000;
    cal->GetGainSettings(2)->Voltage = count;
    cal->GetGainSettings(2)->Gain = 1;
    Simulator().Setup();
    {
        TIntensityCalForm f;
        f.DetectorCntl->setChecked(true);
        f.DetectorCntlClick();
        const double scale = std::exp(count * 10.0 / 4095.0 - 10.0);
        const double expected[] = {1000, 100000 * scale, 50000 * scale, 25000 * scale};
        for (int k = 0; k < 4; ++k) {
            ASSERT_TRUE(f.Reader->SetChannel(3, k, 2, f.Positioner));
            for (double radius : {6.5, 7.15}) {
                Axis->SetPosition(Pos(radius));
                double signal = 0, noise = 0, ratio = 0;
                ASSERT_TRUE(f.Reader->GetSignalAndNoise(signal, noise, ratio));
                const double baseline = 15;
                const double want = radius < 7.1 ? expected[k] + baseline : baseline;
                EXPECT_NEAR(signal, want, 0.1 * want) << "channel " << k << " at " << radius << " cm";
            }
        }
    }
    Rotor->SetSamples(nullptr);
}
