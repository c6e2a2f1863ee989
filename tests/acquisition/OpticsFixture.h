#pragma once
// The acquisition tests' set-up: the machine database, options and
// definitions of the instrument tests, the virtual clock, a stepper
// controller that records the frames it writes, and a drive stand-in whose
// vacuum and machine state a test sets.
#include "instrument/InstrumentFixture.h"

#include "acquisition/OpticsStandIn.h"
#include "core/Clock.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"

#include <QList>
#include <cstring>
#include <memory>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

struct TFrame {
    int Unit, Command;
    int32_t Data;
    bool operator==(const TFrame &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const TFrame &f)
{
    return os << "{" << f.Unit << "," << f.Command << "," << f.Data << "}";
}

// The stepper controller with its port replaced by a record of the frames.
class TRecordingMotors : public TSteppingMotors
{
public:
    int Write(const uint8_t *bytes, int count) override
    {
        int32_t data;
        std::memcpy(&data, bytes + 2, 4);
        Frames.append({bytes[0], bytes[1], data});
        return FailCommand == bytes[1] ? 0 : count;
    }
    QList<int> Commands() const
    {
        QList<int> c;
        for (const TFrame &f : Frames)
            c << f.Command;
        return c;
    }
    QList<TFrame> Frames;
    int FailCommand = -1; // frames of this command are not written
};

// What the drive would report; a test sets it.
class TDriveState : public TOpticsStandIn
{
public:
    bool OpticsVacuumOK() override { return Vacuum; }
    bool MachineStarted() override { return Started; }
    bool Vacuum = true;
    bool Started = true;
};

class OpticsTest : public InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        Motors = std::make_unique<TRecordingMotors>();
        SteppingMotors = Motors.get();
    }
    void TearDown() override
    {
        SteppingMotors = nullptr;
        Motors.reset();
        InstrumentTest::TearDown();
    }

    TVirtualClockScope Clock;
    TDriveState Drive;
    TOpticsStandInScope DriveScope{&Drive};
    std::unique_ptr<TRecordingMotors> Motors;
};
