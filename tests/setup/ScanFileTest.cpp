/*
 * Checks how ChannelData turns measured points into scan files and what becomes of a scan that
 * can't be written. Points are buffered with StorePoint; the Write helper has the channel write
 * them, then hands the files newly added to its list to a running server, whose notices a
 * logged-in client collects. Outcomes, file contents and notices are joined into one text and
 * compared with a golden file. A separate suite with parameters pins the number formats used in
 * the files.
 */
#include "RecordsFixture.h"
#include "support/ClientNotices.h"
#include "support/FileSizeLimit.h"
#include "support/ParamNames.h"

#include "core/Registryfrm.h"
#include "run/ZEVsocket.h"
#include "setup/Celldata.h"
#include "setup/Channeldata.h"
#include "setup/Scandata.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>
#include <cerrno>
#include <cstring>

namespace {

// The leading blank is part of the text: in the file's first line it follows the blank after the
// time, which gives the two blanks before "Voltage".
const QString Header = QStringLiteral(" Voltage: 800 Gain: 2 Range: 4");

class ScanFileTest : public RecordsTest
{
protected:
    // A remote client logged in to the server on this machine receives the notices.
    void SetUp() override
    {
        RecordsTest::SetUp();
        ASSERT_TRUE(Data.isValid());
        Reg = std::make_unique<TRegFrm>();
        Server = std::make_unique<TSimpleZEVSocket>(nullptr, Reg.get());
        Server->ServerAddress->setText("127.0.0.1");
        // Port 0 lets the system choose a free port, so the real one is read back from
        // ListeningPort before the client connects.
        Server->ServerPort->setText("0");
        Server->StartButtonClick();
        ASSERT_NE(Server->ListeningPort(), 0);
        Client.connectToHost(QHostAddress::LocalHost, Server->ListeningPort());
        ASSERT_TRUE(Client.waitForConnected(5000));
        Client.write("UserName=Operator\r\n");
        // Waiting runs the event loop, in which the server handles the login and readyRead fills
        // Received. A test that began before the login was confirmed could hand over files before
        // there is a client to tell.
        ASSERT_TRUE(QTest::qWaitFor([this] { return Received.contains("has connected."); }, 5000));
    }
    void TearDown() override
    {
        // The client goes first, then the server, and last the form whose pointer the server was
        // given.
        Client.abort();
        Server.reset();
        Reg.reset();
        RecordsTest::TearDown();
    }
    // Every notice sent so far, in order.
    QStringList Notices() { return TakeClientNotices(Received); }
    // The files unsaved written again, as the fluorescence system does it.
    bool WriteUnsaved(ChannelData *channel)
    {
        // The list's size before the write marks where new entries begin: with 3 files before and
        // 4 after, mid(3) passes on just the last. If nothing was written, the list passed on is
        // empty.
        const qsizetype before = channel->GetScanFiles().size();
        const bool ok = channel->WriteUnsavedFiles();
        Server->SendNewDataFiles(channel->GetScanFiles().mid(before));
        return ok;
    }
    // One channel's write as the fluorescence system makes it, scan 12, and
    // the files written handed to the server as the system hands them.
    bool Write(ChannelData *channel, int hole, const QString &folder, int scan = 12)
    {
        // Channel A and scan 12 give "A00012" after the folder. The hole is not part of this
        // prefix; it is passed separately and counted from 1, so hole 0 goes in as "1".
        const QString prefix = folder + "/" + channel->GetChannelName() + QString::number(scan).rightJustified(5, '0');
        const qsizetype before = channel->GetScanFiles().size();
        const bool ok = channel->WriteScanFile(2, Header, QString::number(hole + 1), ChannelData::FormatTemperature(4.5),
                                               ChannelData::FormatSpeed(3000), "0000600", "5.9218E07", "488", prefix);
        Server->SendNewDataFiles(channel->GetScanFiles().mid(before));
        // The outcome and the points left go into the golden text for failed writes too, so it
        // also shows whether the buffer was emptied.
        Transcript += QStringLiteral("write %1%2 -> %3, points left %4\n")
                          .arg(channel->GetChannelName())
                          .arg(hole + 1)
                          .arg(ok ? "true" : "false")
                          .arg(channel->GetPointCount());
        return ok;
    }
    // The files of the data folder in name order, every line end shown, and
    // the notices sent, with the folder as <data>.
    QString Result()
    {
        // Only files directly in the data folder are listed, so a test that wrote into subfolders
        // has to move its files up first. The temporary folder's path differs from run to run and
        // is replaced in the notices.
        QString out = Transcript;
        const QDir dir(Data.path());
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            f.open(QIODevice::ReadOnly);
            out += "== " + name + "\n" + QString::fromLatin1(f.readAll()).replace("\r\n", "\\r\\n\n");
        }
        for (const QString &n : Notices())
            out += "notice " + QString(n).replace(Data.path(), "<data>") + "\n";
        return out;
    }
    void ExpectGolden(const QString &name)
    {
        const QString path = QStringLiteral(ZEV_SOURCE_RESOURCES "/../tests/setup/golden/") + name;
        const QString actual = Result();
        // With the variable set, the golden file is rewritten from the actual result and then
        // still read and compared. The inner block closes the file, and so flushes it, before it
        // is opened again for reading.
        if (qEnvironmentVariableIsSet("ZEV_UPDATE_GOLDEN")) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(actual.toLatin1());
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(actual.toStdString(), QString::fromLatin1(f.readAll()).toStdString());
    }

