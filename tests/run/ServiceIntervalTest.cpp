// Service reminders: the due tests, the start-up check and the settings window.
#include "../instrument/InstrumentFixture.h"

#include "core/Clock.h"
#include "core/Prompt.h"
#include "core/Registryfrm.h"
#include "run/ServiceInterval.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QCloseEvent>
#include <QWindow>

// Checks service reminders against a virtual clock, a scripted prompt and a test database. The
// tests set up a state by writing dates and intervals through Reg and source run times into
// LightSources, then ask the form whether service is due, run the start-up check, or drive the
// window with keys and clicks. Results are read back from labels, stored settings, recorded
// message boxes and error lines. The form works on the same Reg that the tests write to, so a
// change on either side is seen by the other. The printer here makes failed QString comparisons
// readable.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

class ServiceIntervalTest : public InstrumentTest
{
protected:
    QDateTime Now() { return Clock.Clock.Now(); }
    // Run time is in seconds. The old row of the system is deleted first, so exactly one source
    // remains for it however often a test calls this.
    void SetRunTime(int system, double seconds)
    {
        QSqlQuery q(Db.Mdb());
        ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM LightSources WHERE System = %1").arg(system)));
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO LightSources (System, SourceDescription, RunTime, MaxIdleTime, "
                                             "WarmupTime, CriticalTemperature, RestartTemperature) "
                                             "VALUES (?, 'Source', ?, 1800, 120, 39, 31)")));
        q.addBindValue(system);
        q.addBindValue(seconds);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // Replaces the text but does not confirm it: the caller sends Return, or leaves the value
    // pending. Events are processed after the focus change so that its handlers have run before
    // the selection is made; otherwise they could undo it and the keys would add to the old text.
    static void Type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        QApplication::processEvents();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    TVirtualClockScope Clock;
    TScriptedPromptScope Prompt;
    TRegFrm Reg; // the program's, as the services hand it
};

// Elapsed time counts in whole days and the limit is inclusive: 364 days and 23 hours count as
// 364, short of 365. The interval loses its fraction too, so 30 days reach 30.9.
TEST_F(ServiceIntervalTest, InstrumentIsDueAfterTheWholeDaysOfItsInterval)
{
    const struct {
        const char *Name;
        int DaysAgo, HoursAgo;
        double Interval;
        bool Due;
    } cases[] = {{"365 of 365 days", 365, 0, 365, true},
                 {"364 of 365 days", 364, 0, 365, false},
                 {"an hour short of 365 days", 364, 23, 365, false},
                 {"a fraction of a day is cut from the interval", 30, 0, 30.9, true},
                 {"long overdue", 2000, 0, 365, true},
                 {"serviced later than now", -3, 0, 1, false}};
    TServiceIntFrm form(nullptr, &Reg);
    for (const auto &c : cases) {
        // A negative DaysAgo puts the service in the future: -3 becomes addDays(3), and the
        // negative elapsed time must not count as due.
        Reg.WriteDate(Setting::LastServiceTime, Now().addDays(-c.DaysAgo).addSecs(-3600 * c.HoursAgo));
        Reg.WriteNumber(Setting::ServiceInterval, c.Interval);
        EXPECT_EQ(form.InstrumentDue(), c.Due) << c.Name;
    }
}

// Run time is stored in seconds and the interval in hours: 3600000 s is exactly 1000 h and due,
// one second less is not. Unlike the instrument's days, a fraction of an hour counts: 1799 s is
// just under 0.5 h, and cutting the interval to 0 would make it due.
TEST_F(ServiceIntervalTest, SourcesAreDueAfterTheHoursOfTheirInterval)
{
    const struct {
        double RunTime, Interval;
        bool Due;
    } cases[] = {{3600000, 1000, true}, {3599999, 1000, false}, {0, 10, false}, {36000, 10, true}, {1799, 0.5, false}};
    TServiceIntFrm form(nullptr, &Reg);
    for (const auto &c : cases) {
        SetRunTime(TServiceIntFrm::FluorescenceSystem, c.RunTime);
        SetRunTime(TServiceIntFrm::AbsorbanceSystem, c.RunTime);
        Reg.WriteNumber(Setting::FloServiceInterval, c.Interval);
        Reg.WriteNumber(Setting::AbsServiceInterval, c.Interval);
        EXPECT_EQ(form.FluorescenceDue(), c.Due) << c.RunTime;
        EXPECT_EQ(form.AbsorbanceDue(), c.Due) << c.RunTime;
    }
    // The source of the other system does not count.
    SetRunTime(TServiceIntFrm::FluorescenceSystem, 0);
    // The absorbance source is at its 1000 h while the fluorescence source is at 0, so a query
    // that ignored the System column would report fluorescence as due.
    SetRunTime(TServiceIntFrm::AbsorbanceSystem, 3600000);
    Reg.WriteNumber(Setting::FloServiceInterval, 1000);
    EXPECT_FALSE(form.FluorescenceDue());
}

