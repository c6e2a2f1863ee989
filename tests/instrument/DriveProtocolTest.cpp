/*
 * Checks both directions of the drive protocol in baXLComm: BuildFrame turns a command name into
 * bytes, and DecodeMessage takes a received frame and updates Actual, Desired or Shutdown, answers
 * a request, or logs a text. A frame is STX, a body, two checksum digits and ETX, and DriveFrame
 * supplies that wrapping for a given body. Desired holds the settings to be sent and Actual the
 * state the drive reports, so a status must leave Desired alone. Tests that expect or rule out log
 * lines create a TErrorCapture before the drive acts, and two calibration tests point
 * ZEV_PROGRAM_DIR at a temporary folder.
 */
#include "ErrorCapture.h"
#include "support/EnvironmentScope.h"
#include "core/Options.h"
#include "instrument/baXLComm.h"
#include "support/DriveFrames.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives the calibration text a drive should send: the first line of the file without its line end.
// A failed open is only recorded here, because ASSERT cannot be used in a function that returns a
// value; the result is then empty and the caller's own ASSERT stops the test.
QByteArray CalibrationLine()
{
    QFile f(baXLComm::CalibrationFile());
    EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    return f.readLine().trimmed();
}

TEST(DriveProtocol, CommandFrames)
{
    // The checksum is the sum of STX and the body bytes modulo 100: for RX, 2 + 82 + 88 = 172
    // gives 72. RA has an empty body, so STX alone gives 02, and for CL the added A is summed too:
    // 210 gives 10. An empty expected frame means the command builds nothing. Literals are split
    // after \x02 where the next character is a hex digit, such as C or 0, because the escape would
    // swallow it.
    const QList<QPair<QString, QByteArray>> cases = {
        {"RX", "\x02RX72\x03"},
        {"RS", "\x02RS67\x03"},
        {"CX", "\x02" "CX57\x03"},
        {"CL", "\x02" "CLA10\x03"},
        {"RI", "\x02RI57\x03"},
        {"CCQ", DriveFrame("CCQ")},
        {"RA", "\x02" "02\x03"},
        {"SA", ""},
        {"Q", ""},
        {"", ""},
    };
    baXLComm drive;
    for (const auto &[command, frame] : cases)
        EXPECT_EQ(drive.BuildFrame(command), frame) << qPrintable(command);
}

TEST(DriveProtocol, SettingsFrames)
{
    struct Case {
        const char *Speed, *RunTime, *Temperature, *W2t, *Acc, *Dec, *AnDec;
        QByteArray Body;
    };
    // After SS come three digits of speed in hundreds, five of run time, three of temperature,
    // five of ω²t, one each of acceleration and deceleration, and three for AnDec. So 45000, 2:05
    // and 1.23E12 become 450, 00205 and 12312, the last being the mantissa digits followed by the
    // exponent. A run time of hold, in either case, is sent as HHHHH and an ω²t of 0 as XXXXX;
    // negative values become zeros.
    const QList<Case> cases = {
        {"3000", "hold", "200", "0", "0", "0", "0", "SS030HHHHH200XXXXX00000"},
        {"3000", "Hold", "200", "0", "0", "0", "0", "SS030HHHHH200XXXXX00000"},
        {"60000", "1:25", "120", "12345", "9", "9", "5", "SS600001251201234599005"},
        {"45000", "2:05", "040", "1.23E12", "9", "5", "0", "SS450002050401231295000"},
        // fields stay inside their widths
        {"-500", "99:59", "999", "0", "0", "0", "-7", "SS00009959999XXXXX00000"},
    };
    for (const Case &c : cases) {
        baXLComm drive;
        XLData &d = *drive.Desired;
        d.SetSpeed(c.Speed);
        d.SetRunTime(c.RunTime);
        d.SetTemperature(QString(c.Temperature));
        d.SetOmega2T(c.W2t);
        d.SetAcceleration(c.Acc);
        d.SetDeceleration(c.Dec);
        d.SetAnDeceleration(c.AnDec);
        const QByteArray frame = drive.BuildFrame("SS");
        EXPECT_EQ(frame, DriveFrame(c.Body.left(23))) << c.Body.constData();
        // 23 body bytes plus STX, two checksum digits and ETX.
        EXPECT_EQ(frame.size(), 27);
    }
    // An untouched drive builds the same frame as the first case, so the defaults are 3000, hold
    // and 200. The checksum is written out here, independent of DriveFrame: the bytes sum to 1501,
    // which gives 01.
    baXLComm drive;
    EXPECT_EQ(drive.BuildFrame("SS"), "\x02SS030HHHHH200XXXXX0000001\x03");
}