    QTemporaryDir Data;
    QString Transcript;
    std::unique_ptr<TRegFrm> Reg;
    std::unique_ptr<TSimpleZEVSocket> Server;
    QTcpSocket Client;
    QString Received;
    // Has to stay below Client and Received: members are initialised in the order of declaration,
    // and the connection uses both. Data may arrive in pieces, so each is appended.
    QMetaObject::Connection Reading = QObject::connect(&Client, &QTcpSocket::readyRead,
                                                       [this] { Received += QString::fromUtf8(Client.readAll()); });
};

// Written holds a formatter's result, computed when the parameter list is built, so that cases
// from different formatters fit into one suite.
struct TFormatCase
{
    QString Written;
    QString Expected;
};
// GoogleTest finds this through the argument's namespace, so it has to stand in the same one as
// TFormatCase.
inline void PrintTo(const TFormatCase &c, std::ostream *os) { *os << c.Expected.toStdString(); }
class ScanFileFormat : public ::testing::TestWithParam<TFormatCase>
{
};

} // namespace

TEST_P(ScanFileFormat, NumbersAsTheReadersExpect)
{
    EXPECT_EQ(GetParam().Written.toStdString(), GetParam().Expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Values, ScanFileFormat,
    ::testing::Values(TFormatCase{ChannelData::FormatSignal(1234.5), "1.23450E+0003"},
                      TFormatCase{ChannelData::FormatSignal(0.01), "1.00000E-0002"},
                      TFormatCase{ChannelData::FormatSignal(0.0), "0.00000E+0000"},
                      TFormatCase{ChannelData::FormatSignal(-2.5), "-2.50000E+0000"},
                      TFormatCase{ChannelData::FormatSignal(1.5e123), "1.50000E+0123"},
                      TFormatCase{ChannelData::FormatRadius(6.12346), "6.1235"},
                      TFormatCase{ChannelData::FormatRadius(7), "7.0000"},
                      TFormatCase{ChannelData::FormatTemperature(4.5), "04.5"},
                      TFormatCase{ChannelData::FormatTemperature(20), "20.0"},
                      TFormatCase{ChannelData::FormatTemperature(-4.5), "-04.5"},
                      TFormatCase{ChannelData::FormatSpeed(3000), "03000"},
                      TFormatCase{ChannelData::FormatSpeed(45000), "45000"}),
    TPrintedName());

TEST_F(ScanFileTest, SeveralCellsEachChannelItsFileInAscendingRadius)
{
    RotorData rotor;
    rotor.SetNumberOfHoles(4);
    CellData *first = rotor.GetCell(0);
    CellData *third = rotor.GetCell(2);
    // A sweep from the bottom up: 7.0, 6.9, 6.8.
    first->GetChannel(0)->StorePoint(7.0, 1234.5, 0.01, 120);
    first->GetChannel(0)->StorePoint(6.9, 1000, 2.5, 120);
    first->GetChannel(0)->StorePoint(6.8, 0, 0, 125);
    first->GetChannel(1)->StorePoint(6.12346, 98.7654, 1.23456, 60);
    // A sweep from the top down is written in ascending radius too.
    third->GetChannel(0)->StorePoint(6.1, 1, 0.1, 100);
    third->GetChannel(0)->StorePoint(6.2, 2, 0.2, 100);
    third->GetChannel(0)->StorePoint(6.3, 3, 0.3, 100);
    third->GetChannel(1)->StorePoint(6.5, -3.25, 0.5, 100);
    // Both cells have channels with the same names, and folder and scan number are the same too,
    // so only the hole number passed to Write tells their files apart.
    for (CellData *cell : {first, third})
        for (ChannelData *channel : cell->GetChannelList())
            EXPECT_TRUE(Write(channel, cell->GetCellNumber(), Data.path()));
    EXPECT_EQ(first->GetChannel(0)->GetScanFiles(), QStringList{Data.filePath("A00012.FI1")});
    EXPECT_EQ(first->GetChannel(0)->GetScanData()->GetFileName(), Data.filePath("A00012.FI1"));

    // The next sweep of the same scan number never overwrites: a "1_" name.
    first->GetChannel(1)->StorePoint(6.0, 5, 1, 30);
    EXPECT_TRUE(Write(first->GetChannel(1), 0, Data.path()));
    EXPECT_EQ(first->GetChannel(1)->GetScanFiles().last(), Data.filePath("1_B00012.FI1"));
    // The scan data keeps the name before it was made unique.
    EXPECT_EQ(first->GetChannel(1)->GetScanData()->GetFileName(), Data.filePath("B00012.FI1"));
    // A successful write empties the buffer, so the next sweep doesn't repeat these points.
    EXPECT_EQ(first->GetChannel(1)->GetScanData()->GetPointCount(), 0);
    ExpectGolden("several_cells.txt");
}

// A file that can't be written is kept whole under its own name and written
// later; the next sweep starts empty and gets a file of its own.
TEST_F(ScanFileTest, AFileThatCantBeWrittenIsKeptApartAndWrittenLater)
{
    CellData cell;
    ChannelData *channel = cell.GetChannel(1);
    channel->StorePoint(7.0, 10, 1, 50);
    channel->StorePoint(6.9, 20, 2, 50);
    // This folder doesn't exist yet and the write doesn't create it, which is what makes it fail.
    const QString missing = Data.filePath("061524/101500");
    EXPECT_FALSE(Write(channel, 0, missing));
    EXPECT_EQ(Errors("ChannelData::WriteScanFile, could not write " + missing + "/B00012.FI1").size(), 1);
    // A failed file is listed as unsaved and not among the scan files, so Write finds nothing new
    // to announce.
    EXPECT_TRUE(channel->GetScanFiles().isEmpty());
    EXPECT_EQ(channel->GetUnsavedFiles(), QStringList{missing + "/B00012.FI1"});
    EXPECT_FALSE(WriteUnsaved(channel)); // still no folder

    // The next sweep, and the folder is there again: each scan its own file.
    channel->StorePoint(6.5, 30, 3, 50);
    ASSERT_TRUE(QDir().mkpath(missing));
    // The point at 6.5 is already buffered at this moment. It must not slip into the older scan
    // 12, and it is still there for scan 13 below.
    EXPECT_TRUE(WriteUnsaved(channel));
    EXPECT_TRUE(channel->GetUnsavedFiles().isEmpty());
    EXPECT_TRUE(Write(channel, 0, missing, 13));
    EXPECT_EQ(channel->GetScanFiles(), (QStringList{missing + "/B00012.FI1", missing + "/B00013.FI1"}));
    // The files move up into the data folder, where Result looks for them.
    for (const char *name : {"B00012.FI1", "B00013.FI1"})
        ASSERT_TRUE(QFile(missing + "/" + name).rename(Data.filePath(name)));
    ASSERT_TRUE(QDir(Data.filePath("061524")).removeRecursively());
    ExpectGolden("failed_folder.txt");
}

TEST_F(ScanFileTest, AFullDiskGivesTheSystemsReasonAndLeavesNoCutFile)
{
    CellData cell;
    ChannelData *channel = cell.GetChannel(1);
    // Radii run from 7.00 down to 6.01. A row holds at least a radius of 6 characters and two
    // values of 13, so 100 rows pass 3200 bytes, well over the limit below.
    for (int i = 0; i < 100; ++i)
        channel->StorePoint(7.0 - i * 0.01, 10 + i, 1, 50);
    {
        // The limit has a block of its own, so it covers the write and not the checks that follow.
        TFileSizeLimit full(1000); // a few rows fit, not the file
        EXPECT_FALSE(Write(channel, 0, Data.path()));
    }
    // EFBIG is the system's error for a file beyond the size limit. Its text varies between
    // platforms and is therefore asked for at run time.
    EXPECT_EQ(Errors(QStringLiteral("ChannelData::WriteScanFile, could not write ") + Data.filePath("B00012.FI1") + ": " +
                     QString::fromLocal8Bit(std::strerror(EFBIG)))
                  .size(),
              1);
    EXPECT_FALSE(QFile::exists(Data.filePath("B00012.FI1")));
    EXPECT_EQ(channel->GetUnsavedFiles(), QStringList{Data.filePath("B00012.FI1")}); // kept whole for later
}

TEST_F(ScanFileTest, AnEmptyScanWritesNoFileAndSendsNoNotice)
{
    CellData cell;
    ChannelData *channel = cell.GetChannel(0);
    channel->StorePoint(6.5, 1, 1, 5);
    // The point stored above makes sure that there is something to clear. Having nothing to write
    // then counts as success, not as an error.
    channel->SizeBuffers(-1); // a new sweep with nothing measured
    EXPECT_TRUE(Write(channel, 0, Data.path()));
    EXPECT_TRUE(channel->GetScanFiles().isEmpty());
    EXPECT_EQ(channel->GetPointCount(), 0);
    ExpectGolden("empty_scan.txt");
}

TEST_F(ScanFileTest, RowsSplitAtBlanksGiveRadiusAndSignalInFieldsFourAndSix)
{
    CellData cell;
    ChannelData *channel = cell.GetChannel(0);
    channel->StorePoint(6.25, -1.5, 0.25, 10);
    ASSERT_TRUE(Write(channel, 0, Data.path()));
    QFile f(Data.filePath("A00012.FI1"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(f.readAll()).split("\r\n");
    ASSERT_EQ(lines.size(), 4); // two headers, one row, and the end of the last line
    EXPECT_EQ(lines[0], "1/2/2026 3:04:05 AM:  Voltage: 800 Gain: 2 Range: 4");
    // Splitting keeps empty parts, so two blanks in a row count as an extra field. Adding or
    // dropping a blank in the row would shift the indexes 3 and 5 for radius and signal.
    const QStringList fields = lines[2].split(' ');
    ASSERT_EQ(fields.size(), 9);
    EXPECT_EQ(fields[3], "6.2500");
    EXPECT_EQ(fields[5], "-1.50000E+0000");
    EXPECT_EQ(fields[8], "2.50000E-0001");
    EXPECT_EQ(lines[1].split(' ').size(), 8);
    EXPECT_TRUE(lines[3].isEmpty());
}
