/*
 * Turns the inherited rich-text editor into a help window whose text is written in code. The
 * constructor does all the work in one pass: it trims the inherited menus, puts a Close entry into
 * the File menu, then clears the editor and writes the numbered steps into it. After that the base
 * class runs the window.
 */
#include "acquisition/AlignHelp.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTextEdit>

namespace {
// The order here is the numbering: the constructor counts from 1, so a step can be added or moved
// without touching any number.
const char *const HelpText[] = {
    "On opening, the optics move to the middle of the calibration strip (channel A of the highest-numbered "
    "calibration centerpiece).",
    "Make sure the strip is loaded properly: about 10 \u00b5M fluorescein or a comparable dye at pH 8, degassed, "
    "the strip full of liquid.",
    "If the ZEV software cannot obtain a synchronising signal (magnet angle), get a rough radial calibration by "
    "moving the optics for a strong intensity and pressing \"Manual Radial Cal\".",
    "Then run a \"Radial Scan\" (optionally \"View derivative\") and press \"Save Radial Cal\": the mid-point "
    "between the derivative peaks becomes the calibration point.",
    "Press \"Focus Scan\". It should give a single broad maximum. A maximum at either end, or several maxima, mean "
    "that the optics are out of alignment: contact the service firm.",
    "If the focus scan is acceptable, press \"Save Focus\".",
    "The optics are then calibrated, focused and ready for use.",
};
}

TAlignHelp::TAlignHelp(QWidget *parent) : TRTFfrm(parent)
{
    setObjectName(QStringLiteral("AlignHelp"));
    setWindowTitle(QStringLiteral("LMX RADIAL CALIBRATION AND FOCUSING"));

    // File and Edit only: the text is read, printed or saved, not formatted or searched.
    QMenu *file = nullptr;
    for (QAction *menu : MainMenu1->actions()) {
        if (!menu->menu())
            continue;
        // Menus are recognised by their exact text, ampersand included; a renamed menu would
        // simply no longer match.
        if (menu->text() == QLatin1String("F&ormat"))
            menu->setVisible(false);
        else if (menu->text() == QLatin1String("&File"))
            file = menu->menu();
    }
    for (QAction *a : {SearchFind1, SearchFindFirst1, SearchFindNext1, SearchReplace1, EditSelectAll1})
        a->setVisible(false);
    Close1 = new QAction(QStringLiteral("&Close"), this);
    Close1->setObjectName(QStringLiteral("Close1"));
    connect(Close1, &QAction::triggered, this, &QDialog::accept);
    if (file) {
        // Both inserts go directly before FileOpen1, so the menu reads Close, separator, Open.
        file->insertAction(FileOpen1, Close1);
        file->insertSeparator(FileOpen1);
    }

    RichEdit1->clear();
    AddLine(QStringLiteral("LMX radial calibration and focusing"), 12, false, true, false, true);
    AddBlankLines(1);
    int step = 1;
    for (const char *line : HelpText) {
        AddLine(QString::number(step++) + QStringLiteral(". ") + QString::fromUtf8(line), 10, false, false, false,
                false);
    }
    // Writing the text marks the document as changed; this clears the mark so the help does not
    // count as an unsaved edit.
    RichEdit1->document()->setModified(false);
    RichEdit1->moveCursor(QTextCursor::Start);
}