TEST_F(ServiceIntervalTest, StartUpCheckRemindsOfEachServiceDue)
{
    // A fresh installation: every date is now, nothing is due.
    TServiceIntFrm::CheckServiceDue(nullptr, &Reg);
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());
    EXPECT_TRUE(Errors.Lines.isEmpty());

    Reg.WriteText(Setting::ServiceContact, QStringLiteral("Service desk, 555-0100"));
    // No interval is written in this test, so the stored defaults decide: 400 days, 1000 h and
    // about 1111 h reach them.
    Reg.WriteDate(Setting::LastServiceTime, Now().addDays(-400));
    SetRunTime(TServiceIntFrm::FluorescenceSystem, 3600000);
    SetRunTime(TServiceIntFrm::AbsorbanceSystem, 4000000);
    TServiceIntFrm::CheckServiceDue(nullptr, &Reg);
    QStringList boxes;
    for (const auto &m : Prompt.Prompt.Messages) {
        EXPECT_EQ(m.kind, TPrompt::Information);
        boxes << m.text;
    }
    EXPECT_EQ(boxes, (QStringList{QStringLiteral("Instrument service due. Contact Service desk, 555-0100"),
                                  QStringLiteral("Fluorescence system service due. Contact Service desk, 555-0100"),
                                  QStringLiteral("Absorbance system service due. Contact Service desk, 555-0100")}));
    // The logged lines carry neither the contact nor the closing period of the boxes.
    EXPECT_EQ(Errors.Lines, (QStringList{QStringLiteral("Instrument service due"),
                                         QStringLiteral("Fluorescence system service due"),
                                         QStringLiteral("Absorbance system service due")}));
}

TEST_F(ServiceIntervalTest, WithoutAContactTheReminderEndsAtDue)
{
    // A contact of blanks only counts as none. The messages are cleared on each pass because the
    // prompt keeps collecting them, and the second pass would otherwise find two.
    for (const QString &contact : {QString(), QStringLiteral("  ")}) {
        Prompt.Prompt.Messages.clear();
        Reg.WriteText(Setting::ServiceContact, contact);
        Reg.WriteDate(Setting::LastServiceTime, Now().addDays(-400));
        TServiceIntFrm::CheckServiceDue(nullptr, &Reg);
        ASSERT_EQ(Prompt.Prompt.Messages.size(), 1);
        EXPECT_EQ(Prompt.Prompt.Messages[0].text, "Instrument service due.");
    }
}

