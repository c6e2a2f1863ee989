/*
 * Describes the CTRFunctions table to the shared TDefEditor, with both the system and the function
 * key, a list of configuration codes and an OK button; the form itself adds no behaviour.
 */
#include "core/CTRFunctionForm.h"

namespace {
TDefEditor::TConfig Config()
{
    TDefEditor::TConfig c;
    c.ObjectName = QStringLiteral("CTRFunctionForm");
    c.Caption = QStringLiteral("Counter/Timer Functions");
    c.Table = QStringLiteral("CTRFunctions");
    c.Fields = {{QStringLiteral("System"), QString()}, {QStringLiteral("Function"), QString()},
                {QStringLiteral("Board"), QString()}, {QStringLiteral("CtrNumber"), QStringLiteral("Counter")},
                {QStringLiteral("Configuration"), QString()}, {QStringLiteral("DefaultValue"), QStringLiteral("Default count")}};
    c.SystemKey = c.FunctionKey = true;
    // Spaces pad each name to 16 characters, so the digits 0 to 5 line up in a fixed-width font.
    c.Codes = {QStringLiteral("HIGHONLASTCOUNT 0"), QStringLiteral("ONESHOT         1"),
               QStringLiteral("RATEGENERATOR   2"), QStringLiteral("SQUAREWAVE      3"),
               QStringLiteral("SOFTWARESTROBE  4"), QStringLiteral("HARDWARESTROBE  5")};
    c.HasOK = true;
    return c;
}
}

TCTRFunctionForm::TCTRFunctionForm(QWidget *owner) : TDefEditor(Config(), owner)
{
}
