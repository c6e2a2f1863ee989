/*
 * Describes the DAFunctions table to the shared TDefEditor, which receives the whole configuration
 * before the form's own constructor body runs. The table's DAIndex and DefaultValue are not among
 * the fields listed for editing.
 */
#include "core/DAFunctionForm.h"

namespace {
TDefEditor::TConfig Config()
{
    TDefEditor::TConfig c;
    c.ObjectName = QStringLiteral("DAFunctionForm");
    c.Caption = QStringLiteral("D/A Functions");
    c.Table = QStringLiteral("DAFunctions");
    c.Fields = {{QStringLiteral("System"), QString()}, {QStringLiteral("Function"), QString()},
                {QStringLiteral("Board"), QString()}, {QStringLiteral("Channel"), QString()}, {QStringLiteral("Range"), QString()}};
    c.SystemKey = c.FunctionKey = true;
    c.KeyCaption = QStringLiteral("Key to System and Function values");
    c.HasOK = true;
    return c;
}
}

TDAFunctionForm::TDAFunctionForm(QWidget *owner) : TDefEditor(Config(), owner)
{
}
