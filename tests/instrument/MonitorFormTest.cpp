#include "InstrumentFixture.h"
#include "core/Clock.h"
#include "core/Prompt.h"
#include "core/Utility.h"
#include "instrument/MachineFlagFrm.h"
#include "instrument/Machine.h"
#include "instrument/MonitorForm.h"
#include "setup/Experiment.h"
#include "support/StagedRun.h"

#include <QApplication>
#include <QPointer>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <cmath>
#include <memory>

namespace {
// The monitor over a started drive model in testing mode, with the clock
// virtual and a current experiment.
class MonitorTest : public InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        Clock.Clock.Advance(1000 * 1000);
        M = std::make_unique<TMachine>();
        Machine = M.get();
        Exp = std::make_unique<TExperiment>();
        Experiment = Exp.get();
        SetDrive(200, "24012", "12000", 40);
        Form = std::make_unique<TMonitorForm>();
        Errors.Lines.clear();
    }
    void TearDown() override
    {
        Form.reset();
        Experiment = nullptr;
        Exp.reset();
        Machine = nullptr;
        M.reset();
        InstrumentTest::TearDown();
    }
    // Temperature in tenths, omega^2 t as the drive sends it, speed, and the
    // vacuum reading the simulated gauge gives.
    void SetDrive(int tenths, const char *w2t, const char *rpm, int vacuum)
    {
        M->Actual->SetTemperature(QString::number(tenths));
        M->Actual->SetOmega2T(QLatin1String(w2t));
        M->Actual->SetSpeed(QLatin1String(rpm));
        TVacuumSystem &vs = *M->VacuumSystem;
        vs.Gauge.VacParam1 = 1000;
        vs.Gauge.VacParam2 = 4.5;
        vs.Gauge.VacParam3 = 1;
        vs.Gauge.VacParam4 = 99.5 - vacuum;
        vs.SimulatedInput = 0;
    }
    void StartDrive()
    {
        M->bMachineStarted = true;
        M->StartTime = Utility::GetSeconds();
    }
    void Minutes(int n) { Clock.Clock.Advance(uint64_t(n) * 60 * 1000); }
    QList<QPointF> Points(int chart) const { return Form->Charts[chart].Data->points(); }
    QStringList Labels(int chart) const
    {
        QStringList labels;
        for (const TMarkerSeries::TMarker &m : Form->Charts[chart].Marker->Markers())
            labels << m.Label;
        return labels;
    }

    TVirtualClockScope Clock;
    std::unique_ptr<TMachine> M;
    std::unique_ptr<TExperiment> Exp;
    TStagedRun Run;
    std::unique_ptr<TMonitorForm> Form;
};

TEST_F(MonitorTest, NothingWhileTheDriveIsNotStarted)
{
    for (int i = 0; i < 3; ++i)
        Form->AddMonitorPoint();
    EXPECT_EQ(Form->PointCount, 0);
    for (int c = 0; c < TMonitorForm::ChartCount; ++c)
        EXPECT_TRUE(Points(c).isEmpty());
}

TEST_F(MonitorTest, FourPointsAtOnceThenOneAMinuteFromTheDriveValues)
{
    StartDrive();
    Clock.Clock.Advance(5000);
    for (int i = 0; i < 5; ++i)
        Form->AddMonitorPoint();
    EXPECT_EQ(Form->PointCount, 4);
    ASSERT_EQ(Points(TMonitorForm::Temp).size(), 4);
    EXPECT_EQ(Points(TMonitorForm::Temp)[0], QPointF(5, 20.0));
    EXPECT_EQ(Points(TMonitorForm::Vac)[0], QPointF(5, 40));
    EXPECT_EQ(Points(TMonitorForm::Rpm)[0], QPointF(5, 12000));
    ASSERT_EQ(Points(TMonitorForm::S).size(), 4);
    EXPECT_NEAR(Points(TMonitorForm::S)[0].y(), TMonitorForm::K / 2.40e12, 1e-9);
    EXPECT_NEAR(TMonitorForm::K, 2.405e12, 1e9);

    Clock.Clock.Advance(59 * 1000);
    Form->AddMonitorPoint();
    EXPECT_EQ(Points(TMonitorForm::Rpm).size(), 4);
    Clock.Clock.Advance(1000);
    SetDrive(215, "24012", "30000", 40);
    Form->AddMonitorPoint();
    ASSERT_EQ(Points(TMonitorForm::Rpm).size(), 5);
    EXPECT_EQ(Points(TMonitorForm::Rpm).last(), QPointF(65, 30000));
    EXPECT_EQ(Points(TMonitorForm::Temp).last(), QPointF(65, 21.5));
    EXPECT_EQ(Form->CurrentX, 65);
}

