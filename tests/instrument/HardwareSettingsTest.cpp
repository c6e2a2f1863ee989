/*
 * Drives the hardware settings windows as a user would and checks what reaches the database, the
 * stored settings and the live objects. A test first registers its user actions with During, then
 * calls the window's Execute or EditTiming, which runs those actions while the window is open.
 * Answers to questions must be queued before that call, and the messages shown collect in Prompt
 * until they are cleared. Accepting a window should change both the stored values and the object
 * in use; cancelling should change neither.
 */
#include "InstrumentFixture.h"
#include "core/Clock.h"
#include "core/Prompt.h"
#include "core/Registryfrm.h"
#include "core/XLTable.h"
#include "instrument/StepperSettings.h"
#include "instrument/Steppingmotors.h"
#include "instrument/Stepper.h"
#include "instrument/TThreadBalance.h"
#include "instrument/VacuumFrm.h"
#include "instrument/VacuumSystem.h"
#include "support/ColumnsFit.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <functional>

namespace {
class HardwareSettingsTest : public InstrumentTest
{
protected:
    void SetUp() override
    {
        // The base goes first because the motors read their axes from the database. The global
        // pointer is set last, when the object is filled.
        InstrumentTest::SetUp();
        Motors = std::make_unique<TSteppingMotors>();
        Motors->ReadDB();
        SteppingMotors = Motors.get();
    }
    void TearDown() override
    {
        // The global is cleared before the object it points at is destroyed, and the base is taken
        // down last.
        SteppingMotors = nullptr;
        Motors.reset();
        InstrumentTest::TearDown();
    }
    // Runs the window; `act` plays the user while it is shown.
    template <class W> void During(const std::function<int(W *)> &act)
    {
        // The handler copies act, since During returns before the window is opened. What act
        // itself captures by reference must live until the window has run. The handler stays in
        // place until the next During replaces it, and its return value becomes the result of the
        // window. W must be the class of the window that opens, or the cast gives null.
        Prompt.Prompt.OnExec = [act](QDialog *d) {
            auto *w = qobject_cast<W *>(d);
            d->show();
            QApplication::processEvents();
            return act(w);
        };
    }
    // Sends real key presses, so the edit reacts as it does to a user. Selecting the text after
    // the focus has settled makes the keys replace the old value. The focus stays in the field, so
    // a check made on leaving it has not run yet when this returns.
    static void Type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        QApplication::processEvents();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    double Stored(int type, const char *field)
    {
        // Reads the value from the table and not from a window or motor object. The table is
        // shared through XLMTables, so it is closed again after the read.
        TXLTable *t = XLMTables->StepperData;
        EXPECT_TRUE(XLMTables->LocateTableEntry(t, QStringLiteral("StepperType"), type));
        const double v = t->FieldByName(QLatin1String(field)).AsFloat();
        t->Close();
        return v;
    }

    TScriptedPromptScope Prompt;
    std::unique_ptr<TSteppingMotors> Motors;
};
}

TEST_F(HardwareSettingsTest, StepperSettings_ShowsRowsAndAsksOnlyForFlaggedFields)
{
    // The rows are shown with their system names, and the navigator moves through them.
    QStringList names, slopes;
    // The name is taken before and after Next, the slope only before, so slopes has one entry,
    // that of the first row.
    During<TStepperSettings>([&](TStepperSettings *w) {
        names << w->SText->text();
        slopes << w->DBEdit4->text();
        QTest::mouseClick(w->NextBtn, Qt::LeftButton);
        names << w->SText->text();
        EXPECT_EQ(w->DBEdit1->text(), "50");
        EXPECT_EQ(w->UnitNumEd->text(), "2");
        // Only Maximum edited: OK asks nothing and stores nothing.
        Type(w->DBEdit5, "9000");
        EXPECT_FALSE(w->Changed());
        QTest::mouseClick(w->OKbtn, Qt::LeftButton);
        return w->result();
    });
    EXPECT_EQ(TStepperSettings::Execute(), QDialog::Accepted);
    EXPECT_EQ(names, QStringList({"FloPositioner", "FloFocus"}));
    EXPECT_EQ(slopes, QStringList({"-0.0001"}));
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());
    // Type 21 is FloFocus, the row on which 9000 was typed; the old 8000 is still stored.
    EXPECT_DOUBLE_EQ(Stored(21, "Maximum"), 8000.0);
    EXPECT_FALSE(XLMTables->StepperData->Active());
}

