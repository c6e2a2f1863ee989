#include "OpticsFixture.h"

#include "acquisition/Cellgraphs.h"
#include "acquisition/ScanFileSource.h"
#include "core/Prompt.h"
#include "core/Utility.h"
#include "setup/Celldata.h"
#include "setup/Channeldata.h"
#include "setup/Rotordata.h"
#include "support/ParamNames.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>

namespace {

struct TPickCase {
    int Files, N, Nth;
    bool Equally;
    QList<int> Drawn; // the first N picks
};

class DataGraphPicks : public ::testing::TestWithParam<TPickCase>
{
};

TEST_P(DataGraphPicks, TheFilesDrawnForTheSelection)
{
    const TPickCase c = GetParam();
    const QList<int> picks = TDataGraphs::Picks(c.Files, c.N, c.Nth, c.Equally);
    EXPECT_EQ(picks.mid(0, c.N), c.Drawn);
}

QList<int> Range(int from, int to, int step = 1)
{
    QList<int> r;
    for (int i = from; i <= to; i += step)
        r << i;
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DataGraphPicks,
    ::testing::Values(TPickCase{100, 10, 1, false, Range(90, 99)}, TPickCase{100, 10, 3, false, Range(70, 97, 3)},
                      TPickCase{5, 10, 1, false, Range(0, 4)},
                      // One pick of several files: the newest is added.
                      TPickCase{3, 10, 5, false, {0, 2}}, TPickCase{100, 10, 1, true, Range(0, 90, 10)},
                      TPickCase{15, 10, 1, true, Range(0, 9)}, TPickCase{20, 1, 1, true, {0}},
                      TPickCase{0, 10, 1, false, {}}, TPickCase{1, 10, 1, false, {0}}),
    [](const auto &info) {
        const TPickCase &c = info.param;
        return ParamName(std::to_string(c.Files) + " files " + std::to_string(c.N) + " drawn every " +
                         std::to_string(c.Nth) + (c.Equally ? " equally" : ""));
    });

TEST(ScanFileSource, RowsOfTheWriterAndMalformedRows)
{
    struct TRow {
        const char *Text;
        bool Ok;
        double X, Y;
    };
    const TRow rows[] = {
        {"   7.2000  1.23450E+0002   4.50000E-0001", true, 7.2, 123.45},
        {"   6.2500  -1.50000E+0000   2.50000E-0001\r\n", true, 6.25, -1.5},
        {"   6.2500  ", false, 0, 0}, // six fields, the sixth empty
        {"   6.2500", false, 0, 0},
        {"6.25 1.0 2.0 3.0 4.0 5.0", true, 3.0, 5.0},     // single blanks: fields 4 and 6 all the same
        {"6.25 1.0 2.0 3.0 4.0", false, 0, 0},            // five fields
        {"   6,2500  1,5E+0000   0", false, 0, 0},        // numbers in the C form only
        {"   abc  1.0   2.0", false, 0, 0},
        {"   6.25x  1.0   2.0", false, 0, 0},
        {"   inf  1.0   2.0", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const TRow &r : rows) {
        QPointF p;
        const bool ok = TScanFileSource::ParseRow(QByteArrayView(r.Text), p);
        EXPECT_EQ(ok, r.Ok) << r.Text;
        if (ok && r.Ok) {
            EXPECT_DOUBLE_EQ(p.x(), r.X);
            EXPECT_DOUBLE_EQ(p.y(), r.Y);
        }
    }
}

// A file read in chunks gives every row a line-by-line read would: the two
// header lines, rows across the chunks' seams, lines at and past the length
// bound (passed over, yet counted), and a last row without its line end.
TEST(ScanFileSource, AFileReadsAsItsLinesWhateverTheirLengthAndPlace)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("A00001.FI1");
    QByteArray text = "header 0 0 1 0 1\r\nheader 0 0 2 0 2\n";
    QList<QPointF> expected;
    auto row = [&](int k, qsizetype length = 0) {
        QByteArray line = "0 0 0 " + QByteArray::number(k) + " 0 " + QByteArray::number(2 * k) + ".5";
        if (length > line.size())
            line += ' ' + QByteArray(length - line.size() - 1, 'x');
        return line;
    };
    const qsizetype longest = TScanFileSource::MaxLineLength - 2;
    for (int k = 0; k < 6000; ++k) {
        if (k == 100) {
            text += row(k, longest) + "\n"; // the longest line read
            expected << QPointF(k, 2 * k + 0.5);
        } else if (k == 200) {
            text += row(k, longest + 1) + "\r\n"; // one past it
        } else if (k == 300) {
            text += row(k, 200000) + "\n"; // over several chunks
        } else {
            text += row(k) + (k % 2 ? "\r\n" : "\n");
            expected << QPointF(k, 2 * k + 0.5);
        }
    }
    text += row(6000);
    expected << QPointF(6000, 12000.5);
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QList<QPointF> points;
    ASSERT_TRUE(TScanFileSource::Read(name, points));
    EXPECT_EQ(points, expected);

    // A last line past the bound is passed over; a file of headers only has no points.
    for (const QByteArray &tail : {QByteArray("h\nh\n") + row(1, longest + 1), QByteArray("h\nh\n"), QByteArray()}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(tail);
        f.close();
        ASSERT_TRUE(TScanFileSource::Read(name, points));
        EXPECT_TRUE(points.isEmpty()) << tail.size();
    }
    EXPECT_FALSE(TScanFileSource::Read(dir.filePath("none.FI1"), points));
}

// A rotor set-up whose cells have written scan data files, and the window on it.
class DataGraphsTest : public OpticsTest
{
protected:
    void SetUp() override
    {
        OpticsTest::SetUp();
        ASSERT_TRUE(Dir.isValid());
        Rotor = std::make_unique<RotorData>();
        Rotor->SetNumberOfHoles(4);
        TheRotorData = Rotor.get();
    }
    void TearDown() override
    {
        Graphs.reset();
        TheRotorData = nullptr;
        Rotor.reset();
        OpticsTest::TearDown();
    }
    // Writes `count` scans of every channel of a cell from scan `first` on;
    // scan k of channel c has its signal at k + 100 c.
    void WriteScans(int cell, int count, int points = 3, int first = 0)
    {
        for (int k = first; k < first + count; ++k) {
            for (ChannelData *channel : Rotor->GetCell(cell)->GetChannelList()) {
                for (int p = 0; p < points; ++p)
                    channel->StorePoint(6.0 + 0.01 * p, k + 100.0 * channel->GetChannelNumber(), 0.5, 10);
                const QString prefix =
                    Dir.path() + "/" + channel->GetChannelName() + QString::number(k + 1).rightJustified(5, '0');
                ASSERT_TRUE(channel->WriteScanFile(0, " Voltage: 800", QString::number(cell + 1), "20.0", "03000",
                                                   "0000600", "5.9218E07", "488", prefix));
            }
        }
    }
    void Open()
    {
        Graphs = std::make_unique<TDataGraphs>();
        Graphs->FormShow();
    }
    // The signal of the first point of each curve that holds points.
    QList<double> Drawn(int from, int to)
    {
        QList<double> signals;
        for (int i = from; i < to && i < Graphs->Curves().size(); ++i)
            if (Graphs->Curves()[i]->count() > 0)
                signals << Graphs->Curves()[i]->at(0).y();
        return signals;
    }

