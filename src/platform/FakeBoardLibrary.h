#pragma once
#include "platform/BoardLibrary.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

// A board library for tests: three boards of known types answer, block
// scans deliver scripted blocks, and every output is recorded.
class TFakeBoardLibrary : public TBoardLibrary
{
public:
    // Board type ids the fake reports (the board definitions must know them).
    enum { FastADType = 201, CounterType = 202, DigitalType = 203 };
    enum { Failed = 99 };

    struct AnalogOutput {
        int Board, Channel, Range;
        uint16_t Value;
        bool operator==(const AnalogOutput &) const = default;
    };
    struct BitOutput {
        int Board, Port, Bit;
        uint16_t Value;
        bool operator==(const BitOutput &) const = default;
    };
    struct Scan {
        int Board, LowChan, HighChan;
        int32_t Count, Rate;
        int Range;
    };

    TFakeBoardLibrary();

    // Board number -> type id; 0: fast A/D, 1: counter/timer, 2: digital I/O.
    std::map<int, int> Boards;
    QString Name = QStringLiteral("Fake board");
    // Raw counts of single reads by (board, channel); 2048 when not scripted.
    QMap<QPair<int, int>, uint16_t> AnalogInputs;
    // Digital input lines by (board, port code, bit); 0 when not scripted.
    QMap<std::tuple<int, int, int>, uint16_t> BitInputs;
    // Interleaved blocks given to the next scans, in order. When none is left,
    // the generator fills the block (or every sample reads 2048).
    QList<std::vector<uint16_t>> Blocks;
    std::function<void(uint16_t *samples, int32_t count, int32_t &rate)> Generator;
    // Scripted failures: operation name (as in Calls) -> library error code.
    QMap<QString, int> Failures;
    // Called as each block scan begins (a test's clock may move there): a
    // library error code to fail the scan with, or 0.
    std::function<int(int32_t count)> ScanStart;
    // Codes that a block scan taken again may clear (an overrun, a stall).
    QList<int> TransientCodes;
    // The rate a board runs for the rate asked (the rate asked when unset).
    std::function<int32_t(int32_t asked)> RunsAt;
    int16_t Status = 0;

    // Records.
    QStringList Calls; // operation names in call order (port set-up with its arguments)
    QList<AnalogOutput> AnalogOutputs;
    QList<BitOutput> BitOutputs;
    QList<Scan> Scans;
    int LiveBuffers() const { return static_cast<int>(FBuffers.size()); }

    int AnalogIn(int board, int channel, int range, uint16_t &count) override;
    int AnalogInScan(int board, int lowChan, int highChan, int32_t count, int32_t &rate, int range, Handle buffer,
                     int options) override;
    int AnalogOut(int board, int channel, int range, uint16_t value) override;
    int BitIn(int board, int port, int bit, uint16_t &value) override;
    int BitOut(int board, int port, int bit, uint16_t value) override;
    int ConfigureBit(int board, int port, int bit, int direction) override;
    int ConfigurePort(int board, int port, int direction) override;
    int VoltsToCount(int board, int range, float volts, uint16_t &count) override;
    int BoardName(int board, QString &name) override;
    int Configuration(int infoClass, int board, int device, int item, int &value) override;
    int ErrorText(int code, QString &text) override;
    int ScanStatus(int board, int16_t &status, int32_t &curCount, int32_t &curIndex, int function) override;
    int StopBackground(int board, int function) override;
    int CountToVolts(int board, int range, uint16_t count, float &volts) override;
    bool Transient(int code) override { return TransientCodes.contains(code); }
    int32_t ScanRate(int, int32_t rate) override { return RunsAt ? RunsAt(rate) : rate; }
    Handle AllocateBuffer(int32_t count) override;
    int FreeBuffer(Handle buffer) override;
    uint16_t *LockBuffer(Handle buffer) override;
    void UnlockBuffer(Handle buffer) override;

    // Full scale of a range code in volts: code 4 is +/-1 V, every other +/-5 V.
    static double FullScale(int range) { return range == 4 ? 1.0 : 5.0; }

private:
    int Enter(const QString &operation, const QString &detail = QString());
    std::map<Handle, std::vector<uint16_t>> FBuffers;
    Handle FNextHandle = 1;
};

// Installs a fake board library for the life of a scope.
class TFakeBoardScope
{
public:
    TFakeBoardScope() { TBoardLibrary::Install(&Library); }
    ~TFakeBoardScope() { TBoardLibrary::Install(nullptr); }
    TFakeBoardLibrary Library;
};