TEST(DriveProtocol, StatusReply)
{
    TErrorCapture errors;
    baXLComm drive;
    // The body splits into SX, the status letter S, speed 300, run time 00130, temperature 200,
    // ω²t 12312 and the two rates 9 and 9. Speed comes in hundreds, so 300 reads back as 30000.
    drive.DecodeMessage(DriveFrame("SXS300001302001231299"));
    const XLData &a = *drive.Actual;
    EXPECT_TRUE(a.GetActualReceived());
    EXPECT_EQ(a.GetStatusCode(), 2);
    EXPECT_EQ(a.GetSpeed(), "30000");
    EXPECT_EQ(a.GetRunTime(), "00130");
    EXPECT_EQ(a.GetTemperature(), "200");
    EXPECT_EQ(a.GetOmega2T(), "12312");
    // The raw digits 12312 are kept, and only the formatted text reads them as 1.23 with exponent
    // 12.
    EXPECT_EQ(a.FormatOmega2T(), "1.2300E12");
    EXPECT_EQ(a.GetAcceleration(), "9");
    EXPECT_EQ(a.GetDeceleration(), "9");
    EXPECT_TRUE(errors.Lines.isEmpty());
    EXPECT_FALSE(drive.Desired->GetDesiredReceived());
}

TEST(DriveProtocol, StatusLettersAndLogging)
{
    for (const char letter : {'R', 'S', 'A', 'D', 'X'}) {
        TErrorCapture errors;
        baXLComm drive;
        drive.LogStatus = true;
        const QByteArray frame = DriveFrame(QByteArray("SX") + letter + "00000000200XXXXX00");
        drive.DecodeMessage(frame);
        // A status with letter X counts as no status at all: it is neither stored nor logged, even
        // with LogStatus on.
        if (letter == 'X') {
            EXPECT_FALSE(drive.Actual->GetActualReceived());
            EXPECT_TRUE(errors.Lines.isEmpty());
        } else {
            EXPECT_TRUE(drive.Actual->GetActualReceived()) << letter;
            EXPECT_EQ(errors.Lines, QStringList{"Machine Status: " + QString::fromLatin1(frame)});
        }
    }
}

TEST(DriveProtocol, SettingsEcho)
{
    TErrorCapture errors;
    baXLComm drive;
    // Cleared first, so that the true expected below can only come from decoding the echo.
    drive.Desired->SendPending = false;
    drive.DecodeMessage(DriveFrame("SS450002050401231295"));
    XLData &d = *drive.Desired;
    EXPECT_EQ(d.GetSpeed(), "45000");
    EXPECT_EQ(d.GetRunTime(), "02:05");
    EXPECT_EQ(d.GetRunTimeValue(), 205);
    EXPECT_EQ(d.GetTemperature(), "040");
    EXPECT_EQ(d.GetOmega2T(), "1.23E12");
    EXPECT_EQ(d.GetAcceleration(), "9");
    EXPECT_EQ(d.GetDeceleration(), "5");
    EXPECT_TRUE(d.GetDesiredReceived());
    // An echo changes Desired, and it also marks the settings as waiting to be sent.
    EXPECT_TRUE(d.SendPending);
    // the echoed ω²t goes back to the drive as it came
    EXPECT_EQ(drive.BuildFrame("SS").mid(14, 5), "12312");

    // The placeholders decode back to their settings: run time 00000 is hold and XXXXX is an ω²t
    // of 0.
    drive.DecodeMessage(DriveFrame("SS03000000200XXXXX00"));
    EXPECT_EQ(d.GetSpeed(), "3000");
    EXPECT_EQ(d.GetRunTime(), "hold");
    EXPECT_EQ(d.GetTemperature(), "200");
    EXPECT_EQ(d.GetOmega2T(), "0");
    EXPECT_TRUE(errors.Lines.isEmpty());
}

