#pragma once
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

// The machine's hardware map turns names into numbers: optical systems, board
// functions, ports, input ranges, boards and access levels are rows of
// definition tables that pair a name with an id. The six tables are read once
// at creation; later edits show only in an object created afterwards.
// Names compare without regard to case; the first of equal names wins.
class TDefinitions : public QObject
{
    Q_OBJECT
public:
    using TPairs = QList<QPair<QString, int>>; // (name, id) in table order

    explicit TDefinitions(QObject *owner = nullptr);
    ~TDefinitions() override;

    // Fills the six lists; a table that can't be read is logged and the
    // others are still read.
    void ReadDB();

    // The id of a name, or -1 (logged) when the list lacks it.
    int GetSystemInt(const QString &name);
    int GetFunctionInt(const QString &name);
    int GetPortInt(const QString &name);
    int GetRangeInt(const QString &name);

    // The name of an id, or empty when no pair has it (logged for systems and
    // access levels).
    QString GetSystemString(int id);
    QString GetUserAccessString(int id);
    QString GetBoardString(int id);

    TPairs Systems;
    TPairs Functions;
    TPairs Ports;
    TPairs Ranges;
    TPairs Boards;
    TPairs AccessLevels;

private:
    int FindName(const TPairs &pairs, const QString &name, const QString &logText);
    static QString FindId(const TPairs &pairs, int id, bool *found);
};

extern TDefinitions *Definitions;