    QTemporaryDir Dir;
    std::unique_ptr<RotorData> Rotor;
    std::unique_ptr<TDataGraphs> Graphs;
};

TEST_F(DataGraphsTest, TheNewestScansOfTheSelectedChannelsAreRead)
{
    WriteScans(0, 12, 4);
    Open();
    EXPECT_EQ(Graphs->ScansAvailTxt->text(), "12 scans available");
    EXPECT_EQ(Graphs->TV->topLevelItemCount(), 2);
    EXPECT_EQ(Graphs->TV->topLevelItem(1)->text(0), "Channel B");
    Graphs->GraphsLoaded = false;
    Graphs->UpdateGraphs();
    EXPECT_TRUE(Graphs->GraphsShown);
    EXPECT_TRUE(Graphs->GraphsLoaded);
    ASSERT_EQ(Graphs->Curves().size(), 20); // two channels of ten curves
    EXPECT_EQ(Drawn(0, 10), QList<double>({2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_TRUE(Drawn(10, 20).isEmpty()); // channel B not selected
    // Rows are read radius ascending as the writer leaves them: field 4 against field 6.
    EXPECT_EQ(Graphs->Curves()[9]->count(), 4);
    EXPECT_EQ(Graphs->Chart1->title(), "Data for cell 1 channel A ");

    // Channel B's k-th curve is series 10 + k.
    Graphs->TV->topLevelItem(1)->setSelected(true);
    Graphs->TVDblClick();
    EXPECT_EQ(Drawn(10, 20), QList<double>({102, 103, 104, 105, 106, 107, 108, 109, 110, 111}));
    EXPECT_EQ(Graphs->Chart1->title(), "Data for cell 1 channel A B ");

    // Equally spaced over the run.
    Graphs->EquallySpacedRB->click();
    EXPECT_FALSE(Graphs->NthEd->isEnabled());
    EXPECT_EQ(Drawn(0, 10), QList<double>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// Shown before the rotor set-up had its cells, the graphs still draw the first
// channel of the newest scans as these are written; shown again with scans
// there, they draw the channel they highlight without waiting for a click.
TEST_F(DataGraphsTest, TheHighlightedChannelIsDrawnAtOnce)
{
    RotorData bare; // the set-up in use when the window was shown: no cells yet
    TheRotorData = &bare;
    Open();
    EXPECT_EQ(Graphs->TV->topLevelItemCount(), 0);
    TheRotorData = Rotor.get();
    for (int scan = 0; scan < 2; ++scan) {
        WriteScans(0, 1, 3, scan);
        Graphs->GraphsLoaded = false; // as run control does after each scan
        Graphs->UpdateGraphs();
    }
    ASSERT_EQ(Graphs->TV->topLevelItemCount(), 2);
    EXPECT_EQ(Graphs->SelectedChannels(), QList<int>{0});
    EXPECT_EQ(Graphs->Chart1->title(), "Data for cell 1 channel A ");
    EXPECT_EQ(Drawn(0, 10), QList<double>({0, 1}));

    Graphs.reset();
    Open();
    EXPECT_EQ(Graphs->SelectedChannels(), QList<int>{0});
    EXPECT_EQ(Drawn(0, 10), QList<double>({0, 1}));
    EXPECT_EQ(Graphs->Chart1->title(), "Data for cell 1 channel A ");
    EXPECT_TRUE(Graphs->GraphsShown);
}

TEST_F(DataGraphsTest, UpdatesLoadOnceAfterEachResetAndClearEmptiesTheCurves)
{
    WriteScans(0, 3);
    Open();
    Graphs->GraphsLoaded = false;
    Graphs->UpdateGraphs();
    EXPECT_EQ(Drawn(0, 10), QList<double>({0, 1, 2}));
    // New files without a reset are not loaded; after the main window's reset they are.
    WriteScans(0, 1);
    Graphs->UpdateGraphs();
    EXPECT_EQ(Drawn(0, 10).size(), 3);
    Graphs->HideGraphs();
    EXPECT_FALSE(Graphs->GraphsShown);
    Graphs->UpdateGraphs();
    EXPECT_EQ(Drawn(0, 10).size(), 4);

    Graphs->SpeedButton3Click();
    EXPECT_TRUE(Drawn(0, 20).isEmpty());
    EXPECT_EQ(Graphs->Curves().size(), 20);
    Graphs->Reload();
    EXPECT_EQ(Drawn(0, 10).size(), 4);
}

// A new run's folder holds no scan yet: the graphs of the run before are
// emptied when run control reloads them, files chosen by hand stay drawn.
TEST_F(DataGraphsTest, ANewRunsGraphsStartEmpty)
{
    WriteScans(0, 3);
    Open();
    Graphs->GraphsLoaded = false;
    Graphs->UpdateGraphs();
    ASSERT_EQ(Drawn(0, 10).size(), 3);
    TScriptedPromptScope prompt;
    prompt.Prompt.FileAnswers << Rotor->GetCell(0)->GetChannel(1)->GetScanFiles().value(0);
    const int before = static_cast<int>(Graphs->Curves().size());
    Graphs->SelFileBtnClick();
    ASSERT_EQ(Drawn(before, before + 1), QList<double>{100});

    Rotor->ClearScanFiles(); // the new run's folder
    ReloadDataGraphs(Graphs.get());
    EXPECT_TRUE(Drawn(0, before).isEmpty());
    EXPECT_EQ(Drawn(before, before + 1), QList<double>{100});
    EXPECT_FALSE(Graphs->Chart1->title().startsWith("Data for cell")) << Graphs->Chart1->title().toStdString();
    EXPECT_FALSE(Graphs->GraphsShown);
}

TEST_F(DataGraphsTest, WithoutFilesNothingIsShownAndTheCellSelectorStopsAtTheHoles)
{
    Open();
    EXPECT_EQ(Graphs->ScansAvailTxt->text(), "No scans");
    Graphs->UpdateGraphs();
    EXPECT_FALSE(Graphs->GraphsShown);
    Graphs->Reload();
    EXPECT_EQ(Graphs->Chart1->title(), "No data available");
    EXPECT_EQ(Graphs->CellNum->maximum(), 4);

    Rotor->SetNumberOfHoles(8);
    Graphs->FormShow();
    EXPECT_EQ(Graphs->CellNum->maximum(), 8);
    WriteScans(2, 2);
    Graphs->CellNum->setValue(3);
    EXPECT_EQ(Graphs->CellIndex, 2);
    EXPECT_EQ(Graphs->ScanCount, 2);
    EXPECT_EQ(Drawn(0, 10), QList<double>({0, 1}));
    EXPECT_EQ(Graphs->ScansAvailTxt->text(), "2 scans available");
    WriteScans(0, 1);
    Graphs->CellNum->setValue(1);
    EXPECT_EQ(Graphs->ScansAvailTxt->text(), "1 scan available");
}

TEST_F(DataGraphsTest, AnOutOfRangeCountIsPutBackAndEnterAppliesAtOnce)
{
    WriteScans(0, 5);
    Open();
    Graphs->NumEdEnter(Graphs->NumEd);
    Graphs->NumEd->setText("60");
    Graphs->NumEdExit(Graphs->NumEd);
    EXPECT_EQ(Graphs->NumEd->text(), "10");
    Graphs->NumEdEnter(Graphs->NumEd);
    Graphs->NumEd->setText("2");
    Q_EMIT Graphs->NumEd->returnPressed();
    EXPECT_EQ(Graphs->ScansToShow, 2);
    EXPECT_EQ(Graphs->Curves().size(), 4);
    EXPECT_EQ(Drawn(0, 2), QList<double>({3, 4}));
}

TEST_F(DataGraphsTest, FilesChosenByHandAreDrawnOnCurvesOfTheirOwn)
{
    WriteScans(0, 2);
    Open();
    TScriptedPromptScope prompt;
    const QString other = Dir.filePath("notes.txt");
    QFile(other).open(QIODevice::WriteOnly);
    prompt.Prompt.FileAnswers << Rotor->GetCell(0)->GetChannel(1)->GetScanFiles().join('\n') + "\n" + other + "\n"
                                     + Dir.filePath("gone.FI1");
    const int before = static_cast<int>(Graphs->Curves().size());
    Graphs->SelFileBtnClick();
    ASSERT_EQ(Graphs->Curves().size(), before + 2);
    EXPECT_EQ(Drawn(before, before + 2), QList<double>({100, 101}));
}

// The title and the panel name what is drawn: the run's scans of the selected
// cell, files of other cells chosen by hand beside them, or those files alone.
TEST_F(DataGraphsTest, TheTitleAndThePanelNameTheFilesChosenByHand)
{
    WriteScans(0, 2);
    WriteScans(2, 1);
    Open();
    TScriptedPromptScope prompt;
    const QString cell3A = Rotor->GetCell(2)->GetChannel(0)->GetScanFiles().at(0);
    prompt.Prompt.FileAnswers << Rotor->GetCell(0)->GetChannel(1)->GetScanFiles().join('\n') + "\n" + cell3A;
    Graphs->SelFileBtnClick();
    EXPECT_EQ(Graphs->Chart1->title(), "Data for cell 1 channel A; Files of cell 1 channel B, cell 3 channel A");
    EXPECT_EQ(Graphs->ScansAvailTxt->text(), "2 scans available, 3 files selected");

    // A cell without scans: the chosen files went with the reload.
    Graphs->CellNum->setValue(2);
    EXPECT_EQ(Graphs->Chart1->title(), "No data available");
    EXPECT_EQ(Graphs->ScansAvailTxt->text(), "No scans");
    prompt.Prompt.FileAnswers << cell3A;
    Graphs->SelFileBtnClick();
    EXPECT_EQ(Graphs->Chart1->title(), "Files of cell 3 channel A");
    EXPECT_EQ(Graphs->ScansAvailTxt->text(), "1 file selected");
    EXPECT_EQ(Drawn(0, static_cast<int>(Graphs->Curves().size())), QList<double>({0}));

    // Cleared, nothing is named.
    Graphs->SpeedButton3Click();
    EXPECT_EQ(Graphs->Chart1->title(), "Current data");
    EXPECT_EQ(Graphs->ScansAvailTxt->text(), "No scans");

    EXPECT_EQ(TDataGraphs::FilesTitle({"/d/1_B00003.fi2", "/d/A00001.FI2", "/d/A00007.FI10", "/d/own.FI", "/d/own.FI"}),
              "Files of cell 2 channel A B, cell 10 channel A, own.FI");
}

// The files are read side by side: each curve still gets its own file, and a
// file that is gone leaves its curve empty and uncounted.
TEST_F(DataGraphsTest, EveryFileOfALoadGoesToItsOwnCurve)
{
    WriteScans(0, 25);
    Open();
    Graphs->NumEdEnter(Graphs->NumEd);
    Graphs->NumEd->setText("25");
    Q_EMIT Graphs->NumEd->returnPressed();
    Graphs->SpeedButton3Click();
    const QList<QLineSeries *> &curves = Graphs->Curves();
    ASSERT_EQ(curves.size(), 50);
    QStringList files;
    for (ChannelData *channel : Rotor->GetCell(0)->GetChannelList())
        files << channel->GetScanFiles();
    ASSERT_EQ(files.size(), 50);
    const QList<int> gone{0, 7, 31, 48};
    for (int f : gone)
        ASSERT_TRUE(QFile::remove(files[f]));
    // Load f + 1 reads file f (signal f for channel A, 100 + f - 25 for B)
    // into curve 49 - f; load 0 has no curve.
    QList<TDataGraphs::TLoad> loads{{nullptr, files[1], {}, false}};
    for (int f = 0; f < 50; ++f)
        loads.append({curves[49 - f], files[f], {}, false});
    EXPECT_EQ(Graphs->LoadSeriesFiles(loads), 50 - gone.size());
    EXPECT_FALSE(loads[0].Read);
    for (int f = 0; f < 50; ++f) {
        const QLineSeries *curve = curves[49 - f];
        EXPECT_EQ(loads[f + 1].Read, !gone.contains(f)) << f;
        if (gone.contains(f)) {
            EXPECT_EQ(curve->count(), 0) << f;
            continue;
        }
        ASSERT_EQ(curve->count(), 3) << f;
        EXPECT_EQ(curve->at(0).y(), f < 25 ? f : 100 + f - 25) << f;
    }
}

} // namespace

// A reload keeps the chart's curves when the channels and the number of scans
// stay: they come back as a new set would, and hold only what the reload reads.
TEST_F(DataGraphsTest, AReloadHandsBackTheCurvesAsANewSetWouldBe)
{
    Rotor->SetNumberOfHoles(8);
    WriteScans(0, 3);
    Open();
    QList<QPen> fresh;
    for (const QLineSeries *curve : Graphs->Curves())
        fresh << curve->pen();
    ASSERT_EQ(fresh.size(), 20);
    const QList<QLineSeries *> kept = Graphs->Curves();
    const auto asNew = [&](const char *step) {
        ASSERT_EQ(Graphs->Curves().size(), 20) << step;
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(Graphs->Curves()[i]->pen(), fresh[i]) << step << i;
            EXPECT_TRUE(Graphs->Curves()[i]->isVisible()) << step << i;
        }
    };

    // Changed curves, then a cell without files: nothing is left drawn.
    Graphs->Curves()[0]->setColor(Qt::black);
    Graphs->Curves()[1]->setVisible(false);
    Graphs->CellNum->setValue(3);
    EXPECT_EQ(Graphs->Chart1->title(), "No data available");
    EXPECT_EQ(Graphs->Curves(), kept);
    EXPECT_TRUE(Drawn(0, 20).isEmpty());
    asNew("empty cell");
    Graphs->Curves()[2]->setColor(Qt::black);
    Graphs->CellNum->setValue(1);
    EXPECT_EQ(Drawn(0, 10), QList<double>({0, 1, 2}));
    asNew("back");

    // Curves of files chosen by hand go with a new set.
    TScriptedPromptScope prompt;
    prompt.Prompt.FileAnswers << Rotor->GetCell(0)->GetChannel(1)->GetScanFiles().join('\n');
    Graphs->SelFileBtnClick();
    ASSERT_EQ(Graphs->Curves().size(), 23);
    Graphs->Reload();
    EXPECT_EQ(Drawn(0, 20), QList<double>({0, 1, 2}));
    asNew("after files by hand");

    // So does another number of scans.
    Graphs->NumEdEnter(Graphs->NumEd);
    Graphs->NumEd->setText("2");
    Q_EMIT Graphs->NumEd->returnPressed();
    ASSERT_EQ(Graphs->Curves().size(), 4);
    EXPECT_EQ(Drawn(0, 2), QList<double>({1, 2}));
}