TEST_F(MonitorTest, NoLimitingSWithoutOmega2T)
{
    StartDrive();
    for (const char *w2t : {"XXXXX", "0"}) {
        SetDrive(200, w2t, "12000", 40);
        Minutes(1);
        Form->AddMonitorPoint();
    }
    EXPECT_TRUE(Points(TMonitorForm::S).isEmpty());
    EXPECT_EQ(Points(TMonitorForm::Temp).size(), 2);
    EXPECT_EQ(Points(TMonitorForm::Vac).size(), 2);
    EXPECT_EQ(Points(TMonitorForm::Rpm).size(), 2);
}

TEST_F(MonitorTest, LongRunsAreThinnedAndKeepTheirNewestPoints)
{
    StartDrive();
    for (int i = 0; i < TMonitorForm::MaxPoints; ++i) {
        Minutes(1);
        Form->AddMonitorPoint();
    }
    EXPECT_EQ(Points(TMonitorForm::Temp).size(), 1443);
    Minutes(1);
    Form->AddMonitorPoint(); // the 1444th
    EXPECT_EQ(Form->PointCount, 4);
    for (int c = 0; c < TMonitorForm::ChartCount; ++c) {
        const QList<QPointF> p = Points(c);
        ASSERT_EQ(p.size(), 146) << c;
        EXPECT_EQ(p[1].x(), 11 * 60); // index 10 of the first point at 60 s
        EXPECT_EQ(p[144].x(), 1441 * 60);
        EXPECT_EQ(p[145].x(), 1444 * 60);
    }

    // The second thinning runs over the whole series: the stretch since the
    // first thinning is still there, at a tenth of its density.
    for (int i = 0; i < 1440; ++i) {
        Minutes(1);
        Form->AddMonitorPoint();
    }
    EXPECT_EQ(Form->PointCount, 4);
    const QList<QPointF> p = Points(TMonitorForm::Rpm);
    EXPECT_EQ(p.size(), 159 + 1);
    EXPECT_GT(p[p.size() - 2].x(), (2884 - 10) * 60);
    EXPECT_EQ(p.last().x(), 2884 * 60);
}

TEST_F(MonitorTest, MarkersFollowTheRunOnEveryChart)
{
    StartDrive();
    Form->AddMonitorPoint();
    Run.State.ExperimentStarted = true;
    Minutes(1);
    Form->AddMonitorPoint();
    for (int c = 0; c < TMonitorForm::ChartCount; ++c) {
        const TMonitorChart &chart = Form->Charts[c];
        ASSERT_EQ(chart.Marker->Markers().size(), 1) << c;
        EXPECT_EQ(chart.Marker->Markers()[0].X, 60);
    }

    Run.State.ExperimentPaused = true;
    for (int i = 0; i < 3; ++i) { // a long pause marks once
        Minutes(1);
        Form->AddMonitorPoint();
    }
    Run.State.ExperimentPaused = false; // resumed
    Minutes(1);
    Form->AddMonitorPoint();
    Run.State.ExperimentStarted = false;
    Run.State.ExperimentDone = true;
    for (int i = 0; i < 2; ++i) {
        Minutes(1);
        Form->AddMonitorPoint();
    }
    Run.State.ExperimentStarted = true;
    Run.State.ExperimentDone = false;
    Minutes(1);
    Form->AddMonitorPoint();
    const QStringList expected = {"Start", "Pause", "Start", "Done", "Start"};
    for (int c = 0; c < TMonitorForm::ChartCount; ++c)
        EXPECT_EQ(Labels(c), expected) << c;
    EXPECT_TRUE(Form->StartMarked);
    EXPECT_FALSE(Form->PauseMarked);
    EXPECT_FALSE(Form->DoneMarked);
}

