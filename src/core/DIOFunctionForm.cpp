/*
 * Describes the DIOFunctions table as data and hands that to TDefEditor, which does the editing;
 * the form adds no behaviour of its own.
 */
#include "core/DIOFunctionForm.h"

namespace {
TDefEditor::TConfig Config()
{
    TDefEditor::TConfig c;
    c.ObjectName = QStringLiteral("DIOFunctionForm");
    c.Caption = QStringLiteral("Digital I/O Functions");
    c.Table = QStringLiteral("DIOFunctions");
    // The first of each pair is the column name, spelled as in the rows DBSeed writes to this
    // table.
    c.Fields = {{QStringLiteral("System"), QString()}, {QStringLiteral("Function"), QString()},
                {QStringLiteral("Board"), QString()}, {QStringLiteral("Port"), QString()},
                {QStringLiteral("IsOutput"), QStringLiteral("Is output")}, {QStringLiteral("Bit"), QStringLiteral("Bit number")},
                {QStringLiteral("DefaultValue"), QStringLiteral("Default Value")}};
    c.SystemKey = c.FunctionKey = true;
    // The first nine repeat the PortDefinitions seed rows; 1 occurs twice, for AUXPORT and
    // DIGITALOUT, so a number alone does not identify an entry.
    c.Codes = {QStringLiteral("AUXPORT      1"), QStringLiteral("FIRSTPORTA   10"), QStringLiteral("FIRSTPORTB   11"),
               QStringLiteral("FIRSTPORTCL  12"), QStringLiteral("FIRSTPORTCH  13"), QStringLiteral("SECONDPORTA  14"),
               QStringLiteral("SECONDPORTB  15"), QStringLiteral("SECONDPORTCL 16"), QStringLiteral("SECONDPORTCH 17"),
               QStringLiteral("DIGITALOUT   1"), QStringLiteral("DIGITALIN    2")};
    c.HasOK = true;
    return c;
}
}

TDIOFunctionForm::TDIOFunctionForm(QWidget *owner) : TDefEditor(Config(), owner)
{
}