TEST(DriveProtocol, ReceivedFramesThatAreLogged)
{
    const QString prefix = "Machine: Error Decoding Input Message: ";
    struct Case {
        const char *Name;
        QByteArray Frame;
        QStringList Lines;
    };
    const QByteArray e30 = DriveFrame("E30");
    // Frames made with DriveFrame have a matching checksum, so the short ones get past that check
    // and fail on length instead. A D frame logs the unsupported line first and then, for some
    // codes, a second line with the meaning; D05 has none. I0 and Q1 are dropped silently. In the
    // zero byte case the explicit length 7 keeps the \0 in the array, which a plain literal would
    // lose.
    const QList<Case> cases = {
        {"E07", DriveFrame("E07"), {"Machine: Incident ranging failure."}},
        {"E01", DriveFrame("E01"), {"Machine: Wavelength out of range."}},
        {"E54", DriveFrame("E54"), {"Machine: Intensity too low."}},
        {"E69", DriveFrame("E69"), {"Machine: DAB->XL com failure"}},
        {"E70", DriveFrame("E70"), {"Machine: XL com failure"}},
        {"E30 carries the frame", e30, {"Machine: Illegal PC->DAB command (" + QString::fromLatin1(e30) + ")."}},
        {"E60 unknown", DriveFrame("E60"), {"Machine: Unknown error number 60."}},
        {"D99", DriveFrame("D99"), {prefix + "Drive DATA not supported.", "Machine: XL shutdown condition occurred"}},
        {"D96", DriveFrame("D96"), {prefix + "Drive DATA not supported.", "Machine: DAB->XL parameter out of range"}},
        {"D12", DriveFrame("D12"), {prefix + "Drive DATA not supported.", "Machine: XL diagnostic 12 occurred"}},
        {"DX", DriveFrame("DX"), {prefix + "Drive DATA not supported.", "Machine: Data requested, but no data available"}},
        {"D05", DriveFrame("D05"), {prefix + "Drive DATA not supported."}},
        {"RQ", DriveFrame("RQ"), {"Machine: Unrecognized request"}},
        {"A", DriveFrame("A12"), {prefix + "FieldService not supported."}},
        {"I", DriveFrame("I0"), {}},
        {"unknown letter", DriveFrame("Q1"), {}},
        {"4 bytes", "\x02" "02\x03", {prefix + "Invalid input message length."}},
        {"bad checksum", "\x02RX73\x03", {prefix + "Incorrect check sum."}},
        {"checksum not digits", "\x02SXS3000013020012312zz\x03", {prefix + "Incorrect check sum."}},
        {"short status", DriveFrame("SXS3000"), {prefix + "Invalid input message length."}},
        {"short echo", DriveFrame("SS0300"), {prefix + "Invalid input message length."}},
        {"short error", DriveFrame("E0"), {prefix + "Invalid input message length."}},
        {"one-digit diagnostic", DriveFrame("D9"), {prefix + "Drive DATA not supported.", prefix + "Invalid input message length."}},
        {"zero byte ends the frame", QByteArray("\x02SXS30\0", 7) + "0001302001231299\x03", {prefix + "Incorrect check sum."}},
    };
    for (const Case &c : cases) {
        TErrorCapture errors;
        baXLComm drive;
        drive.DecodeMessage(c.Frame);
        EXPECT_EQ(errors.Lines, c.Lines) << c.Name;
        // Of these frames only D99 may set Shutdown; the other diagnostics are just logged.
        EXPECT_EQ(drive.Shutdown, QByteArray(c.Name) == "D99") << c.Name;
        EXPECT_FALSE(drive.Actual->GetActualReceived()) << c.Name;
        EXPECT_FALSE(drive.Desired->GetDesiredReceived()) << c.Name;
        // 3000 is the default speed, so a rejected echo has not written part of its fields.
        EXPECT_EQ(drive.Desired->GetSpeed(), "3000") << c.Name;
    }
}

