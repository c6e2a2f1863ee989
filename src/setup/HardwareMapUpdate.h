#pragma once
#include <QDomElement>
#include <QString>

// The database update's "UpdateADFunction" command: an ADFunction element
// names a system and function, the input its row is on (From) and the input
// it moves to (To). Only a row still on From moves, so the command can run at
// every update. Returns the number of rows moved, -1 when it fails (logged).
int UpdateADFunction(const QDomElement &element, const QString &source);
// The same from a file of the XML folder; a file that can't be read is
// logged and shown unless told not to.
int UpdateADFunction(const QString &fileName, bool tell = true);