TEST_F(MonitorTest, AxesAroundTheDataWithTheTimeAxisHidden)
{
    StartDrive();
    for (int t : {200, 250}) {
        SetDrive(t, "24012", "12000", 40);
        Minutes(1);
        Form->AddMonitorPoint();
    }
    const TMonitorChart &c = Form->Charts[TMonitorForm::Temp];
    EXPECT_FALSE(c.AxisX->isVisible());
    EXPECT_TRUE(c.AxisY->isVisible());
    EXPECT_EQ(c.Chart->title(), "Temperature (C)");
    EXPECT_EQ(c.AxisX->min(), 60);
    EXPECT_EQ(c.AxisX->max(), 120);
    EXPECT_LE(c.AxisY->min(), 20.0);
    EXPECT_GE(c.AxisY->max(), 25.0);
    EXPECT_LT(c.AxisY->max() - c.AxisY->min(), 10);
    // A flat line still has a vertical extent.
    const TMonitorChart &rpm = Form->Charts[TMonitorForm::Rpm];
    EXPECT_LT(rpm.AxisY->min(), 12000);
    EXPECT_GT(rpm.AxisY->max(), 12000);
    EXPECT_EQ(Form->SChart->chart()->title(), "Limiting s");
    EXPECT_EQ(Form->VacChart->chart()->title(), "Pressure (microns)");
    EXPECT_EQ(Form->RpmChart->chart()->title(), "Rpm");
}

// The strip as the main window docks it: the value axes' labels are never
// cut to "..." as the speed rises past a thousand and the limiting s falls
// from its huge first values.
TEST_F(MonitorTest, AxisLabelsFitTheirNumbersAtTheStripsSize)
{
    Form->resize(1268, 170);
    Form->show();
    StartDrive();
    const char *speeds[] = {"0", "500", "1200", "3000", "12000", "30000", "50000", "60000"};
    const char *w2t[] = {"10000", "10000", "20000", "50000", "70000", "90000", "24012", "24015"};
    for (int i = 0; i < 8; ++i) {
        SetDrive(200 + i, w2t[i], speeds[i], 40 - 5 * i);
        Minutes(1);
        Form->AddMonitorPoint();
        for (int k = 0; k < 4; ++k)
            QApplication::processEvents();
        for (int c = 0; c < TMonitorForm::ChartCount; ++c) {
            const QValueAxis *axis = Form->Charts[c].AxisY;
            EXPECT_FALSE(axis->labelsTruncated()) << c << " at " << speeds[i] << ": " << axis->min() << ".."
                                                  << axis->max() << " ticks " << axis->tickCount();
            EXPECT_GE(axis->tickCount(), 2);
        }
    }
    // Whole numbers on the speed's axis, the short exponent form for the limiting s.
    EXPECT_EQ(Form->Charts[TMonitorForm::Rpm].AxisY->labelFormat(), "%.0f");
    EXPECT_EQ(Form->Charts[TMonitorForm::S].AxisY->labelFormat(), "%.3g");
    EXPECT_LE(Form->Charts[TMonitorForm::Rpm].AxisY->min(), 0);
    EXPECT_GE(Form->Charts[TMonitorForm::Rpm].AxisY->max(), 60000);
}

