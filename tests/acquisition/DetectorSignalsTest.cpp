// The detector signals window: the thinned curves of a block, the dragged
// discriminator bars, the question at close and the menu item that opens it.
#include "acquisition/Detectortest.h"
#include "core/Clock.h"
#include "core/Prompt.h"
#include "instrument/Adboard.h"
#include "instrument/InstrumentFixture.h"
#include "instrument/Rotortiming.h"
#include "run/MenuWindows.h"
#include "run/Openingform.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <memory>

TEST(DetectorSignalsThinning, StrideFollowsTheIndexRange)
{
    const struct {
        int first, last;
        size_t points;
        int firstKept, step;
    } cases[] = {
        {0, 3000, 3000, 0, 1},          // fewer than 3600 indices: every one
        {1000, 2000, 1000, 1000, 1},    // a zoomed range below 3600: every sample of it
        {0, 7200, 3600, 1, 2},          // stride 2 keeps the second of each pair
        {0, 100000, 3703, 26, 27},      // a long block stays near 3600 points
        {50, 50, 0, 0, 0},              // an empty range
    };
    for (const auto &c : cases) {
        const std::vector<int> kept = TDetTest::ThinnedIndices(c.first, c.last);
        ASSERT_EQ(kept.size(), c.points) << c.first << ".." << c.last;
        if (kept.empty())
            continue;
        EXPECT_EQ(kept.front(), c.firstKept);
        if (kept.size() > 1) {
            EXPECT_EQ(kept[1] - kept[0], c.step);
        }
        EXPECT_LT(kept.back(), c.last);
    }
}

class DetectorSignalsTest : public InstrumentTest
{
protected:
    static constexpr int N = 100000;

