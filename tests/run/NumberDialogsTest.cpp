// Every dialog that asks for a number or a time behaves alike: it opens with
// the focus in its field, Return is OK, and OK (by Return or by a click)
// never closes on a value refused: the dialog stays, the focus in the field,
// the reason under it, and the correction typed then is what is taken.
#include "../setup/MethodWindowsFixture.h"

#include "core/Enternumber.h"
#include "core/FieldMessage.h"
#include "run/TempSetFrm.h"
#include "run/TimeSetFrm.h"
#include "setup/RpmSetFrm.h"
#include "setup/ScanPeriod.h"
#include "setup/SetFullTimeFrm.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

// One dialog as a case: how it is made, its field and OK, a refused and a
// taken text, and the value it gives its opener.
struct TDialogCase {
    const char *Name;
    std::function<QDialog *()> Make;
    std::function<QLineEdit *(QDialog *)> Field;
    std::function<QPushButton *(QDialog *)> Ok;
    const char *Refused, *Taken;
    std::function<QString(QDialog *)> Result;
    const char *Expected;
};

template <class T> T *As(QDialog *d) { return static_cast<T *>(d); }

std::vector<TDialogCase> Dialogs()
{
    return {
        {"number entry",
         [] {
             auto *d = new TNumberEntry;
             d->Min = 3;
             d->Max = 10;
             d->IntegerOnly = true;
             d->ValueText = QStringLiteral("4");
             return d;
         },
         [](QDialog *d) { return As<TNumberEntry>(d)->Value; }, [](QDialog *d) { return As<TNumberEntry>(d)->OKBtn; }, "12", "7",
         [](QDialog *d) { return As<TNumberEntry>(d)->Value->text(); }, "7"},
        {"rotor speed",
         [] {
             auto *d = new TRpmSetFrm;
             d->Rpm = 3500;
             d->MinRpm = 100;
             return d;
         },
         [](QDialog *d) { return As<TRpmSetFrm>(d)->RpmEd; }, [](QDialog *d) { return As<TRpmSetFrm>(d)->OKBtn; }, "50000", "12000",
         [](QDialog *d) { return QString::number(As<TRpmSetFrm>(d)->Rpm); }, "12000"},
        {"step temperature",
         [] {
             auto *d = new TTempSetFrm;
             d->HideStatus();
             d->HideTolerance();
             d->CurrentTemperature = 20;
             return d;
         },
         [](QDialog *d) { return As<TTempSetFrm>(d)->Edit1; }, [](QDialog *d) { return As<TTempSetFrm>(d)->OKBtn; }, "99", "22",
         [](QDialog *d) { return QString::number(As<TTempSetFrm>(d)->GetTemperature()); }, "22"},
        {"temperature with its tolerance",
         [] {
             auto *d = new TTempSetFrm;
             d->CurrentTemperature = 20;
             return d;
         },
         [](QDialog *d) { return As<TTempSetFrm>(d)->Edit1; }, [](QDialog *d) { return As<TTempSetFrm>(d)->OKBtn; }, "41", "5",
         [](QDialog *d) { return QString::number(As<TTempSetFrm>(d)->GetTemperature()); }, "5"},
        {"step time",
         [] {
             auto *d = new TSetFullTimeFrm;
             d->SetTimeText(QStringLiteral("00:10:00"));
             return d;
         },
         [](QDialog *d) { return As<TSetFullTimeFrm>(d)->TimeEd; }, [](QDialog *d) { return As<TSetFullTimeFrm>(d)->OKBtn; },
         "1:30", "0:20:00", [](QDialog *d) { return As<TSetFullTimeFrm>(d)->GetTimeText(); }, "00:20:00"},
        {"scan count",
         [] {
             auto *d = new TScanPeriod;
             d->Value = 12;
             return d;
         },
         [](QDialog *d) { return As<TScanPeriod>(d)->ScansEd; }, [](QDialog *d) { return As<TScanPeriod>(d)->OKBtn; }, "0", "2",
         [](QDialog *d) { return QString::number(As<TScanPeriod>(d)->Value); }, "2"},
        {"scan duration",
         [] {
             auto *d = new TScanPeriod;
             d->Value = -3600;
             return d;
         },
         [](QDialog *d) { return As<TScanPeriod>(d)->DurationEd; }, [](QDialog *d) { return As<TScanPeriod>(d)->OKBtn; }, "0:00",
         "2:15", [](QDialog *d) { return QString::number(As<TScanPeriod>(d)->Value); }, "-8100"},
        {"run time",
         [] { return new TTimeSetFrm; },
         [](QDialog *d) { return As<TTimeSetFrm>(d)->TimeSetTxt; }, [](QDialog *d) { return As<TTimeSetFrm>(d)->OKBtn; }, "000199",
         "000230", [](QDialog *d) { return As<TTimeSetFrm>(d)->GetTimeText(); }, "0002:30"},
    };
}

class NumberDialogs : public MethodWindowsTest
{
protected:
    // The dialog shown and active, as the prompt shows it.
    std::unique_ptr<QDialog> Open(const TDialogCase &c)
    {
        std::unique_ptr<QDialog> d(c.Make());
        d->show();
        QApplication::setActiveWindow(d.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(d.get()));
        return d;
    }
    // Types over the field's text, as after the dialog opened.
    static void TypeOver(QLineEdit *field, const char *text)
    {
        field->selectAll();
        QTest::keyClicks(field, QString::fromLatin1(text));
    }
};

