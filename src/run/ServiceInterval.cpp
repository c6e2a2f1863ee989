/*
 * Shows and edits the service intervals of the instrument and its two light sources, and decides
 * which service is due. Dates and intervals live in the settings store, while run times come from
 * the LightSources table; the window keeps no copy of its own, so ShowState rereads both after an
 * edit or a reset. Focus events drive the edits: entering one attaches the shared number checker
 * to it, and leaving it stores a valid value. The due tests read only stored values, which lets
 * CheckServiceDue run them on a form that is never shown.
 */
#include "run/ServiceInterval.h"

#include "acquisition/Flolaser.h"
#include "acquisition/Opticalsystems.h"
#include "core/Clock.h"
#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/ErrorLog.h"
#include "core/Numberedit.h"
#include "core/Prompt.h"
#include "core/Registryfrm.h"
#include "core/Utility.h"
#include "core/XLTable.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Resets and due tests take the time from the same clock object, so a replaced clock moves both
// together.
QDateTime Now()
{
    return TClock::Current().Now();
}

// The time of day is dropped, and an invalid date gives an empty text.
QString ShortDate(const QDateTime &when)
{
    return QLocale().toString(when.date(), QLocale::ShortFormat);
}

// Cuts the fraction off instead of rounding, as InstrumentDue does with its interval: 30.9 shows
// as 30.
QString Whole(double value)
{
    return QString::number(static_cast<qint64>(std::trunc(value)));
}

// Compares in seconds, and reaching the limit already counts as due: an interval of 100 hours is
// due from 360000 seconds on. With an interval of 0 even an unused source is due.
bool HoursDue(double runSeconds, double intervalHours)
{
    return runSeconds >= std::trunc(intervalHours * 3600.0);
}

QLabel *Overdue(QWidget *parent, const char *name)
{
    auto *label = new QLabel(QStringLiteral("OVERDUE"), parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("background-color: red; color: white; font-weight: bold; padding: 2px 6px;"));
    // Hidden explicitly, so that showing the dialog does not reveal the label along with its other
    // children; ShowState decides.
    label->hide();
    return label;
}
}

