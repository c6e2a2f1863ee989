// The operating-logicals list, the versions grid and image rotation.
#include "core/MachineDbFixture.h"

#include "core/Enternumber.h"
#include "core/Prompt.h"
#include "instrument/Machine.h"
#include "reports/Rotatebitmaps.h"
#include "reports/Versionform.h"
#include "reports/Viewoplogicals.h"
#include "run/MenuWindows.h"
#include "run/RunControl.h"
#include "setup/Experiment.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QSqlTableModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <cmath>

// The list reads the TRunState it was given by pointer, so the test changes flags of a local state
// and watches the check marks follow. Experiment is a global that points at a local object here,
// which is why the last line sets it back to null before that object dies.
TEST(OpLogicals, RowsFollowTheFlagsAndRow22StaysUnchecked)
{
    TRunState state;
    TExperiment experiment;
    Experiment = &experiment;
    // Made with new and not deleted here: clicking the button near the end is expected to free the
    // form.
    auto *form = new TViewOpLogicalsFrm(&state);
    form->show();
    ASSERT_EQ(form->CLB->count(), 41);
    // These nine rows must lack the enabled flag, so a user can't check them. The rows whose check
    // marks are tested further down are all others.
    for (int row : {0, 9, 10, 17, 18, 24, 25, 33, 34})
        EXPECT_FALSE(form->CLB->item(row)->flags() & Qt::ItemIsEnabled) << row;
    EXPECT_EQ(form->CLB->item(22)->text(), "  Experiment resuming (always false)");

    state.ExperimentStarted = true;
    state.ExperimentPaused = true;
    state.ProtocolStarted = true;
    state.TakeScans = true;
    state.TempEquilibrated = false;
    // Runs the refresh by hand. Nothing processes events at this point, so the timer itself would
    // not fire and the new flags would not reach the list.
    form->Timer1Timer();
    auto checked = [&](int row) { return form->CLB->item(row)->checkState() == Qt::Checked; };
    EXPECT_TRUE(checked(19));
    EXPECT_TRUE(checked(20));
    EXPECT_FALSE(checked(21));
    EXPECT_FALSE(checked(22));
    EXPECT_TRUE(checked(26));
    EXPECT_FALSE(checked(38));
    EXPECT_TRUE(checked(40));
    EXPECT_FALSE(checked(1)); // no machine: unchecked, no crash

    // The interval: a whole number in 10..10000 applies; anything else puts the old text back.
    EXPECT_EQ(form->Edit1->text(), "1000");
    // Each pass starts from the text the one before left. Edit1Enter comes before the typing
    // because the old text has to be known before it is overwritten; Edit1Exit then judges the new
    // one. So 5 (below 10) and 12.5 (not whole) both fall back to 250 from the first pass, while
    // 10000, the upper limit itself, is taken.
    for (const auto &[typed, shown, interval] :
         {std::tuple{"250", "250", 250}, std::tuple{"5", "250", 250}, std::tuple{"12.5", "250", 250},
          std::tuple{"10000", "10000", 10000}}) {
        form->Edit1Enter();
        form->Edit1->setText(typed);
        form->Edit1Exit();
        EXPECT_EQ(form->Edit1->text(), shown) << typed;
        EXPECT_EQ(form->Timer1->interval(), interval) << typed;
    }
    QPointer<TViewOpLogicalsFrm> alive(form);
    form->BitBtn1->click();
    // No event loop runs in this test, so the deferred deletion is delivered by hand. The QPointer
    // turns null once the form is destroyed.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    Experiment = nullptr;
}

class VersionFormTest : public MachineDbTest
{
};

