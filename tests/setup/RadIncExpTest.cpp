/*
 * Drives the window for the radial increment with mouse and slider, and checks the stored rows,
 * the current experiment's record and the questions put to the user. The fixture provides the two
 * globals the window works with: the options, which say which detection systems are installed, and
 * an experiment under whose number the increments are stored. The scripted prompt supplies the
 * answers and keeps the messages for checking.
 */
#include "SetupFixture.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "core/WindowFit.h"
#include "setup/Experiment.h"
#include "setup/RadIncExp.h"
#include "setup/RadialIncrements.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QPushButton>
#include <QTest>

namespace {

class RadIncExpTest : public SetupTest
{
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        TheOptions = std::make_unique<TOptions>();
        Options = TheOptions.get();
        Record = std::make_unique<TExperiment>();
        // Stored looks under this same number, so the two must change together.
        Record->ExperimentNumber = 5;
        Experiment = Record.get();
    }
    void TearDown() override
    {
        // Both globals are cleared before their objects are freed and before the base closes the
        // database.
        Experiment = nullptr;
        Options = nullptr;
        Record.reset();
        TheOptions.reset();
        SetupTest::TearDown();
    }
    // Asks the table and not the record, so a value that was set but not written is not mistaken
    // for a stored one.
    int Stored(int type)
    {
        return Value("SELECT RadialIncrement FROM ExperimentalRadialIncrement WHERE ExperimentIndex = 5 AND DetectorType = ?", {type}).toInt();
    }
    std::unique_ptr<TOptions> TheOptions;
    std::unique_ptr<TExperiment> Record;
    TScriptedPromptScope Prompt;
};

} // namespace

TEST_F(RadIncExpTest, OffersOnlyInstalledSystemsAndStoresTheBarOnOK)
{
    Options->HasFluorescence = true;
    Options->HasAbsorbance = false;
    TRadIncExp w;
    // Type 2 is fluorescence, the one system installed here. It is set before the window is shown,
    // so that its button comes up checked.
    w.DetectorType = 2;
    w.show();
    ASSERT_EQ(w.SystemButtons->buttons().size(), 1);
    EXPECT_EQ(w.SystemButtons->buttons()[0]->text(), "Fluorescence");
    EXPECT_TRUE(w.SystemButtons->buttons()[0]->isChecked());
    EXPECT_EQ(w.CurrentLabel->text(), "Currently: 20");
    EXPECT_FALSE(w.Changed); // showing is not a change
    w.IncrementBar->setValue(35);
    EXPECT_EQ(w.CurrentLabel->text(), "Currently: 35");
    QTest::mouseClick(w.OKBtn, Qt::LeftButton);
    EXPECT_EQ(Stored(2), 35);
    EXPECT_EQ(Experiment->GetRadialIncrement(2)->GetIncrement(), 35);
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());
}

TEST_F(RadIncExpTest, SwitchingSystemsAsksOnlyAfterAChange)
{
    Options->HasFluorescence = true;
    Options->HasAbsorbance = true;
    TRadIncExp w;
    w.show();
    ASSERT_EQ(w.SystemButtons->buttons().size(), 2);
    // The group finds a button by its id, and the ids are the detector types: 1 for absorbance, 2
    // for fluorescence. Nothing has been changed yet, so the switch asks no question.
    QTest::mouseClick(w.SystemButtons->button(1), Qt::LeftButton);
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());
    EXPECT_EQ(w.DetectorType, 1);

    w.IncrementBar->setValue(50);
    // The answer is queued before the click, because the question is put while the click is being
    // handled.
    Prompt.Prompt.Answers << QMessageBox::Yes;
    QTest::mouseClick(w.SystemButtons->button(2), Qt::LeftButton);
    ASSERT_EQ(Prompt.Prompt.Messages.size(), 1);
    EXPECT_EQ(Prompt.Prompt.Messages[0].title, "Current radial increment");
    EXPECT_EQ(Prompt.Prompt.Messages[0].text, "Save these settings?");
    // Yes stores the 50 for absorbance, the system being left, and not for the one just clicked.
    EXPECT_EQ(Stored(1), 50);
    EXPECT_EQ(w.DetectorType, 2);
    // The value shown stays; OK stores it for the system now chosen.
    QTest::mouseClick(w.OKBtn, Qt::LeftButton);
    EXPECT_EQ(Stored(2), 50);
    EXPECT_EQ(TRadIncExp::CaptionFor(1), "Absorbance: set radial increment");
    EXPECT_EQ(TRadIncExp::CaptionFor(2), "Fluorescence: set radial increment");
}

// The caption its opener gives it stands whole in the window's frame.
TEST_F(RadIncExpTest, TheWindowIsWideEnoughForItsCaption)
{
    Options->HasFluorescence = true;
    // The two captions differ in length, so the width is checked for each.
    for (int type : {1, 2}) {
        TRadIncExp w;
        w.setWindowTitle(TRadIncExp::CaptionFor(type));
        w.show();
        EXPECT_GE(w.width(), TWindowFit::TitleWidth(w.windowTitle())) << type;
    }
}
