#include "core/Errorfrm.h"
#include "core/FlashBox.h"
#include "core/Prompt.h"
#include "support/ShowingPrompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QWindow>
#include <functional>
#include <memory>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class ErrorFormTest : public ::testing::Test
{
protected:
    ErrorFormTest() { TPrompt::Install(&Prompt); }
    ~ErrorFormTest() override { TPrompt::Install(nullptr); }
    TShowingPrompt Prompt;
    TErrorForm Form;
};

}

TEST_F(ErrorFormTest, TwoErrorsWithinTheTimeoutKeepTheFirstTimer)
{
    Form.AddLine("first");
    ASSERT_TRUE(Form.isVisible());
    ASSERT_TRUE(Form.Timer1->isActive());
    EXPECT_EQ(Form.Timer1->interval(), 5000);
    const int afterFirst = Form.Timer1->remainingTime();
    QTest::qWait(30);
    Form.AddLine("second");
    // Not restarted by the second error: it counts from the first showing.
    EXPECT_LT(Form.Timer1->remainingTime(), afterFirst);
    EXPECT_EQ(Form.Lines().mid(1), QStringList({"first", "second"}));
    EXPECT_EQ(Form.StatusText(), "second");

    Form.Timer1Timer();
    EXPECT_FALSE(Form.isVisible());
    EXPECT_TRUE(Form.StatusText().isEmpty());
    EXPECT_EQ(Form.Lines().size(), 3); // the list grows for the program's life
}

TEST_F(ErrorFormTest, HideThisBoxKeepsListingButNotShowing)
{
    Form.HideCheckBox->click();
    ASSERT_TRUE(Form.HideBox);
    Form.AddLine("hidden one");
    EXPECT_FALSE(Form.isVisible());
    EXPECT_TRUE(Prompt.Shown.isEmpty());
    EXPECT_EQ(Form.Lines().last(), "hidden one");
    EXPECT_EQ(Form.StatusText(), "hidden one");

    Form.HideCheckBox->click();
    EXPECT_FALSE(Form.isVisible()); // unticking alone shows nothing
    Form.AddLine("shown one");
    EXPECT_TRUE(Form.isVisible());
}

TEST_F(ErrorFormTest, OkHidesAndLinesAreTextNotMarkup)
{
    Form.AddLine("<b>bold?</b> &amp; %1 %s");
    EXPECT_EQ(Form.Lines().last(), "<b>bold?</b> &amp; %1 %s");
    Form.OKBtnClick();
    EXPECT_FALSE(Form.isVisible());
    EXPECT_FALSE(Form.Timer1->isActive());
    EXPECT_EQ(Form.windowTitle(), "Error detected");
    EXPECT_EQ(Form.Lines().first(), "The following errors have been detected since the program started:");
}

// A pop-up raised while a modal window is open (the error pop-up, the
// notice) is that window's for the while: shown above it and not blocked by
// it. Once the modal window has gone, the pop-up is back with its own parent.
TEST_F(ErrorFormTest, PopUpsOpenAboveTheModalWindowOpenAtTheTime)
{
    QWidget home;
    TErrorForm errors(&home);
    TFlashBox notice(&home);
    const struct {
        QDialog *Popup;
        std::function<void()> Raise;
    } cases[] = {{&errors, [&] { errors.AddLine("NULL sample 0 chan: 0"); }},
                 {&notice, [&] { notice.Notify("Invalid choice", "Rotor must be spinning to do this"); }}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Popup->objectName().toStdString());
        auto modal = std::make_unique<QDialog>(&home);
        modal->setWindowModality(Qt::ApplicationModal);
        modal->show();
        ASSERT_EQ(QApplication::activeModalWidget(), modal.get());
        c.Raise();
        ASSERT_TRUE(c.Popup->isVisible());
        EXPECT_EQ(c.Popup->parentWidget(), modal.get());
        ASSERT_NE(c.Popup->windowHandle(), nullptr);
        EXPECT_EQ(c.Popup->windowHandle()->transientParent(), modal->windowHandle());

        modal->hide();
        modal.reset();
        EXPECT_EQ(c.Popup->parentWidget(), &home);
        EXPECT_TRUE(c.Popup->isVisible()); // still there until its own end
        c.Popup->hide();
    }
    // Raised from the modal window's own showing, before it counts as modal.
    struct TShowRaises : QDialog {
        using QDialog::QDialog;
        std::function<void()> Raise;
        void showEvent(QShowEvent *event) override
        {
            QDialog::showEvent(event);
            Raise();
        }
    };
    TShowRaises modal(&home);
    modal.setWindowModality(Qt::ApplicationModal);
    modal.Raise = [&] { errors.AddLine("NULL sample 0 chan: 0"); };
    modal.show();
    // Shown once the modal window is the active one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return errors.parentWidget() == &modal && errors.isVisible(); }, 3000));
    modal.hide();
    EXPECT_EQ(errors.parentWidget(), &home);
    errors.hide();

    // With no modal window open the pop-up stays with its own parent.
    errors.AddLine("later");
    EXPECT_EQ(errors.parentWidget(), &home);
}