TEST_F(VersionFormTest, ReadOnlyOrEditableAndTheProgramRowAsksFirst)
{
    TScriptedPromptScope prompt;
    {
        TVersionForm view(false);
        EXPECT_EQ(view.DBGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_GE(view.Versions->rowCount(), 2);
    }
    TVersionForm edit(true);
    EXPECT_NE(edit.DBGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Finds a row by the item's name in column 1, so the test doesn't depend on the row order;
    // column 2 holds the version. -1 means absent, and the ASSERTs below stop the test before it
    // could be used as an index.
    auto rowOf = [&](const QString &item) {
        for (int r = 0; r < edit.Versions->rowCount(); ++r)
            if (edit.Versions->index(r, 1).data().toString() == item)
                return r;
        return -1;
    };
    const int own = rowOf("OperatingSoftware");
    const int db = rowOf("MachineDatabase");
    ASSERT_GE(own, 0);
    ASSERT_GE(db, 0);
    prompt.Prompt.Answers = {QMessageBox::No};
    // After a No, setData reports failure and the table, read back by a query and not through the
    // model, still lacks the new version.
    EXPECT_FALSE(edit.Versions->setData(edit.Versions->index(own, 2), "9.9"));
    EXPECT_EQ(prompt.Prompt.Messages.size(), 1);
    EXPECT_NE(Value("SELECT Version FROM Versions WHERE WhatItem = 'OperatingSoftware'").toString(), "9.9");
    prompt.Prompt.Answers = {QMessageBox::Yes};
    // After a Yes the same edit is in the database at once, without a separate submit.
    EXPECT_TRUE(edit.Versions->setData(edit.Versions->index(own, 2), "9.9"));
    EXPECT_EQ(Value("SELECT Version FROM Versions WHERE WhatItem = 'OperatingSoftware'").toString(), "9.9");
    // Other rows change without a question.
    EXPECT_TRUE(edit.Versions->setData(edit.Versions->index(db, 2), "2.0"));
    EXPECT_EQ(prompt.Prompt.Messages.size(), 2);
    EXPECT_EQ(Value("SELECT Version FROM Versions WHERE WhatItem = 'MachineDatabase'").toString(), "2.0");
}

namespace {

// A picture whose every pixel has its own colour.
QImage Numbered(int w, int h)
{
    // Red encodes the column and green the row, so a wrong source pixel shows as a wrong colour:
    // pixel (3, 2) is (70, 50, 100). Red and green fit a byte for x and y up to 12 (250); a larger
    // picture would overflow.
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(10 + x * 20, 10 + y * 20, 100));
    return image;
}

}

// Each case maps a target pixel to the source pixel expected there. The picture keeps its size
// whatever the angle, so a 4x2 picture turned by 90 has no source for its outer columns: column 0
// would need row 2, column 3 row -1. The inner ones have one: (1, 0) comes from (1, 1).
TEST(RotateBitmaps, RotationTable)
{
    using Source = std::function<QPoint(int x, int y)>; // the source pixel of (x, y); (-1,-1): background
    const QPoint bg(-1, -1);
    struct Case {
        int w, h;
        double degrees;
        Source from;
    } cases[] = {
        {4, 4, 0, [](int x, int y) { return QPoint(x, y); }},
        {5, 3, 0, [](int x, int y) { return QPoint(x, y); }},
        {4, 4, 90, [](int x, int y) { return QPoint(y, 3 - x); }},
        // An odd size keeps its last column.
        {3, 3, 90, [](int x, int y) { return QPoint(y, 2 - x); }},
        {4, 4, -90, [](int x, int y) { return QPoint(3 - y, x); }},
        {4, 2, 90, [&](int x, int y) { return x == 0 || x == 3 ? bg : QPoint(y + 1, 2 - x); }},
        // sin(pi) is not exact: two corners fall outside.
        {4, 4, 180,
         [&](int x, int y) { return (x == 0 && (y == 0 || y == 3)) ? bg : QPoint(3 - x, 3 - y); }},
    };
    for (const Case &c : cases) {
        const QImage source = Numbered(c.w, c.h);
        // The angle goes through text and AngleOf, as a typed one does, so its sign and its
        // conversion to radians are tested along with the rotation.
        const QImage turned = TRotateBitmaps::Rotate(source, TRotateBitmaps::AngleOf(QString::number(c.degrees)));
        ASSERT_EQ(turned.size(), source.size());
        EXPECT_EQ(turned.format(), QImage::Format_RGB888);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const QPoint from = c.from(x, y);
                // Pixels without a source take the colour of the source's top left pixel, not a
                // fixed one.
                const QRgb want = from == bg ? source.pixel(0, 0) : source.pixel(from);
                EXPECT_EQ(turned.pixel(x, y), want) << c.w << "x" << c.h << " at " << c.degrees << ": " << x << "," << y;
            }
    }
}