// The flags ask for a title bar without a close button. Together with the empty reject(), which
// swallows Esc, this leaves OK as the way out.
TServiceIntFrm::TServiceIntFrm(QWidget *parent, TRegFrm *settings)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), FSettings(settings),
      FNumber(new TNumberEdit(this))
{
    setObjectName(QStringLiteral("ServiceIntFrm"));
    setWindowTitle(QStringLiteral("Sevice interval settings"));

    auto label = [](QWidget *parent, const char *name) {
        auto *l = new QLabel(parent);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto edit = [this](QWidget *parent, const char *name) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QLatin1String(name));
        e->setMaximumWidth(80);
        // Focus changes of the edit reach eventFilter through this; without it no typed interval
        // would be checked or stored on leaving.
        e->installEventFilter(this);
        return e;
    };
    auto button = [](QWidget *parent, const char *name) {
        auto *b = new QPushButton(QStringLiteral("Reset"), parent);
        b->setObjectName(QLatin1String(name));
        // A QDialog presses an auto-default button on Enter, so Enter in an edit could otherwise
        // record a service.
        b->setAutoDefault(false);
        return b;
    };

    auto *instrument = new QGroupBox(QStringLiteral("INSTRUMENT"), this);
    LastServTxt = label(instrument, "LastServTxt");
    SinceTxt = label(instrument, "SinceTxt");
    Edit1 = edit(instrument, "Edit1");
    BitBtn2 = button(instrument, "BitBtn2");
    IODTxt = Overdue(instrument, "IODTxt");
    auto *g = new QGridLayout(instrument);
    g->addWidget(new QLabel(QStringLiteral("Last serviced: "), instrument), 0, 0);
    g->addWidget(LastServTxt, 0, 1);
    g->addWidget(SinceTxt, 0, 2, Qt::AlignRight);
    g->addWidget(new QLabel(QStringLiteral("days ago."), instrument), 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Service interval: "), instrument), 1, 0);
    g->addWidget(Edit1, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("days."), instrument), 1, 2);
    g->addWidget(new QLabel(QStringLiteral("1 to 1000"), instrument), 1, 3);
    g->addWidget(BitBtn2, 0, 4);
    g->addWidget(IODTxt, 1, 4);
    g->setColumnStretch(3, 1);

    // Builds the same group for either light source. The widget pointers are passed by reference
    // because the lambda fills the members themselves.
    auto source = [&](const char *title, QLabel *&last, const char *lastName, QLabel *&hours, const char *hoursName,
                      QLineEdit *&interval, const char *editName, QPushButton *&reset, const char *resetName,
                      QLabel *&overdue, const char *overdueName) {
        auto *box = new QGroupBox(QLatin1String(title), this);
        last = label(box, lastName);
        hours = label(box, hoursName);
        interval = edit(box, editName);
        reset = button(box, resetName);
        overdue = Overdue(box, overdueName);
        auto *grid = new QGridLayout(box);
        grid->addWidget(new QLabel(QStringLiteral("Last serviced: "), box), 0, 0);
        grid->addWidget(last, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("Usage-"), box), 0, 2, Qt::AlignRight);
        grid->addWidget(hours, 0, 3);
        grid->addWidget(new QLabel(QStringLiteral("Service interval: "), box), 1, 0);
        grid->addWidget(interval, 1, 1);
        grid->addWidget(new QLabel(QStringLiteral("hours."), box), 1, 2);
        grid->addWidget(new QLabel(QStringLiteral("100 to 10000"), box), 1, 3);
        grid->addWidget(reset, 0, 4);
        grid->addWidget(overdue, 1, 4);
        // The spare width goes to column 3, which keeps Reset and the overdue label at the right
        // edge.
        grid->setColumnStretch(3, 1);
        return box;
    };
    QGroupBox *fluorescence = source("FLUORESCENCE SOURCE", LastFloTxt, "LastFloTxt", FHoursTxt, "FHoursTxt", Edit2,
                                     "Edit2", BitBtn3, "BitBtn3", FODTxt, "FODTxt");
    QGroupBox *absorbance = source("ABSORBANCE SOURCE", LastAbsTxt, "LastAbsTxt", AbsHoursTxt, "AbsHoursTxt", Edit3,
                                   "Edit3", BitBtn4, "BitBtn4", AODTxt, "AODTxt");
    BitBtn4->setEnabled(false);

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(instrument);
    layout->addWidget(fluorescence);
    layout->addWidget(absorbance);
    layout->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, &TServiceIntFrm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TServiceIntFrm::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TServiceIntFrm::BitBtn3Click);
}

int TServiceIntFrm::WholeDays(const QDateTime &from, const QDateTime &to)
{
    // Calendar days of the local clock, less one when the time of day is not yet reached.
    qint64 days = from.date().daysTo(to.date());
    // Counts only completed 24-hour steps of the clock, in both directions. From the 1st at 15:00
    // to the 3rd at 09:00 the dates differ by 2, but the result is 1; with the two swapped it is
    // -1.
    if (days > 0 && to.time() < from.time())
        --days;
    else if (days < 0 && to.time() > from.time())
        ++days;
    return static_cast<int>(days);
}

// Gives 0 when there is no table, the filter is refused or no row matches, so a source without a
// row looks unused.
double TServiceIntFrm::SourceRunTime(int system)
{
    if (!XLMTables || !XLMTables->LightSources)
        return 0.0;
    TXLTable *table = XLMTables->LightSources;
    double seconds = 0.0;
    if (XLMTables->SetTableFilter(table, QStringLiteral("System = ") + QString::number(system)) && !table->IsEmpty())
        seconds = table->FieldByName(DBField::LightSources::RunTime).AsFloat();
    // Cleared on success and failure alike, since the table object is shared and a filter left on
    // would hide the other rows from its next user.
    XLMTables->ClearTableFilter(table);
    return seconds;
}