    void SetUp() override
    {
        InstrumentTest::SetUp();
        Prompt.DefaultAnswer = QMessageBox::No;
        Board = std::make_unique<TADBoard>();
        ADBoard = Board.get();
        Timing = std::make_unique<RotorTiming>();
        TheRotorTiming = Timing.get();
        for (int c = 0; c < 4; ++c) {
            uint16_t *s = Board->GetChannelBuffer(c);
            for (int i = 0; i < N; ++i)
                s[i] = static_cast<uint16_t>(100 * c + i % 1000);
        }
        Board->SetSamplesPerChannel(N);
        Timing->SamplesPerChannel = N;
        Timing->Rpm = 3000;
        Options->RTPChan = 0;
        Options->RtpDiscriminator = 1000;
        Options->XformDiscriminator = 1500;
        ASSERT_TRUE(Options->Save());
        Form = std::make_unique<TDetTest>();
        Form->FormShow(); // no simulator: nothing is acquired, the buffers are the block above
        Form->PlotSignals();
    }
    void TearDown() override
    {
        Form.reset();
        TheRotorTiming = nullptr;
        Timing.reset();
        ADBoard = nullptr;
        Board.reset();
        InstrumentTest::TearDown();
    }
    // The bars stand on the baseline that the transform's search sets from the timing channel.
    QLineSeries *Curve(int s) { return Form->Series[s]; }
    void Mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent e(type, at, Form->ChartView->viewport()->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(Form->ChartView->viewport(), &e);
    }
    // Drags the bar of a level to a new chart value, by the mouse.
    void Drag(double fromValue, double toValue)
    {
        const QPointF from = Form->ViewPoint(QPointF(N / 2.0, fromValue));
        const QPointF to = Form->ViewPoint(QPointF(N / 2.0, toValue));
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    void ShowForm()
    {
        Form->show();
        QApplication::processEvents();
        Form->PlotSignals();
    }

    TVirtualClockScope Clock;
    TScriptedPromptScope Scripted;
    TScriptedPrompt &Prompt = Scripted.Prompt;
    std::unique_ptr<TADBoard> Board;
    std::unique_ptr<RotorTiming> Timing;
    std::unique_ptr<TDetTest> Form;
};

TEST_F(DetectorSignalsTest, DrawsTheCheckedChannelsThinnedAndTheZoomedRangeInFull)
{
    // Only channel 3 and the transform at first.
    EXPECT_EQ(Curve(3)->count(), 3703);
    EXPECT_EQ(Curve(3)->at(0), QPointF(26, 300 + 26));
    EXPECT_EQ(Curve(0)->count(), 0);
    EXPECT_EQ(Curve(4)->count(), 3703);
    EXPECT_FALSE(Curve(5)->isVisible()); // the timing channel 0 is not checked
    EXPECT_TRUE(Curve(6)->isVisible());
    EXPECT_EQ(Curve(6)->at(0).y(), Timing->Baseline + 1500);
    EXPECT_EQ(Curve(6)->at(1).x(), N - 1);
    EXPECT_EQ(Form->RpmTxt->text(), "Rpm: ");
    EXPECT_EQ(Form->Signal->text(), "Rotor pulse: 1000");
    EXPECT_EQ(Form->Transform->text(), "Transform: 1500");

    Form->ChCB[0]->click();
    EXPECT_EQ(Curve(0)->count(), 3703);
    EXPECT_TRUE(Curve(5)->isVisible());
    EXPECT_EQ(Curve(5)->at(0).y(), Timing->Baseline + 1000);
    EXPECT_EQ(Form->RpmTxt->text(), "Rpm: 3000");
    Form->XfCB->click();
    EXPECT_FALSE(Curve(4)->isVisible());
    EXPECT_FALSE(Curve(6)->isVisible());

    // Zoomed into 1000 indices: every sample of them.
    Form->BottomAxis->setRange(1000, 2000);
    Form->ChartZoom();
    ASSERT_EQ(Curve(3)->count(), 1000);
    EXPECT_EQ(Curve(3)->at(0).x(), 1000);
    EXPECT_EQ(Curve(3)->at(999), QPointF(1999, 300 + 999));

    // A maximum beyond the block is cut to the block.
    Form->BottomAxis->setRange(N - 5000, N + 50000);
    Form->ChartZoom();
    ASSERT_EQ(Curve(3)->count(), 5000);
    EXPECT_EQ(Curve(3)->at(4999).x(), N - 1);

    // Unzoom draws the whole block again; Clear empties the curves but not the bars.
    Form->SpeedButton2->click();
    EXPECT_EQ(Curve(3)->count(), 3703);
    Form->SpeedButton1->click();
    EXPECT_EQ(Curve(3)->count(), 0);
    EXPECT_EQ(Curve(0)->count(), 0);
    EXPECT_EQ(Curve(5)->count(), 2);
}

TEST_F(DetectorSignalsTest, NoSpeedLeavesTheChartAndRefreshesTheStatus)
{
    Form->StatusBar->clearMessage();
    Board->SetRate(175000);
    const int before = Curve(3)->count();
    Form->SpeedButton20->click(); // testing mode without a simulator gives no valid speed
    EXPECT_EQ(Curve(3)->count(), before);
    EXPECT_TRUE(Form->StatusBar->currentMessage().startsWith("In test mode:"));
    // The rate in a unit that fits it, not "0 MHz".
    EXPECT_TRUE(Form->StatusBar->currentMessage().contains("samples at 175 kHz using")) << qPrintable(Form->StatusBar->currentMessage());
}

TEST_F(DetectorSignalsTest, DraggingABarSetsItsLevel)
{
    Form->ChCB[0]->setChecked(true);
    ShowForm();
    ASSERT_TRUE(Curve(5)->isVisible());

    Drag(Timing->Baseline + 1000, Timing->Baseline + 1300);
    EXPECT_TRUE(Form->bDiscriminatorChanged);
    EXPECT_NEAR(Options->RtpDiscriminator, 1300, 15);
    EXPECT_EQ(Form->Signal->text(), "Rotor pulse: " + QString::number(Options->RtpDiscriminator));
    EXPECT_NEAR(Curve(5)->at(0).y(), Timing->Baseline + 1300, 15);
    EXPECT_EQ(Form->HeldSeries, nullptr);
    EXPECT_EQ(Options->XformDiscriminator, 1500);

    Drag(Timing->Baseline + 1500, Timing->Baseline + 1100);
    EXPECT_NEAR(Options->XformDiscriminator, 1100, 15);

    // A press away from both bars holds nothing, so a move changes no level.
    const int rtp = Options->RtpDiscriminator, xform = Options->XformDiscriminator;
    Drag(500, 700);
    EXPECT_EQ(Options->RtpDiscriminator, rtp);
    EXPECT_EQ(Options->XformDiscriminator, xform);
}

TEST_F(DetectorSignalsTest, CloseAsksAndYesStoresNoRestores)
{
    for (const auto answer : {QMessageBox::Yes, QMessageBox::No}) {
        Form = std::make_unique<TDetTest>();
        Form->FormShow();
        Form->ChCB[0]->setChecked(true);
        ShowForm();
        Drag(Timing->Baseline + 1000, Timing->Baseline + 1300);
        Drag(Timing->Baseline + 1500, Timing->Baseline + 1200);
        Drag(Timing->Baseline + 1200, Timing->Baseline + 1250); // several drags: No still goes back to the levels at opening
        const int rtp = Options->RtpDiscriminator, xform = Options->XformDiscriminator;
        ASSERT_NE(rtp, 1000);
        ASSERT_NE(xform, 1500);
        Prompt.Messages.clear();
        Prompt.Answers = {answer};
        Form->BitBtn1->click();
        ASSERT_EQ(Prompt.Messages.size(), 1);
        EXPECT_EQ(Prompt.Messages[0].text, "Discriminators values changed. Save these to the database?");

        TOptions stored;
        if (answer == QMessageBox::Yes) {
            EXPECT_EQ(Options->RtpDiscriminator, rtp);
            EXPECT_EQ(stored.RtpDiscriminator, rtp);
            EXPECT_EQ(stored.XformDiscriminator, xform);
            // Back to the first levels for the No round.
            Options->RtpDiscriminator = 1000;
            Options->XformDiscriminator = 1500;
            ASSERT_TRUE(Options->Save());
        } else {
            EXPECT_EQ(Options->RtpDiscriminator, 1000);
            EXPECT_EQ(Options->XformDiscriminator, 1500);
            EXPECT_EQ(stored.RtpDiscriminator, 1000);
            EXPECT_EQ(stored.XformDiscriminator, 1500);
        }
    }
}

TEST_F(DetectorSignalsTest, CloseWithoutADragAsksNothingAndStopsTheTimer)
{
    Form->BitBtn2->click();
    EXPECT_TRUE(Form->Timer1->isActive());
    Form->BitBtn3->click();
    EXPECT_FALSE(Form->Timer1->isActive());
    Form->BitBtn2->click();
    Form->reject(); // the system menu's close
    EXPECT_FALSE(Form->Timer1->isActive());
    EXPECT_TRUE(Prompt.Messages.isEmpty());
}

TEST_F(DetectorSignalsTest, MenuItemOpensTheWindowAndRestoresTheBoard)
{
    RegisterAllMenuWindows();
    const TMenuOpen open = FindMenuWindow("Detectors1");
    ASSERT_TRUE(open);
    Board->SetRate(250000);
    Board->SetPeriod(0.25);
    Board->SetRange(1);
    bool seen = false;
    Prompt.OnExec = [&](QDialog *d) {
        seen = qobject_cast<TDetTest *>(d) != nullptr;
        Board->SetRate(1000000);
        Board->SetPeriod(0.05);
        Board->SetRange(4);
        return int(QDialog::Accepted);
    };
    EXPECT_EQ(open(nullptr), nullptr);
    EXPECT_TRUE(seen);
    EXPECT_EQ(Board->GetRate(), 250000);
    EXPECT_EQ(Board->GetPeriod(), 0.25);
    EXPECT_EQ(Board->GetRange(), 1);
}

TEST(DetectorSignalsMenu, MainWindowItemRunsTheWindow)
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
        QAction *action = form.findChild<QAction *>("Detectors1");
        ASSERT_NE(action, nullptr);
        form.Menus->Service1Click();
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        EXPECT_TRUE(prompt.Prompt.Executed.contains("DetTest"));
    }
    XLMTables = nullptr;
}
