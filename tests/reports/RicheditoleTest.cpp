// Pictures in the report's rich edit: insertion, the clipboard, refused drops.
#include "reports/Richeditole.h"
#include "core/RtfWriter.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

QImage Chart()
{
    QImage image(500, 300, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return image;
}

// Drops text on the edit's viewport as a drag would end.
void DropText(QTextEdit &edit, const QString &text)
{
    // The data can live on the stack because sendEvent returns only after the event is handled.
    // Enter, move and drop follow the order of a real drag, but the drop is sent even when the
    // enter was refused.
    QMimeData data;
    data.setText(text);
    const QPointF at(5, 5);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &drop);
}

} // namespace

TEST(RichEditOle, InsertedPictureIsSavedOnce)
{
    QTextEdit edit;
    edit.setPlainText("before");
    // setPlainText leaves the cursor at the start; moved to the end, it puts the picture after the
    // text.
    edit.moveCursor(QTextCursor::End);
    TIRichEditOle ole(&edit);
    ASSERT_TRUE(ole.InsertBitmap(Chart()));
    EXPECT_EQ(ole.ObjectCount(), 1);
    const QByteArray rtf = TRtfWriter::Write(edit.document());
    EXPECT_EQ(rtf.count("\\pngblip"), 1);
    // The goal size is in twips, 15 to a pixel at 96 dpi: 500 * 15 = 7500 and 300 * 15 = 4500.
    EXPECT_TRUE(rtf.contains("\\picw500\\pich300\\picwgoal7500\\pichgoal4500"));
    EXPECT_TRUE(ole.CloseObjects(true));
}

TEST(RichEditOle, NoPictureIsRefusedWithItsText)
{
    QTextEdit edit;
    TIRichEditOle ole(&edit);
    EXPECT_FALSE(ole.InsertBitmap(QImage()));
    EXPECT_EQ(ole.LastError(), "RichEdit refused to paste object.");
    QApplication::clipboard()->setText("no picture here");
    EXPECT_FALSE(ole.PasteBitmap());
    EXPECT_EQ(ole.ObjectCount(), 0);

    QApplication::clipboard()->setImage(Chart());
    EXPECT_TRUE(ole.PasteBitmap());
    EXPECT_EQ(ole.ObjectCount(), 1);
    // A successful paste also clears the error left by the refusals above.
    EXPECT_TRUE(ole.LastError().isEmpty());
}

TEST(RichEditOle, DropsAreRefusedWhilePastingWorks)
{
    // The plain edit is the control: it proves that DropText really delivers a drop, so the empty
    // text below means a refusal.
    QTextEdit plain;
    DropText(plain, "dropped");
    ASSERT_EQ(plain.toPlainText(), "dropped"); // an edit of its own takes drops

    QTextEdit edit;
    TIRichEditOle ole(&edit);
    DropText(edit, "dropped");
    EXPECT_EQ(edit.toPlainText(), "");
    QApplication::clipboard()->setText("pasted");
    // Pasting must still work, so drops cannot be blocked by making the edit read-only.
    edit.paste();
    EXPECT_EQ(edit.toPlainText(), "pasted");
}

TEST(RichEditOle, WithoutItsEditNothingIsValid)
{
    auto *edit = new QTextEdit;
    TIRichEditOle ole(edit);
    // The edit goes first while ole lives on, so each later call has to notice that its edit is
    // gone.
    delete edit;
    EXPECT_FALSE(ole.CloseObjects(false));
    EXPECT_EQ(ole.LastError(), "RichEdit OLE interface is not valid.");
    // The picture itself is valid, so only the missing edit can cause this refusal.
    EXPECT_FALSE(ole.InsertBitmap(Chart()));
    EXPECT_EQ(ole.ObjectCount(), 0);
}
