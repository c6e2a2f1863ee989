#pragma once
// Testing mode off the way the program turns it off: the board scan finds the
// three boards of known types that the fake board library reports.
#include "core/Datamod.h"
#include "core/Definitions.h"
#include "core/Options.h"
#include "instrument/Adboard.h"
#include "platform/FakeBoardLibrary.h"

#include <QSqlQuery>
#include <gtest/gtest.h>
#include <memory>

class TFakeBoardMachine
{
public:
    // The board scan finds the fake's three boards, which a fresh machine's
    // hardware map knows.
    bool Start()
    {
        Fake.Library.Boards = {{0, TFakeBoardLibrary::FastADType},
                               {1, TFakeBoardLibrary::CounterType},
                               {2, TFakeBoardLibrary::DigitalType}};
        Board = std::make_unique<TADBoard>();
        ADBoard = Board.get();
        return Options && !Options->Testing;
    }
    ~TFakeBoardMachine()
    {
        ADBoard = nullptr;
    }

    TFakeBoardScope Fake;
    std::unique_ptr<TADBoard> Board;
};