TEST(DriveProtocol, CalibrationRequestSendsTheFirstLine)
{
    TErrorCapture errors;
    baXLComm drive;
    const QByteArray line = CalibrationLine();
    ASSERT_FALSE(line.isEmpty());
    EXPECT_EQ(drive.BuildFrame("Z"), DriveFrame("SC" + line));
    drive.DecodeMessage(DriveFrame("RC"));
    // STX, two checksum digits and ETX make 4, the letters SC make 2. The count shows that
    // receiving RC sent the same frame that Z builds.
    EXPECT_EQ(drive.LastWriteCount, 4 + 2 + line.size());
    EXPECT_TRUE(errors.Lines.isEmpty());
}

TEST(DriveProtocol, CalibrationLineIsCutTo249)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("CAL_PARM.CAL"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The line is longer than the limit and ends in CRLF, so the cut must fall inside the first
    // line and nothing of the second may follow. The file is closed before the frame is built, so
    // that its contents are on disk.
    f.write(QByteArray(400, '7') + "\r\nsecond line\n");
    f.close();
    TEnvironmentScope program("ZEV_PROGRAM_DIR", dir.path().toUtf8());
    baXLComm drive;
    const QByteArray frame = drive.BuildFrame("Z");
    EXPECT_EQ(frame, DriveFrame("SC" + QByteArray(249, '7')));
    // The longest calibration frame is 1 + 2 + 249 + 2 + 1 = 255 bytes.
    EXPECT_LT(frame.size(), baXLComm::FrameBufferSize);
}

TEST(DriveProtocol, MissingOrEmptyCalibrationFileSendsNothingAndLogsOnce)
{
    for (bool empty : {false, true}) {
        QTemporaryDir dir;
        // Opening for writing creates a file of zero length, closed when f leaves the block.
        if (empty) {
            QFile f(dir.filePath("CAL_PARM.CAL"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        TEnvironmentScope program("ZEV_PROGRAM_DIR", dir.path().toUtf8());
        TErrorCapture errors;
        baXLComm drive;
        // A marker no write would leave: if it is still -1 at the end, neither the command nor the
        // request wrote anything.
        drive.LastWriteCount = -1;
        // Having nothing to send is not a failure of the command, so it still returns true. The
        // drive asks again with RC just below, and that second attempt must add no second log
        // line.
        EXPECT_TRUE(drive.SendCommand("Z"));
        drive.DecodeMessage(DriveFrame("RC"));
        EXPECT_EQ(drive.LastWriteCount, -1);
        ASSERT_EQ(errors.Lines.size(), 1);
        EXPECT_TRUE(errors.Lines[0].startsWith("Machine: Calibration parameters not sent")) << qPrintable(errors.Lines[0]);
    }
}

TEST(DriveProtocol, TestingModeOpensNothingAndWritesReportTheirCount)
{
    baXLComm drive;
    // A port that does not exist shows that testing mode never tries the device: the open succeeds
    // and a write returns the length it was given.
    drive.PortName = "/dev/nonexistent-port";
    EXPECT_TRUE(drive.Open());
    EXPECT_TRUE(drive.IsOpen);
    EXPECT_EQ(drive.WriteRaw("\x02RX72\x03", 6), 6);
    EXPECT_TRUE(drive.SendCommand("RX"));
    EXPECT_EQ(drive.LastWriteCount, 6);
    EXPECT_TRUE(drive.Close());
    EXPECT_FALSE(drive.IsOpen);
    // Closing a port that is already closed also succeeds.
    EXPECT_TRUE(drive.Close());
}

TEST(DriveProtocol, PortNamesKeepTheirCase)
{
    TOptions options;
    // The global points at a local object, so it must be cleared before the test returns or later
    // tests would use a dead pointer. The checks in between are EXPECT and not ASSERT for that
    // reason: a failed ASSERT would return early and skip the reset.
    Options = &options;
    options.Testing = false;
    baXLComm drive;
    drive.PortName = "/dev/NoSuchTTY";
    EXPECT_FALSE(drive.Open());
    EXPECT_EQ(drive.PortName, "/dev/NoSuchTTY");
    EXPECT_FALSE(drive.IsOpen);
    Options = nullptr;
}
}