// "Start" marked at rest, then pause and done a minute apart in a long run at
// speed: every bar spans the plot however far the axis has grown since it was
// made, and the labels stand inside the plot, stacked rather than drawn over
// one another or pushed up into the chart's title.
TEST_F(MonitorTest, EventMarkersSpanThePlotAndTheirLabelsStayInside)
{
    Form->resize(1268, 170);
    Form->show();
    StartDrive();
    SetDrive(200, "0", "0", 1000);
    Minutes(1);
    Form->AddMonitorPoint();
    Run.State.ExperimentStarted = true;
    Minutes(1);
    Form->AddMonitorPoint();
    for (int i = 0; i < 60; ++i) {
        SetDrive(200 + i % 5, "24012", i < 5 ? "3000" : "60000", std::max(0, 900 - 100 * i));
        Minutes(1);
        Form->AddMonitorPoint();
    }
    Run.State.ExperimentPaused = true;
    Minutes(1);
    Form->AddMonitorPoint();
    Run.State.ExperimentDone = true;
    Minutes(1);
    Form->AddMonitorPoint();
    for (int k = 0; k < 4; ++k)
        QApplication::processEvents();
    for (int c = 0; c < TMonitorForm::ChartCount; ++c) {
        SCOPED_TRACE(c);
        ASSERT_EQ(Labels(c), QStringList({"Start", "Pause", "Done"}));
        const TMonitorChart &chart = Form->Charts[c];
        const QRectF plot = chart.Chart->plotArea();
        const QList<QRectF> bars = chart.Marker->BarRects();
        const QList<QRectF> rects = chart.Marker->LabelRects();
        ASSERT_EQ(bars.size(), 3);
        ASSERT_EQ(rects.size(), 3);
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(bars[a].top(), plot.top(), 0.5) << a;
            EXPECT_NEAR(bars[a].bottom(), plot.bottom(), 0.5) << a;
            EXPECT_FALSE(rects[a].isNull()) << a;
            EXPECT_TRUE(plot.contains(rects[a])) << a << ": " << rects[a].top() << " in " << plot.top();
            for (int b = a + 1; b < 3; ++b)
                EXPECT_FALSE(rects[a].intersects(rects[b])) << a << " and " << b;
        }
    }
}

// Pressure, speed and the limiting s cannot be negative: their axes start at
// 0 from a reading of 0, however the range is padded and rounded (the
// report's picture fits its axes by the same rule). A temperature may go
// below 0.
TEST_F(MonitorTest, QuantitiesThatCannotBeNegativeStartAtZero)
{
    StartDrive();
    const struct {
        const char *Rpm;
        int Vacuum;
    } readings[] = {{"0", 0}, {"0", 1000}, {"2500", 900}, {"12000", 300}, {"60000", 0}, {"60000", 0}};
    for (const auto &r : readings) {
        SetDrive(0, "24012", r.Rpm, r.Vacuum);
        Minutes(1);
        Form->AddMonitorPoint();
        for (int c : {TMonitorForm::Vac, TMonitorForm::Rpm}) {
            EXPECT_EQ(Form->Charts[c].AxisY->min(), 0) << c << " at " << r.Rpm << " rpm, " << r.Vacuum << " microns";
            EXPECT_GT(Form->Charts[c].AxisY->max(), 0) << c;
        }
    }
    EXPECT_GE(Form->Charts[TMonitorForm::S].AxisY->min(), 0);
    // The limiting s falls from a huge first value toward 0.
    Form->Charts[TMonitorForm::S].Data->clear();
    for (const char *w2t : {"10000", "50000", "90000", "24012"}) {
        SetDrive(0, w2t, "60000", 0);
        Minutes(1);
        Form->AddMonitorPoint();
        EXPECT_GE(Form->Charts[TMonitorForm::S].AxisY->min(), 0) << w2t;
    }
    EXPECT_LT(Form->Charts[TMonitorForm::Temp].AxisY->min(), 0);
    EXPECT_GT(Form->Charts[TMonitorForm::Temp].AxisY->max(), 0);
}

