/*
 * Fills a plain configuration for the Boards table and hands it to TDefEditor; Config is a free
 * function because it runs before any part of the form exists.
 */
#include "core/BoardDefForm.h"

namespace {
TDefEditor::TConfig Config()
{
    TDefEditor::TConfig c;
    c.ObjectName = QStringLiteral("BoardDefForm");
    c.Caption = QStringLiteral("Computer interface boards: USE EXTREME CAUTION!!!!!");
    c.Table = QStringLiteral("Boards");
    c.Fields = {{QStringLiteral("BoardID"), QString()}, {QStringLiteral("String"), QString()},
                {QStringLiteral("BoardFunction"), QStringLiteral("Board Function")}};
    c.FunctionKey = true;
    c.HasOK = true;
    return c;
}
}

TBoardDefForm::TBoardDefForm(QWidget *owner) : TDefEditor(Config(), owner)
{
}
