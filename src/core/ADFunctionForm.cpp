/*
 * Sets up the general definition editor for the ADFunctions table: Config gathers the table name,
 * the fields with their captions and the key settings, and the constructor passes them to
 * TDefEditor, which does the rest.
 */
#include "core/ADFunctionForm.h"

namespace {
TDefEditor::TConfig Config()
{
    TDefEditor::TConfig c;
    c.ObjectName = QStringLiteral("ADFunctionForm");
    c.Caption = QStringLiteral("A/D Functions");
    c.Table = QStringLiteral("ADFunctions");
    c.Fields = {{QStringLiteral("System"), QString()}, {QStringLiteral("Function"), QString()},
                {QStringLiteral("BoardNumber"), QStringLiteral("Board")}, {QStringLiteral("ChannelNumber"), QStringLiteral("Channel")},
                {QStringLiteral("Range"), QString()}};
    c.SystemKey = c.FunctionKey = true;
    c.KeyCaption = QStringLiteral("Key to System and Function values");
    c.HasOK = true;
    return c;
}
}

TADFunctionForm::TADFunctionForm(QWidget *owner) : TDefEditor(Config(), owner)
{
}
