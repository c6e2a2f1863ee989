/*
 * Opens the SystemDefinitions table in the general definition editor: the form only passes a
 * filled TConfig to the TDefEditor constructor and adds no behaviour of its own.
 */
#include "core/SysDefForm.h"

namespace {
TDefEditor::TConfig Config()
{
    TDefEditor::TConfig c;
    c.ObjectName = QStringLiteral("SysDefForm");
    c.Caption = QStringLiteral("Edit database system definitions: USE EXTREME CAUTION!!!");
    c.Table = QStringLiteral("SystemDefinitions");
    c.Fields = {{QStringLiteral("String"), QString()}, {QStringLiteral("SystemID"), QStringLiteral("Unique value used as systemID")}};
    c.DialogBorder = true;
    return c;
}
}

TSysDefForm::TSysDefForm(QWidget *owner) : TDefEditor(Config(), owner)
{
}
