/*
 * Sets up the general definition editor for the PortDefinitions table with its String and PortID
 * fields; the class adds no behaviour of its own.
 */
#include "core/PortDefsForm.h"

namespace {
TDefEditor::TConfig Config()
{
    TDefEditor::TConfig c;
    c.ObjectName = QStringLiteral("PortDefsForm");
    c.Caption = QStringLiteral("Edit the Port defintions: USE EXTREME CAUTION!!!!");
    c.Table = QStringLiteral("PortDefinitions");
    c.Fields = {{QStringLiteral("String"), QString()}, {QStringLiteral("PortID"), QStringLiteral("Unique value for this PortID")}};
    return c;
}
}

TPortDefsForm::TPortDefsForm(QWidget *owner) : TDefEditor(Config(), owner)
{
}