bool TServiceIntFrm::InstrumentDue()
{
    const TSettingsAccess reg(FSettings);
    // Due on the day the interval is reached: with 365 days stored, day 364 is not due and day 365
    // is.
    return WholeDays(reg->ReadDate(Setting::LastServiceTime), Now()) >= std::trunc(reg->ReadNumber(Setting::ServiceInterval));
}

bool TServiceIntFrm::FluorescenceDue()
{
    return HoursDue(SourceRunTime(FluorescenceSystem), TSettingsAccess(FSettings)->ReadNumber(Setting::FloServiceInterval));
}

bool TServiceIntFrm::AbsorbanceDue()
{
    return HoursDue(SourceRunTime(AbsorbanceSystem), TSettingsAccess(FSettings)->ReadNumber(Setting::AbsServiceInterval));
}

void TServiceIntFrm::CheckServiceDue(QWidget *parent, TRegFrm *settings)
{
    TServiceIntFrm form(parent, settings);
    // Without a contact the reminder ends at "due".
    const QString contact = TSettingsAccess(settings)->ReadText(Setting::ServiceContact).trimmed();
    const QString clause = contact.isEmpty() ? QStringLiteral(".") : QStringLiteral(". Contact ") + contact;
    const struct {
        bool (TServiceIntFrm::*Due)();
        const char *What;
    } checks[] = {{&TServiceIntFrm::InstrumentDue, "Instrument"},
                  {&TServiceIntFrm::FluorescenceDue, "Fluorescence system"},
                  {&TServiceIntFrm::AbsorbanceDue, "Absorbance system"}};
    // The checks are independent, so one start can bring up to three boxes, one after the other.
    for (const auto &check : checks) {
        if (!(form.*check.Due)())
            continue;
        const QString due = QLatin1String(check.What) + QStringLiteral(" service due");
        TPrompt::Current().Message(TPrompt::Information, QString(), due + clause);
        // The log entry leaves out the contact, which only the box shows.
        AddError(due);
    }
}

void TServiceIntFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ShowState();
}

// Replaces what the edits hold with the stored values, so a typed value must be stored before this
// runs. FUpdating is set while the edits are filled, and eventFilter and EditExit do nothing
// during that time.
void TServiceIntFrm::ShowState()
{
    const TSettingsAccess reg(FSettings);
    const QDateTime last = reg->ReadDate(Setting::LastServiceTime);
    LastServTxt->setText(ShortDate(last));
    SinceTxt->setText(QString::number(WholeDays(last, Now())));
    FUpdating = true;
    Edit1->setText(Whole(reg->ReadNumber(Setting::ServiceInterval)));
    FUpdating = false;
    LastFloTxt->setText(ShortDate(reg->ReadDate(Setting::LastFloServiceTime)));
    LastAbsTxt->setText(ShortDate(reg->ReadDate(Setting::LastAbsServiceTime)));
    FHoursTxt->setText(Utility::SecondsToHMS(SourceRunTime(FluorescenceSystem)));
    AbsHoursTxt->setText(Utility::SecondsToHMS(SourceRunTime(AbsorbanceSystem)));
    FUpdating = true;
    Edit2->setText(Whole(reg->ReadNumber(Setting::FloServiceInterval)));
    Edit3->setText(Whole(reg->ReadNumber(Setting::AbsServiceInterval)));
    FUpdating = false;
    IODTxt->setVisible(InstrumentDue());
    FODTxt->setVisible(FluorescenceDue());
    AODTxt->setVisible(AbsorbanceDue());
}

