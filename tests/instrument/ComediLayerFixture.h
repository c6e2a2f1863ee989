#pragma once
// The board layer over the stand-in for Comedi, on the instrument's three
// boards, and the board object over it.
#include "ComediFake.h"

#include "core/Clock.h"
#include "instrument/Adboard.h"
#include "instrument/TimingEnvironment.h"
#include "platform/ComediBoardLibrary.h"
#include "platform/ComediSettings.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList &list, std::ostream *os) { *os << "\n    " << list.join("\n    ").toStdString(); }

inline const QStringList ThreeDevices{"/dev/comedi0", "/dev/comedi1", "/dev/comedi2"};

class ComediBoardLibrary : public ::testing::Test
{
protected:
    // The layer on the instrument's three boards.
    void OpenInstrument()
    {
        Comedi.AddInstrumentBoards();
        ASSERT_EQ(Layer.Open(ThreeDevices, TComediSettings::DefaultBoardTypes(), Log), 3);
        Comedi.Calls.clear();
    }
    QString Text(int code)
    {
        QString text;
        Layer.ErrorText(code, text);
        return text;
    }
    // The board object over the layer, with the hardware map of a fresh machine.
    std::unique_ptr<TADBoard> MakeBoard()
    {
        Env.BoardNames = {{201, "Fast A/D board"}, {202, "Counter/timer board"}, {203, "Digital I/O board"}};
        Env.BoardFunctions = {{201, 3}, {202, 4}, {203, 12}};
        Env.FunctionIds = {{"High_SpeedAD", 3}, {"Counter_Timer", 4}};
        Env.Settings.Testing = false;
        return std::make_unique<TADBoard>(nullptr, &Layer, &Env);
    }

    TVirtualClockScope Time;
    TComediFake Comedi;
    QStringList Logged;
    TComediBoardLibrary::TLog Log = [this](const QString &text) { Logged.append(text); };
    TComediBoardLibrary Layer{TComediFake::Table};
    TTimingEnvironment Env;
};

