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
    // Registers the fake's board types in the machine database and runs the board scan.
    bool Start()
    {
        Fake.Library.Boards = {{0, TFakeBoardLibrary::CounterType},
                               {1, TFakeBoardLibrary::FastADType},
                               {2, TFakeBoardLibrary::DigitalType}};
        QSqlQuery q(XLMTables->Mdb());
        const QList<QPair<int, int>> types{{TFakeBoardLibrary::FastADType, 3},
                                           {TFakeBoardLibrary::CounterType, 4},
                                           {TFakeBoardLibrary::DigitalType, 11}};
        for (const auto &[type, function] : types) {
            q.prepare("INSERT INTO Boards (BoardID, String, BoardFunction) VALUES (?, ?, ?)");
            q.addBindValue(type);
            q.addBindValue(QStringLiteral("Board %1").arg(type));
            q.addBindValue(function);
            if (!q.exec())
                return false;
        }
        if (Definitions)
            Definitions->ReadDB(); // the board names come from the definitions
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
