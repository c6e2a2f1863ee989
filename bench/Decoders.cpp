// The drive and stepper links' framing and decoding, per frame. A drive frame
// takes 13 ms on the wire at 19200 baud and a stepper reply 6.25 ms at 9600,
// so decoding must stay far below a microsecond-scale budget to be invisible.
#include "core/ErrorLog.h"
#include "instrument/DriveFramer.h"
#include "instrument/StepperFramer.h"
#include "instrument/Steppingmotors.h"
#include "instrument/baXLComm.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
QByteArray Frame(const QByteArray &body)
{
    unsigned sum = 2;
    for (char c : body)
        sum += static_cast<unsigned char>(c);
    return QByteArray("\x02") + body + QByteArray::number(sum % 100).rightJustified(2, '0') + "\x03";
}

// A read of status replies and settings echoes, back to back.
void DriveStream(benchmark::State &state)
{
    QByteArray stream;
    for (int i = 0; i < 50; ++i)
        stream += Frame("SXS300001302001231299") + Frame("SS450002050401231295");
    baXLComm drive;
    TDriveFramer framer;
    int64_t frames = 0;
    for (auto _ : state) {
        for (const QByteArray &f : framer.Feed(stream)) {
            drive.DecodeMessage(f);
            ++frames;
        }
    }
    state.SetItemsProcessed(frames);
    state.SetBytesProcessed(int64_t(state.iterations()) * stream.size());
}
BENCHMARK(DriveStream);

void DriveSettingsFrame(benchmark::State &state)
{
    baXLComm drive;
    drive.Desired->SetSpeed("45000");
    drive.Desired->SetRunTime("2:05");
    for (auto _ : state)
        benchmark::DoNotOptimize(drive.BuildFrame(QStringLiteral("SS")));
}
BENCHMARK(DriveSettingsFrame);

void StepperStream(benchmark::State &state)
{
    QByteArray stream;
    for (int i = 0; i < 100; ++i)
        stream += QByteArray("\x01\x3c\x00\x01\x00\x00", 6) + QByteArray("\x02\x14\xe8\x03\x00\x00", 6);
    TSteppingMotors motors;
    TStepperFramer framer;
    int64_t replies = 0;
    for (auto _ : state) {
        for (const TStepperReply &r : framer.Feed(stream)) {
            motors.HandleReply(r.data());
            ++replies;
        }
    }
    state.SetItemsProcessed(replies);
    state.SetBytesProcessed(int64_t(state.iterations()) * stream.size());
}
BENCHMARK(StepperStream);
}

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ErrorLog = new TErrorLog();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete ErrorLog;
    return 0;
}