// The drive started again counts its time from zero: the new run's points are
// a line of their own, not joined to the last run's by a line back in time.
TEST_F(MonitorTest, ANewStartOfTheDriveBeginsALineOfItsOwn)
{
    StartDrive();
    for (int i = 0; i < 5; ++i) {
        Minutes(1);
        Form->AddMonitorPoint();
    }
    Minutes(10);
    StartDrive();
    SetDrive(200, "24012", "3000", 40);
    for (int i = 0; i < 2; ++i) {
        Minutes(1);
        Form->AddMonitorPoint();
    }
    for (int c = 0; c < TMonitorForm::ChartCount; ++c) {
        const TMonitorChart &chart = Form->Charts[c];
        // One chart series whatever the starts: the earlier stretch is drawn by the chart's own item.
        EXPECT_EQ(chart.Chart->series(), QList<QAbstractSeries *>{chart.Data}) << c;
        ASSERT_EQ(chart.Earlier->Stretches().size(), 1) << c;
        EXPECT_EQ(chart.Earlier->Stretches()[0].size(), 5) << c;
        EXPECT_EQ(chart.Data->points(), QList<QPointF>({QPointF(60, chart.Data->at(0).y()), QPointF(120, chart.Data->at(1).y())}));
    }
    // Both runs are drawn, in the line's colour: the first at 12000 rpm at the
    // plot's top, the second at 3000 at its foot; the picture draws both too.
    Form->resize(800, 160);
    Form->show();
    QApplication::processEvents();
    const TMonitorChart &rpm = Form->Charts[TMonitorForm::Rpm];
    const QRectF plot = rpm.Chart->plotArea();
    for (const QImage &picture : {rpm.View->grab().toImage(), Form->RenderChart(TMonitorForm::Rpm, rpm.View->size())}) {
        const auto inked = [&](double fromY, double toY) {
            int n = 0;
            for (int y = int(fromY); y < int(toY); ++y)
                for (int x = int(plot.left()) + 2; x < int(plot.right()) - 2; ++x) {
                    const QColor p = picture.pixelColor(x, y);
                    n += std::abs(p.red() - rpm.Data->color().red()) + std::abs(p.green() - rpm.Data->color().green())
                             + std::abs(p.blue() - rpm.Data->color().blue())
                         < 60;
                }
            return n;
        };
        EXPECT_GT(inked(plot.top(), plot.center().y()), 20);
        EXPECT_GT(inked(plot.center().y(), plot.bottom()), 20);
    }
    // Both runs go out when the chart is exported, oldest first.
    QTemporaryDir dir;
    TScriptedPromptScope prompt;
    prompt.Prompt.FileAnswers << dir.filePath("rpm.txt");
    Form->CurrentChart = TMonitorForm::Rpm;
    Form->Exportdata1Click();
    QFile file(dir.filePath("rpm.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts).mid(5),
              QStringList({"300\t12000", "60\t3000", "120\t3000"}));
}

TEST_F(MonitorTest, VisibleChartsShareTheWidth)
{
    Form->resize(606, 150);
    Form->FormResize();
    EXPECT_EQ(Form->TempChart->width(), 150);
    EXPECT_EQ(Form->Panel1->width(), 3);
    EXPECT_EQ(Form->VacChart->x(), 153);
    Form->ShowHideItems[TMonitorForm::Vac]->trigger();
    Form->ShowHideItems[TMonitorForm::S]->trigger();
    EXPECT_FALSE(Form->ShowHideItems[TMonitorForm::Vac]->isChecked());
    EXPECT_EQ(Form->TempChart->width(), 300);
    EXPECT_EQ(Form->RpmChart->width(), 300);
    EXPECT_EQ(Form->RpmChart->x(), 303);
    EXPECT_TRUE(Form->VacChart->isHidden());
    Form->resize(607, 150); // odd room: the spacer takes half of what is left
    EXPECT_EQ(Form->TempChart->width(), 300);
    EXPECT_EQ(Form->Panel1->width(), 3);
}

TEST(MonitorFormat, ValuesAsHashPattern)
{
    const struct {
        double value;
        const char *text;
    } cases[] = {{20.54, "20.5"}, {20.0, "20"}, {0.5, ".5"}, {0.0, ""}, {-3.26, "-3.3"}, {12345.67, "12345.7"},
                 {0.04, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(TMonitorForm::FormatValue(c.value), c.text) << c.value;
}

TEST_F(MonitorTest, MouseOverAChartShowsTimeAndValue)
{
    StartDrive();
    for (int t : {200, 300}) {
        SetDrive(t, "24012", "12000", 40);
        Clock.Clock.Advance(3600 * 1000);
        Form->AddMonitorPoint();
    }
    Form->resize(800, 200);
    Form->show();
    QApplication::processEvents();
    QChartView *view = Form->RpmChart;
    const QRectF area = view->chart()->plotArea();
    const QPoint at = view->mapFromScene(view->chart()->mapToScene(area.center()));
    QMouseEvent move(QEvent::MouseMove, QPointF(at), view->viewport()->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    EXPECT_EQ(Form->CurrentChart, TMonitorForm::Rpm);
    EXPECT_TRUE(Form->PosTxt->isVisible());
    // Half-way between 1 h and 2 h, at the flat line's value.
    const QStringList parts = Form->PosTxt->text().split(' ');
    ASSERT_EQ(parts.size(), 2) << qPrintable(Form->PosTxt->text());
    EXPECT_TRUE(parts[0].startsWith("01:")) << qPrintable(parts[0]);
    EXPECT_NEAR(parts[1].toDouble(), 12000, 30) << qPrintable(parts[1]);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view->viewport(), &leave);
    EXPECT_FALSE(Form->PosTxt->isVisible());
}

TEST_F(MonitorTest, RendersAllChartsIntoOnePicture)
{
    StartDrive();
    Run.State.ExperimentStarted = true;
    for (int i = 0; i < 6; ++i) {
        SetDrive(200 + i * 5, "24012", "12000", 40 - i);
        Minutes(1);
        Form->AddMonitorPoint();
    }
    Form->ShowHideItems[TMonitorForm::S]->trigger(); // a hidden chart still draws
    const QSize size(500, 300);
    EXPECT_EQ(TMonitorForm::ChartRect(TMonitorForm::Temp, size), QRect(QPoint(0, 0), QPoint(250, 149)));
    EXPECT_EQ(TMonitorForm::ChartRect(TMonitorForm::Vac, size), QRect(QPoint(251, 0), QPoint(499, 149)));
    EXPECT_EQ(TMonitorForm::ChartRect(TMonitorForm::Rpm, size), QRect(QPoint(0, 150), QPoint(250, 299)));
    EXPECT_EQ(TMonitorForm::ChartRect(TMonitorForm::S, size), QRect(QPoint(251, 150), QPoint(499, 299)));

    const QImage image = Form->RenderCharts(size);
    ASSERT_EQ(image.size(), size);
    for (int c = 0; c < TMonitorForm::ChartCount; ++c) {
        const QRect r = TMonitorForm::ChartRect(c, size);
        int dark = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        EXPECT_GT(dark, 50) << c;
    }
    EXPECT_EQ(Form->RenderCharts(QSize(1000, 600)).size(), QSize(1000, 600));
    Form->Copyalltoclipboard1Click();
    EXPECT_EQ(QApplication::clipboard()->image().size(), size);
    EXPECT_TRUE(Errors.Lines.isEmpty());
}

// The report's picture is lower than the strip on screen: its value labels
// are whole numbers there too, not "..." (counted as the pixel columns left
// of the plot that hold ink: three dots take a few, "0.25" many more).
TEST_F(MonitorTest, APicturesAxisLabelsAreNotCutWhereTheStripsTicksWouldNotFit)
{
    TMonitorChart &live = Form->Charts[TMonitorForm::Temp];
    live.AxisY->setRange(0, 1);
    live.AxisY->setTickCount(6);
    live.AxisY->setLabelFormat(QStringLiteral("%.1f"));
    const QImage picture = Form->RenderChart(TMonitorForm::Temp, QSize(250, 150));
    int inked = 0;
    for (int x = 0; x < 60; ++x) {
        bool ink = false;
        for (int y = 25; y < picture.height() && !ink; ++y)
            ink = qGray(picture.pixel(x, y)) < 128;
        inked += ink;
    }
    EXPECT_GE(inked, 12);
}

TEST_F(MonitorTest, ExportWritesTheCurrentChartsPoints)
{
    StartDrive();
    Form->AddMonitorPoint();
    Minutes(1);
    SetDrive(200, "24012", "15000", 40);
    Form->AddMonitorPoint();
    QTemporaryDir dir;
    TScriptedPromptScope prompt;
    prompt.Prompt.FileAnswers << dir.filePath("rpm.txt");
    Form->CurrentChart = TMonitorForm::Rpm;
    Form->Exportdata1Click();
    QFile file(dir.filePath("rpm.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), "X\tRpm\n0\t12000\n60\t15000\n");

    // Printing opens its preview through the prompt, which answers at once.
    Form->Printchart1Click();
    EXPECT_EQ(prompt.Prompt.Executed, QStringList{"PrintPreview"});
}

TEST_F(MonitorTest, GraphToolsHoldTheValueAxisUntilZoomIsUndone)
{
    StartDrive();
    Form->AddMonitorPoint();
    TScriptedPromptScope prompt;
    prompt.Prompt.OnExec = [](QDialog *dialog) {
        dialog->findChild<QLineEdit *>("TitleEd")->setText("Drive speed");
        dialog->findChild<QCheckBox *>("AutomaticCB")->setChecked(false);
        dialog->findChild<QLineEdit *>("MinimumEd")->setText("0");
        dialog->findChild<QLineEdit *>("MaximumEd")->setText("60000");
        return int(QDialog::Accepted);
    };
    Form->CurrentChart = TMonitorForm::Rpm;
    Form->Graphtools1Click();
    EXPECT_EQ(prompt.Prompt.Executed, QStringList{"GraphTools"});
    const TMonitorChart &c = Form->Charts[TMonitorForm::Rpm];
    EXPECT_EQ(c.Chart->title(), "Drive speed");
    SetDrive(200, "24012", "20000", 40);
    Minutes(1);
    Form->AddMonitorPoint();
    EXPECT_EQ(c.AxisY->min(), 0);
    EXPECT_EQ(c.AxisY->max(), 60000);
    Form->Undozoom1Click();
    // Around the points (12000 and 20000) again, on a step of its own.
    EXPECT_GE(c.AxisY->min(), 9000);
    EXPECT_LT(c.AxisY->min(), 12000);
    EXPECT_GT(c.AxisY->max(), 20000);
    EXPECT_LE(c.AxisY->max(), 22000);
}

// The flag window with a drive model of its own.
class MachineFlagTest : public InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        M = std::make_unique<TMachine>();
        Machine = M.get();
    }
    void TearDown() override
    {
        Machine = nullptr;
        M.reset();
        InstrumentTest::TearDown();
    }
    TVirtualClockScope Clock;
    std::unique_ptr<TMachine> M;
};

TEST_F(MachineFlagTest, BoxesFollowTheFlagsEveryHalfSecond)
{
    auto *form = new TMachineFlagFrm;
    QPointer<TMachineFlagFrm> alive = form;
    EXPECT_EQ(form->windowTitle(), "Machine flags");
    EXPECT_EQ(form->Timer1->interval(), 500);
    EXPECT_TRUE(form->Timer1->isActive());
    // Testing mode counts as connected; nothing else is set yet.
    for (int i = 0; i < TMachineFlagFrm::FlagCount; ++i)
        EXPECT_EQ(form->Boxes[i]->isChecked(), TMachineFlagFrm::FlagNames[i] == "bCommunicationsOK") << i;

    M->bStopping = true;
    M->bRotorSpinning = true;
    M->TemperatureSystem->bTemperatureOK = true;
    M->VacuumSystem->bWaitVacuum = true;
    M->VacuumSystem->bLogVac50 = true;
    form->Timer1Timer();
    const QStringList on = {"bStopping", "bRotorSpinning", "bTemperatureOK", "bCommunicationsOK", "bWaitVacuum",
                            "bLogVac50"};
    for (int i = 0; i < TMachineFlagFrm::FlagCount; ++i) {
        EXPECT_EQ(form->Boxes[i]->text(), TMachineFlagFrm::FlagNames[i]);
        EXPECT_EQ(form->Boxes[i]->isChecked(), on.contains(form->Boxes[i]->objectName())) << i;
    }

    form->show();
    form->OKBtn->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());

    // Escape closes it the same way.
    alive = new TMachineFlagFrm;
    alive->show();
    alive->reject();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}
}
