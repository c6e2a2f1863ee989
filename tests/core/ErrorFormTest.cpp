#include "core/Errorfrm.h"
#include "core/Prompt.h"

#include <QCheckBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Records like the scripted prompt and really shows the window, so that the
// pop-up's own show and timer run.
class TShowingPrompt : public TScriptedPrompt
{
public:
    void Show(QWidget *window) override
    {
        TScriptedPrompt::Show(window);
        window->show();
    }
};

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