// Only watches: the event is passed on in every case, so the edit still handles its own focus
// change.
bool TServiceIntFrm::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (!FUpdating && (edit == Edit1 || edit == Edit2 || edit == Edit3)) {
        if (event->type() == QEvent::FocusIn) {
            FActiveEdit = edit;
            if (edit == Edit1)
                FNumber->Attach(edit, 1, 1000, true);
            else
                FNumber->Attach(edit, 10, 10000, true);
        } else if (event->type() == QEvent::FocusOut && edit == FActiveEdit) {
            EditExit(edit);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TServiceIntFrm::EditExit(QLineEdit *edit)
{
    if (FUpdating || !edit)
        return;
    // A direct call may come without a focus-in, leaving the checker on another edit or on none;
    // attaching here makes the limits fit this edit.
    if (FNumber->Edit != edit)
        FNumber->Attach(edit, edit == Edit1 ? 1 : 10, edit == Edit1 ? 1000 : 10000, true);
    FNumber->Exit(); // rejected: the text it held when entered
    FActiveEdit = nullptr;
    // An invalid value leaves the setting as it was.
    if (FNumber->IsValid()) {
        const TSettingsAccess reg(FSettings);
        if (edit == Edit1)
            reg->WriteNumber(Setting::ServiceInterval, FNumber->Value);
        else if (edit == Edit2)
            reg->WriteNumber(Setting::FloServiceInterval, FNumber->Value);
        else
            reg->WriteNumber(Setting::AbsServiceInterval, FNumber->Value);
    }
    // Brings back the stored text and updates the overdue labels at once, as a new interval can
    // change what is due.
    ShowState();
}

// Only a close from the window system is treated as OK; a close the program itself causes, such as
// one from done(), must not run it again. QDialog::closeEvent comes last because it refuses to
// close a dialog that is still visible after reject(), which does nothing here.
void TServiceIntFrm::closeEvent(QCloseEvent *event)
{
    // Some window managers draw a close box whatever the flags ask: from
    // there it does what OK does, so that nothing drawn does nothing.
    if (event->spontaneous() && isVisible())
        BitBtn1Click();
    QDialog::closeEvent(event);
}

void TServiceIntFrm::BitBtn1Click()
{
    // A value still being typed is stored as leaving its edit would.
    if (FActiveEdit)
        EditExit(FActiveEdit);
    done(QDialog::Accepted);
}

void TServiceIntFrm::BitBtn2Click()
{
    // The days since service drop to 0, so with an interval of 1 or more the overdue label goes
    // away in ShowState.
    TSettingsAccess(FSettings)->WriteDate(Setting::LastServiceTime, Now());
    ShowState();
}

void TServiceIntFrm::BitBtn3Click()
{
    // The date is recorded first and stays recorded even if the run time below cannot be reset.
    TSettingsAccess(FSettings)->WriteDate(Setting::LastFloServiceTime, Now());
    if (XLMTables && XLMTables->LightSources) {
        TXLTable *table = XLMTables->LightSources;
        bool ok = XLMTables->SetTableFilter(table, QStringLiteral("System = ") + QString::number(FluorescenceSystem));
        if (ok && !table->IsEmpty()) {
            // The chain stops at the first step that fails, and Cancel then drops the half-made
            // edit. A missing row is not an error: ok stays true and nothing is logged.
            ok = table->Edit() && table->FieldByName(DBField::LightSources::RunTime).SetAsFloat(0.0) && table->Post();
            if (!ok)
                table->Cancel();
        }
        XLMTables->ClearTableFilter(table);
        if (!ok)
            AddError(QStringLiteral("Service interval: the fluorescence source's run time could not be reset"));
    }
    // The laser counts on from 0, and does not write its old hours back.
    if (TFloLaser *laser = OpticalSystems ? OpticalSystems->FluorescenceLaser() : nullptr) {
        laser->RunTime = 0.0;
        laser->ReadDB();
    }
    // Comes last, so that the hours and the overdue label are read after the row was reset.
    ShowState();
}