TEST(RotateBitmaps, OpenTurnAndSave)
{
    TScriptedPromptScope prompt;
    QTemporaryDir dir;
    const QString in = dir.filePath("in.png"), out = dir.filePath("out.png");
    ASSERT_TRUE(Numbered(4, 4).save(in));
    TRotateBitmaps form;
    prompt.Prompt.FileAnswers = {in};
    form.SpeedButton1Click();
    EXPECT_EQ(form.Destination.pixel(0, 0), Numbered(4, 4).pixel(0, 0)); // 180: the background corner
    // Plays the user in the modal number entry. It has to be set before the click, because the
    // click runs the dialog.
    prompt.Prompt.OnExec = [](QDialog *d) {
        auto *entry = qobject_cast<TNumberEntry *>(d);
        entry->Value->setText("90");
        return int(QDialog::Accepted);
    };
    form.AngleTxt->click();
    EXPECT_EQ(form.AngleTxt->text(), "90");
    // At 90 degrees (0, 0) comes from (y, 3 - x) = (0, 3), as in the rotation table.
    EXPECT_EQ(form.Destination.pixel(0, 0), Numbered(4, 4).pixel(0, 3));
    prompt.Prompt.FileAnswers = {out};
    form.SpeedButton2Click();
    // The file may load in another pixel format, and QImage's comparison takes the format into
    // account, hence the conversion.
    EXPECT_EQ(QImage(out).convertToFormat(QImage::Format_RGB888), form.Destination);
}

// The number entry gives the angle in the user's locale.
TEST(RotateBitmaps, AnAngleWithADecimalCommaTurnsThePicture)
{
    // The default locale holds for the whole process. The destructor puts it back even when an
    // ASSERT leaves the test early.
    struct LocaleScope {
        LocaleScope() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
        ~LocaleScope() { QLocale::setDefault(QLocale::c()); }
    } german;
    // AngleOf gives radians with the sign turned: 12.5 degrees become about -0.218.
    const double radians = -12.5 * M_PI / 180;
    EXPECT_DOUBLE_EQ(TRotateBitmaps::AngleOf("12,5"), radians);
    EXPECT_DOUBLE_EQ(TRotateBitmaps::AngleOf("180"), -M_PI);

    TScriptedPromptScope prompt;
    QTemporaryDir dir;
    const QString in = dir.filePath("in.png");
    ASSERT_TRUE(Numbered(9, 9).save(in));
    TRotateBitmaps form;
    prompt.Prompt.FileAnswers = {in};
    form.SpeedButton1Click();
    prompt.Prompt.OnExec = [](QDialog *d) {
        qobject_cast<TNumberEntry *>(d)->Value->setText("12,5");
        return int(QDialog::Accepted);
    };
    form.AngleTxt->click();
    EXPECT_EQ(form.Destination, TRotateBitmaps::Rotate(form.Source, radians));
    // Rules out a comma text read as 0, which would leave the picture unturned.
    EXPECT_NE(form.Destination, TRotateBitmaps::Rotate(form.Source, 0.0));
}

TEST(StateViewers, MenuItemsAreRegistered)
{
    RegisterAllMenuWindows();
    for (const char *item : {"Monitoroperatinglogicals1", "Versioninformation1", "Editversionnumbers1", "Rotateimages1",
                             "Databaseutilities1", "Monitordatabasestatus1", "Calibrationparameters1"})
        EXPECT_TRUE(FindMenuWindow(item)) << item;
    TScriptedPromptScope prompt;
    // Opened without a parent, so the test owns the window and deletes it at the end.
    QWidget *shown = FindMenuWindow("Monitoroperatinglogicals1")(nullptr);
    ASSERT_NE(qobject_cast<TViewOpLogicalsFrm *>(shown), nullptr);
    EXPECT_EQ(prompt.Prompt.Shown, QList<QWidget *>{shown});
    delete shown;
}