TEST_F(NumberDialogs, OpenWithTheFocusInTheFieldItsTextSelected)
{
    for (const TDialogCase &c : Dialogs()) {
        SCOPED_TRACE(c.Name);
        auto d = Open(c);
        QLineEdit *field = c.Field(d.get());
        EXPECT_TRUE(field->hasFocus());
        if (field->inputMask().isEmpty()) { // a mask is typed over from its first place
            EXPECT_EQ(field->selectedText(), field->text());
        }
        EXPECT_TRUE(c.Ok(d.get())->isDefault());
    }
}

// A click on OK leaves the field before it arrives; what the field refused
// then keeps the dialog open.
TEST_F(NumberDialogs, AClickOnOkWithARefusedValueKeepsTheDialogOpen)
{
    for (const TDialogCase &c : Dialogs()) {
        SCOPED_TRACE(c.Name);
        auto d = Open(c);
        QLineEdit *field = c.Field(d.get());
        TypeOver(field, c.Refused);
        QTest::mouseClick(c.Ok(d.get()), Qt::LeftButton);
        EXPECT_TRUE(d->isVisible());
        EXPECT_NE(d->result(), QDialog::Accepted);
        EXPECT_FALSE(TFieldMessage::Shown(field).isEmpty());
        EXPECT_TRUE(field->hasFocus());
        EXPECT_EQ(field->selectedText(), field->displayText());

        // The correction typed then is taken.
        TypeOver(field, c.Taken);
        QTest::mouseClick(c.Ok(d.get()), Qt::LeftButton);
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_EQ(c.Result(d.get()), QString::fromLatin1(c.Expected));
    }
}

TEST_F(NumberDialogs, ReturnIsOkAndARefusalKeepsTheFocusForTheCorrection)
{
    for (const TDialogCase &c : Dialogs()) {
        SCOPED_TRACE(c.Name);
        auto d = Open(c);
        QLineEdit *field = c.Field(d.get());
        TypeOver(field, c.Refused);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(d->isVisible());
        EXPECT_FALSE(TFieldMessage::Shown(field).isEmpty());
        EXPECT_TRUE(field->hasFocus());

        TypeOver(field, c.Taken);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_EQ(c.Result(d.get()), QString::fromLatin1(c.Expected));
    }
}

// A key that can't be part of the value stays as typed and is told at once:
// the field never holds another number than the one typed, and Return
// refuses it as it was typed.
TEST_F(NumberDialogs, AKeyThatCantBePartOfTheValueIsToldAndNeverMakesAnotherOne)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English));
    const struct {
        const char *Dialog, *Typed, *KeyTold, *Refusal;
    } cases[] = {
        {"rotor speed", "2o000", "\"o\" can't be part of a whole number here: the field takes a whole number from 100 to 42000.",
         "\"2o000\" is not a number, so 3500 is kept (a whole number from 100 to 42000)."},
        {"step temperature", "22.5", "\".\" can't be part of a whole number here: the field takes a whole number from 0 to 40.",
         "22.5 is not a whole number, so 20 is kept (a whole number from 0 to 40)."},
        {"scan count", "abc", "\"a\" can't be part of a whole number here: the field takes a whole number from 1 to 10000.",
         "\"abc\" is not a number, so 12 is kept (a whole number from 1 to 10000)."},
        {"step time", "::", "",
         "\"::\" is not a time as HHH:MM:SS, so 00:10:00 is kept (hours 0 to 999, minutes and seconds 0 to 59 each: HHH:MM:SS)."},
        {"step time", "1:3o:00", "\"o\" can't be part of a time: the field takes hours, minutes and seconds as HHH:MM:SS.",
         "\"3o\" is not a number of minutes, so 00:10:00 is kept (hours 0 to 999, minutes and seconds 0 to 59 each: HHH:MM:SS)."},
        {"scan duration", "1:3o", "\"o\" can't be part of a time: the field takes hours and minutes as HHH:MM.",
         "\"3o\" is not a number of minutes, so 01:00 is kept (hours 0 to 999, minutes 0 to 59, at least 00:01)."},
    };
    const std::vector<TDialogCase> dialogs = Dialogs();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed);
        const auto found = std::find_if(dialogs.begin(), dialogs.end(), [&](const TDialogCase &d) { return QByteArray(d.Name) == c.Dialog; });
        ASSERT_NE(found, dialogs.end());
        auto d = Open(*found);
        QLineEdit *field = found->Field(d.get());
        TypeOver(field, c.Typed);
        EXPECT_EQ(field->text(), QString::fromLatin1(c.Typed));
        EXPECT_EQ(TFieldMessage::Shown(field).toStdString(), c.KeyTold);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(TFieldMessage::Shown(field).toStdString(), c.Refusal);
    }
    QLocale::setDefault(before);

    // A mask drops the key, and the next digit takes its place: the first OK
    // shows the time that stands, the next takes it.
    auto d = Open(dialogs.back());
    auto *run = As<TTimeSetFrm>(d.get());
    TypeOver(run->TimeSetTxt, "1o30");
    QTest::keyClick(run->TimeSetTxt, Qt::Key_Return);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(TFieldMessage::Shown(run->TimeSetTxt),
              "\"o\" can't be part of a time, so it was not typed: the field takes hours and minutes as HHHH:MM. Check the time, then OK.");
    EXPECT_TRUE(run->TimeSetTxt->hasFocus());
    QTest::keyClick(run->TimeSetTxt, Qt::Key_Return);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(run->GetTimeText(), "1300:00");
}

} // namespace