TEST_F(HardwareSettingsTest, StepperSettings_YesStoresAndReloadsTheAxis)
{
    During<TStepperSettings>([&](TStepperSettings *w) {
        // Last, First and Next together end on the second row, FloFocus.
        QTest::mouseClick(w->LastBtn, Qt::LeftButton);
        QTest::mouseClick(w->FirstBtn, Qt::LeftButton);
        QTest::mouseClick(w->NextBtn, Qt::LeftButton);
        QTest::mouseClick(w->DBEdit4, Qt::LeftButton);
        Type(w->DBEdit4, "2.5");
        // Maximum raises no question by itself, but once the changed slope has raised it, a Yes
        // stores both fields.
        Type(w->DBEdit5, "7000");
        EXPECT_EQ(w->DBEdit4->text(), "2.5");
        EXPECT_EQ(w->SText->text(), "FloFocus");
        QTest::mouseClick(w->OKbtn, Qt::LeftButton);
        // OK clears the change mark once the values are stored.
        EXPECT_FALSE(w->Changed());
        return w->result();
    });
    Prompt.Prompt.Answers = {QMessageBox::Yes};
    TStepperSettings::Execute();
    ASSERT_EQ(Prompt.Prompt.Messages.size(), 1);
    EXPECT_EQ(Prompt.Prompt.Messages[0].text, "Do you want to save these settings in the database?");
    EXPECT_EQ(Prompt.Prompt.Messages[0].title, "Change stored information");
    EXPECT_DOUBLE_EQ(Stored(21, "Slope"), 2.5);
    EXPECT_DOUBLE_EQ(Stored(21, "Maximum"), 7000.0);
    // The row next to the edited one keeps its slope.
    EXPECT_DOUBLE_EQ(Stored(20, "Slope"), -0.0001);
    // The test does not call ReadDB again, so these values show that saving also refreshed the
    // axis in use.
    EXPECT_DOUBLE_EQ(Motors->FloFocus()->GetSlope(), 2.5);
    EXPECT_DOUBLE_EQ(Motors->FloFocus()->GetMaximum(), 7000.0);
}

TEST_F(HardwareSettingsTest, StepperSettings_NoCancelAndInvalidEntriesStoreNothing)
{
    // A non-number is put back to the stored text when the field is left.
    During<TStepperSettings>([&](TStepperSettings *w) {
        QTest::mouseClick(w->DBEdit2, Qt::LeftButton);
        w->DBEdit2->setText("1e");
        // The text is checked when the field loses focus, so the focus is moved on and the events
        // are run before looking at the result.
        w->DBEdit3->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(w->DBEdit2->text(), "5.85");
        Type(w->DBEdit3, "123");
        QTest::mouseClick(w->OKbtn, Qt::LeftButton);
        return w->result();
    });
    Prompt.Prompt.Answers = {QMessageBox::No};
    TStepperSettings::Execute();
    EXPECT_EQ(Prompt.Prompt.Messages.size(), 1);
    // The question was asked once and answered No, so the stored value stays as it was.
    EXPECT_DOUBLE_EQ(Stored(20, "CalibrationPoint"), 20000.0);

    // Cancel after a change asks nothing and stores nothing.
    Prompt.Prompt.Messages.clear();
    During<TStepperSettings>([&](TStepperSettings *w) {
        QTest::mouseClick(w->DBEdit4, Qt::LeftButton);
        Type(w->DBEdit4, "3");
        QTest::mouseClick(w->BitBtn2, Qt::LeftButton);
        return w->result();
    });
    EXPECT_EQ(TStepperSettings::Execute(), QDialog::Rejected);
    EXPECT_TRUE(Prompt.Prompt.Messages.isEmpty());
    EXPECT_DOUBLE_EQ(Stored(20, "Slope"), -0.0001);
    // The live axis is checked as well as the table, because a save would have reloaded it.
    EXPECT_DOUBLE_EQ(Motors->FloPositioner()->GetSlope(), -0.0001);
}

