/*
 * Configures the shared table editor for RangeDefinitions with two fields, String and RangeID, of
 * which only RangeID carries a second text, and adds no behaviour itself.
 */
#include "core/RangeDefFrm.h"

namespace {
TDefEditor::TConfig Config()
{
    TDefEditor::TConfig c;
    c.ObjectName = QStringLiteral("RangeDefFrm");
    c.Caption = QStringLiteral("Edit the Range definitons: USE EXTREME CAUTION!!!!");
    c.Table = QStringLiteral("RangeDefinitions");
    c.Fields = {{QStringLiteral("String"), QString()}, {QStringLiteral("RangeID"), QStringLiteral("Unique value for the RangeID")}};
    return c;
}
}

TRangeDefFrm::TRangeDefFrm(QWidget *owner) : TDefEditor(Config(), owner)
{
}
