// Where a field's message goes, and what a spin box says as it is left.
#include "core/FieldMessage.h"
#include "core/SpinBoxCheck.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A window with one field at its top, placed where the case puts it.
struct TFieldWindow
{
    TFieldWindow()
    {
        auto *layout = new QVBoxLayout(&Window);
        Field = new QLineEdit(&Window);
        layout->addWidget(Field);
        layout->addStretch();
        Window.resize(300, 120);
    }
    QWidget Window;
    QLineEdit *Field;
};

} // namespace

// Under the field where the screen has room for it below, else above it;
// inside the screen either way.
TEST(FieldMessageTest, TheMessageGoesUnderTheFieldWhereThereIsRoomElseAboveIt)
{
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    for (const bool nearTheBottom : {false, true}) {
        SCOPED_TRACE(nearTheBottom ? "near the screen's bottom" : "with room below");
        TFieldWindow w;
        w.Window.move(room.left() + 40, nearTheBottom ? room.bottom() - 40 : room.top() + 40);
        w.Window.show();
        TFieldMessage::Show(w.Field, QStringLiteral("0 is outside the range, so 12 is kept."));
        const QLabel *label = TFieldMessage::Of(&w.Window);
        ASSERT_NE(label, nullptr);
        ASSERT_FALSE(label->isHidden());
        const QRect field(w.Field->mapToGlobal(QPoint(0, 0)), w.Field->size());
        if (nearTheBottom)
            EXPECT_EQ(label->geometry().bottom() + 1 + 2, field.top());
        else
            EXPECT_EQ(label->y(), field.bottom() + 1 + 2);
        EXPECT_GE(label->x(), room.left());
        EXPECT_LE(label->geometry().right(), room.right());
        EXPECT_EQ(TFieldMessage::Shown(w.Field), "0 is outside the range, so 12 is kept.");
        TFieldMessage::Hide(w.Field);
        EXPECT_EQ(TFieldMessage::Shown(w.Field), "");
    }
}

// A spin box left with text it can't take puts its value back and says so;
// left with a value it takes, it says nothing.
TEST(FieldMessageTest, ASpinBoxLeftWithTextItCannotTakeSaysWhatItKeeps)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *box = new QSpinBox(&window);
    box->setRange(5, 50);
    box->setValue(12);
    layout->addWidget(box);
    TSpinBoxCheck::Watch(box);
    EXPECT_EQ(box->toolTip(), "A whole number from 5 to 50");
    window.show();

    const auto leave = [box] {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &out);
    };
    QLineEdit *edit = box->findChild<QLineEdit *>();
    edit->setText("30");
    leave();
    EXPECT_EQ(TFieldMessage::Shown(box), "");
    EXPECT_EQ(box->value(), 30);

    edit->setText("2");
    leave();
    EXPECT_EQ(TFieldMessage::Shown(box), "2 is outside the range, so 30 is kept (a whole number from 5 to 50).");
    EXPECT_EQ(box->value(), 30);
}