TEST_F(ServiceIntervalTest, WindowShowsTheStateAndKeepsTheIntervalsInRange)
{
    Reg.WriteDate(Setting::LastServiceTime, Now().addDays(-400));
    Reg.WriteNumber(Setting::ServiceInterval, 365);
    // The 61 extra seconds show up as 1000:01:01: hours run on past 24 instead of turning into
    // days.
    SetRunTime(TServiceIntFrm::FluorescenceSystem, 3600000 + 61);
    SetRunTime(TServiceIntFrm::AbsorbanceSystem, 720000);
    TServiceIntFrm form(nullptr, &Reg);
    form.show();
    // The key and focus handling below needs an active window, and isVisible on the labels is true
    // only once the form itself is shown.
    QApplication::setActiveWindow(&form);
    QApplication::processEvents();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Sevice interval settings"));
    EXPECT_EQ(form.SinceTxt->text(), QStringLiteral("400"));
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("365"));
    EXPECT_EQ(form.FHoursTxt->text(), QStringLiteral("1000:01:01"));
    EXPECT_EQ(form.AbsHoursTxt->text(), QStringLiteral("200:00:00"));
    EXPECT_EQ(form.Edit2->text(), QStringLiteral("1000"));
    EXPECT_TRUE(form.IODTxt->isVisible());
    EXPECT_TRUE(form.FODTxt->isVisible());
    EXPECT_FALSE(form.AODTxt->isVisible());
    EXPECT_FALSE(form.BitBtn4->isEnabled());

    // Typed intervals, left with Enter: out of range brings back the stored value.
    const struct {
        QLineEdit *Edit;
        const char *Typed, *Shown;
        // Both the shown text and the stored setting are checked, so a rejected value may neither
        // stay in the field nor reach the settings. The rows build on each other: 10001 falls back
        // to 50 because the row before stored 50.
        const TSettingRow &Stored;
        double Value;
    } typed[] = {{form.Edit1, "0", "365", Setting::ServiceInterval, 365},
                 {form.Edit1, "1001", "365", Setting::ServiceInterval, 365},
                 {form.Edit1, "500", "500", Setting::ServiceInterval, 500},
                 {form.Edit2, "9", "1000", Setting::FloServiceInterval, 1000},
                 {form.Edit2, "5000", "5000", Setting::FloServiceInterval, 5000},
                 {form.Edit3, "50", "50", Setting::AbsServiceInterval, 50},
                 {form.Edit3, "10001", "50", Setting::AbsServiceInterval, 50}};
    for (const auto &c : typed) {
        Type(c.Edit, QString::fromLatin1(c.Typed));
        QTest::keyClick(c.Edit, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(c.Edit->text(), QString::fromLatin1(c.Shown)) << c.Typed;
        EXPECT_EQ(Reg.ReadNumber(c.Stored), c.Value) << c.Typed;
    }
    // The new intervals decide what is overdue.
    EXPECT_FALSE(form.IODTxt->isVisible());
    // 400 days are now below 500 and 1000 h below 5000, while the absorbance source's 200 h have
    // passed its new 50 h.
    EXPECT_FALSE(form.FODTxt->isVisible());
    EXPECT_TRUE(form.AODTxt->isVisible());

    // Escape does not close it, and its frame asks for no close box. Window
    // managers that draw one anyway get OK's work from it: a value still
    // being typed is stored.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
    // No Return follows, so 90 is still only text in the field when the close arrives.
    Type(form.Edit1, QStringLiteral("90"));
    ASSERT_TRUE(form.windowHandle());
    QCloseEvent frameClose; // as the window manager's close box sends it
    // The event goes to the native window's QWindow, not to the widget, which is the way a close
    // from the frame enters Qt. That handle exists only after the form has been shown, hence the
    // assertion before it.
    QCoreApplication::sendEvent(form.windowHandle(), &frameClose);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(Reg.ReadNumber(Setting::ServiceInterval), 90);
}

TEST_F(ServiceIntervalTest, ResetsRecordAService)
{
    Reg.WriteDate(Setting::LastServiceTime, Now().addDays(-400));
    Reg.WriteDate(Setting::LastFloServiceTime, Now().addDays(-50));
    SetRunTime(TServiceIntFrm::FluorescenceSystem, 4000000);
    Clock.Clock.Advance(3600 * 1000);
    TServiceIntFrm form(nullptr, &Reg);
    form.ShowState();
    // This form is never shown, so isVisible would be false for its labels whatever their state.
    // isVisibleTo tells whether a label would appear if the form did, and ShowState has to be
    // called by hand to fill it in.
    ASSERT_TRUE(form.FODTxt->isVisibleTo(&form));

    form.BitBtn3->click();
    EXPECT_EQ(form.FHoursTxt->text(), QStringLiteral("00:00:00"));
    EXPECT_EQ(form.LastFloTxt->text(), QLocale().toString(Now().date(), QLocale::ShortFormat));
    // The whole date and time must match, not just the day shown in the label; this works because
    // the virtual clock stands still between the click and the check.
    EXPECT_EQ(Reg.ReadDate(Setting::LastFloServiceTime), Now());
    EXPECT_FALSE(form.FODTxt->isVisibleTo(&form));
    // Read from the database again, so the zero is known to be stored and not merely displayed.
    EXPECT_EQ(TServiceIntFrm::SourceRunTime(TServiceIntFrm::FluorescenceSystem), 0.0);

    form.BitBtn2->click();
    EXPECT_EQ(form.SinceTxt->text(), QStringLiteral("0"));
    EXPECT_FALSE(form.IODTxt->isVisibleTo(&form));

    // The next start-up has nothing to remind of.
    TServiceIntFrm::CheckServiceDue(nullptr, &Reg);
    // Both services that were due have been reset, and the absorbance source was given no run time
    // here.
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());
}

} // namespace