TEST_F(HardwareSettingsTest, VacuumFrm_ParametersApplyLiveAndCloseRereads)
{
    TVacuumGauge gauge;
    ASSERT_TRUE(gauge.ReadDB());
    gauge.Volts = 2.5; // testing mode: the reading is the simulated voltage
    During<TVacuumFrm>([&](TVacuumFrm *w) {
        w->show();
        EXPECT_TRUE(ColumnsFit(w->Grid));
        EXPECT_EQ(w->Grid->item(0, 0)->text(), "12");
        EXPECT_EQ(w->VoltTxt->text(), "2.5");
        // The pressure is recomputed from the parameters as they change. With the voltage 1 above
        // the second parameter the power is 1, so the result equals the first parameter: 12 here
        // and 24 after the edit below. The later change of the exponent from 4 to 3 therefore
        // leaves 24 standing.
        EXPECT_EQ(w->VacTxt->text(), "12"); // 12*(2.5-1.5)^4
        w->Grid->item(0, 0)->setText("24");
        // The edit reaches the gauge at once, while the window is still open, and not just on OK.
        EXPECT_DOUBLE_EQ(gauge.VacParam1, 24.0);
        w->Grid->item(0, 1)->setText("abc"); // refused, previous value back
        EXPECT_EQ(w->Grid->item(0, 1)->text(), "1.5");
        EXPECT_DOUBLE_EQ(gauge.VacParam2, 1.5);
        w->Grid->item(0, 2)->setText("3");
        EXPECT_EQ(w->VacTxt->text(), "24");
        // Ends the window without a click on OK.
        return int(QDialog::Rejected);
    });
    TVacuumFrm::Execute(gauge);
    EXPECT_EQ(Prompt.Prompt.Messages.size(), 1);
    // Closed without OK: the stored parameters are back.
    EXPECT_DOUBLE_EQ(gauge.VacParam1, 12.0);
    EXPECT_DOUBLE_EQ(gauge.VacParam3, 4.0);

    During<TVacuumFrm>([&](TVacuumFrm *w) {
        w->Grid->item(0, 3)->setText("0.5");
        QTest::mouseClick(w->OKbtn, Qt::LeftButton);
        return w->result();
    });
    EXPECT_EQ(TVacuumFrm::Execute(gauge), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(gauge.VacParam4, 0.5);
    // A second gauge reads the database afresh, so 0.5 was really stored and not just kept in the
    // first object. Its first parameter is 12, so the abandoned 24 never got there.
    TVacuumGauge other;
    other.ReadDB();
    EXPECT_DOUBLE_EQ(other.VacParam4, 0.5);
    EXPECT_DOUBLE_EQ(other.VacParam1, 12.0);
}

TEST_F(HardwareSettingsTest, ThreadBalance_EditsStoredAndReadBack)
{
    TSteppingMotors &port = *Motors;
    // Set in memory so that the window has a valid value to show and to restore.
    port.PostWriteTime = 4;
    During<TTThreadBalance>([&](TTThreadBalance *w) {
        EXPECT_EQ(w->PreEd->text(), "0");
        EXPECT_EQ(w->PostEd->text(), "4");
        Type(w->PostEd, "12");
        QTest::keyClick(w->PostEd, Qt::Key_Return); // Enter leaves the edit: out of range, restored
        EXPECT_EQ(w->PostEd->text(), "4");
        Type(w->PreEd, "12"); // the pre-write time has no leave check
        w->PostCB->setChecked(true);
        QTest::mouseClick(w->OKbtn, Qt::LeftButton);
        return w->result();
    });
    EXPECT_TRUE(port.EditTiming());
    EXPECT_EQ(port.PreWriteTime, 12u);
    EXPECT_EQ(port.PostWriteTime, 4u);
    EXPECT_TRUE(port.PostWriteSleep);
    EXPECT_FALSE(port.PreWriteSleep);
    // A new object is not told these times and does not call ReadDB; it gets them from the stored
    // settings when it is constructed.
    TSteppingMotors fresh;
    EXPECT_EQ(fresh.PreWriteTime, 12u);
    EXPECT_EQ(fresh.PostWriteTime, 4u);
    EXPECT_TRUE(fresh.PostWriteSleep);

    // Cancel changes nothing.
    During<TTThreadBalance>([&](TTThreadBalance *w) {
        Type(w->PreEd, "3");
        w->PreCB->setChecked(true);
        return int(QDialog::Rejected);
    });
    // A cancelled window returns false, and both the object and the stored settings keep the
    // values of the accepted edit above.
    EXPECT_FALSE(port.EditTiming());
    EXPECT_EQ(port.PreWriteTime, 12u);
    TRegFrm reg;
    EXPECT_DOUBLE_EQ(reg.ReadNumber(Setting::PreWriteTime), 12.0);
    EXPECT_FALSE(reg.ReadFlag(Setting::PreWriteSleep));
}

TEST_F(HardwareSettingsTest, ThreadBalance_BusyPreWriteAppliesToTheNextWrite)
{
    // The virtual clock must be in place before the writes, as the waits are measured on it.
    TVirtualClockScope clock;
    During<TTThreadBalance>([&](TTThreadBalance *w) {
        Type(w->PreEd, "3");
        Type(w->PostEd, "0");
        w->PreCB->setChecked(false);
        w->PostCB->setChecked(false);
        QTest::mouseClick(w->OKbtn, Qt::LeftButton);
        return w->result();
    });
    // ASSERT, because the timing below means nothing unless the 3 ms and the zero post-write time
    // were accepted.
    ASSERT_TRUE(Motors->EditTiming());
    Options->Testing = false; // the delays are only waited on a real link
    const uint8_t frame[6] = {1, 1, 0, 0, 0, 0};
    // Two writes show that the wait applies to each write and not just to the first after the
    // edit.
    for (int i = 1; i <= 2; ++i) {
        const uint32_t before = clock.Clock.TickCount();
        Motors->Write(frame, 6);
        EXPECT_EQ(clock.Clock.TickCount() - before, 3u) << i;
    }
    EXPECT_TRUE(clock.Clock.Sleeps.isEmpty()); // busy, not asleep

    // A stored pre-write time beyond the 10 ms the delays are meant for waits 10 ms only.
    Motors->PreWriteTime = 10000;
    const uint32_t before = clock.Clock.TickCount();
    Motors->Write(frame, 6);
    // The post-write time is still 0, so the whole difference is the pre-write wait: 10000 is set
    // and 10 is waited.
    EXPECT_EQ(clock.Clock.TickCount() - before, baSerialPort::MaxWriteDelay);
}
