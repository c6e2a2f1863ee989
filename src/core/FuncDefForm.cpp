/*
 * Configures the shared TDefEditor for the FunctionDefinitions table and its two fields; the form
 * adds no behaviour of its own to that base class.
 */
#include "core/FuncDefForm.h"

namespace {
TDefEditor::TConfig Config()
{
    TDefEditor::TConfig c;
    c.ObjectName = QStringLiteral("FuncDefForm");
    c.Caption = QStringLiteral("Edit function defintions: USE EXTREME CAUTION!!!!!");
    c.Table = QStringLiteral("FunctionDefinitions");
    c.Fields = {{QStringLiteral("String"), QString()}, {QStringLiteral("FunctionID"), QString()}};
    return c;
}
}

TFuncDefForm::TFuncDefForm(QWidget *owner) : TDefEditor(Config(), owner)
{
}
