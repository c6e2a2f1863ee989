/*
 * Runs the dialog on the shared StepperData table, whose current row is the row being edited. The
 * list FFields drives everything: ShowRow fills the edits from it, eventFilter checks single
 * entries by it and StoreRow writes the row back through it. FChanged decides whether OK asks
 * about saving; ShowRow clears it whenever a row is loaded. After a save the axis reads its row
 * again, which closes the table, so OKbtnClick has to reopen it and find its place.
 */
#include "instrument/StepperSettings.h"

#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/Definitions.h"
#include "core/Numberedit.h"
#include "core/Prompt.h"
#include "core/XLTable.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

namespace {
// Wide enough to act as no real bound: the entry check is there to reject text that is not a
// number, not to limit the value.
constexpr double Limit = 1e12;
}

TStepperSettings::TStepperSettings(QWidget *parent) : QDialog(parent), FNumber(new TNumberEdit(this))
{
    setObjectName(QStringLiteral("StepperSettings"));
    setWindowTitle(QStringLiteral("Stepper Settings"));
    auto *grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Stepper for:"), this), row, 0);
    SText = new QLabel(this);
    SText->setObjectName(QStringLiteral("SText"));
    grid->addWidget(SText, row++, 1);

    // Creates one labelled edit and registers it in FFields. The row counter advances only with
    // the second widget, so label and edit share a grid row. The field text must be the exact
    // column name, because ShowRow and StoreRow look the field up by it.
    auto add = [&](QLineEdit *&edit, const char *name, const char *text, const char *field, bool integer, bool setsChanged) {
        edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        grid->addWidget(new QLabel(QLatin1String(text), this), row, 0);
        grid->addWidget(edit, row++, 1);
        edit->installEventFilter(this);
        FFields.append({edit, field, integer, setsChanged});
    };
    add(DBEdit1, "DBEdit1", "Default step size (in um) for 'TakeAStep' function ", "StepSize", true, true);
    add(DBEdit2, "DBEdit2", "Offset: instrument calibration point  (e.g. 5.85 cm or 230 nm) ", "Offset", false, true);
    add(DBEdit3, "DBEdit3", "Stepper position (in um) at CalibationPoint (e.g. 10034.62 at 5.85 cm ) ", "CalibrationPoint", false, true);
    add(DBEdit4, "DBEdit4", "Slope: convert from stepper postion (um) to real units (cm or wavelength) ", "Slope", false, true);
    add(UnitNumEd, "UnitNumEd", "Unit number", "UnitNumber", true, true);
    add(DBEdit5, "DBEdit5", "Maximum: maximum allowed position for stepper", "Maximum", false, false);
    add(DBEdit6, "DBEdit6", "Minimum: minimum allowed position for stepper", "Minimum", false, false);
    auto *formula = new QLabel(QStringLiteral("Position (in instrument units) = Offset+Slope*(CurrentPosition-CalibrationPoint)"), this);
    formula->setObjectName(QStringLiteral("StaticText3"));
    grid->addWidget(formula, row++, 0, 1, 2);
    // textEdited fires for typing but not for setText, so filling the edit in ShowRow does not
    // count as a change.
    connect(DBEdit1, &QLineEdit::textEdited, this, [this] { FChanged = true; });

    auto *nav = new QHBoxLayout;
    auto navButton = [&](QPushButton *&b, const char *name, const char *text, int where) {
        b = new QPushButton(QLatin1String(text), this);
        b->setObjectName(QLatin1String(name));
        // Otherwise Enter in an edit could press a navigation button, and the row loaded by it
        // would overwrite what was typed.
        b->setAutoDefault(false);
        nav->addWidget(b);
        // The position code is captured by value because the connection outlives this lambda's
        // call.
        connect(b, &QPushButton::clicked, this, [this, where] { Navigate(where); });
    };
    navButton(FirstBtn, "DBNavigator1First", "|<", 0);
    navButton(PriorBtn, "DBNavigator1Prior", "<", 1);
    navButton(NextBtn, "DBNavigator1Next", ">", 2);
    navButton(LastBtn, "DBNavigator1Last", ">|", 3);
    grid->addLayout(nav, row++, 0, 1, 2);

    auto *buttons = new QHBoxLayout;
    OKbtn = new QPushButton(QStringLiteral("OK"), this);
    OKbtn->setObjectName(QStringLiteral("OKbtn"));
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addWidget(OKbtn);
    buttons->addWidget(BitBtn2);
    grid->addLayout(buttons, row++, 0, 1, 2);
    connect(OKbtn, &QPushButton::clicked, this, &TStepperSettings::OKbtnClick);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TStepperSettings::~TStepperSettings() = default;

// Returns the dialog's result code. The table is closed at the end however the dialog was left,
// since ShowRow opened it and the steppers use the same one.
int TStepperSettings::Execute(QWidget *parent)
{
    auto *window = new TStepperSettings(parent);
    window->ShowRow();
    const int result = TPrompt::Current().Exec(window);
    if (TXLTable *table = window->Table())
        table->Close();
    delete window;
    return result;
}

// The table belongs to XLMTables and is null without it, so callers check the result each time.
TXLTable *TStepperSettings::Table() const
{
    return XLMTables ? XLMTables->StepperData : nullptr;
}

void TStepperSettings::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ShowRow();
}

void TStepperSettings::ShowRow()
{
    TXLTable *table = Table();
    if (table && !table->Active())
        table->Open();
    // Without a current row the edits and the axis name are shown empty.
    const bool have = table && table->Active() && !table->IsEmpty();
    // In the user's number format, as the entry check reads them.
    QLocale locale;
    // StoreRow rejects group separators, so they must not be shown either: in an English locale
    // 10034.62 would appear as 10,034.62 and then be refused on saving.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    for (const FieldEdit &f : std::as_const(FFields)) {
        QString text;
        if (have) {
            // Fifteen significant digits bring back a typed decimal unchanged; the default of six
            // would turn 10034.62 into 10034.6, and saving would store the loss.
            const TXLField field = table->FieldByName(QLatin1String(f.field));
            text = f.integer ? locale.toString(field.AsInteger()) : locale.toString(field.AsFloat(), 'g', 15);
        }
        f.edit->setText(text);
    }
    SText->setText(have && Definitions ? Definitions->GetSystemString(table->FieldByName(DBField::StepperData::StepperType).AsInteger())
                                       : QString());
    FChanged = false;
}

// Moving loads the new row through ShowRow, so entries typed but not saved are dropped and
// FChanged is cleared.
void TStepperSettings::Navigate(int where)
{
    TXLTable *table = Table();
    if (!table || !table->Active())
        return;
    switch (where) {
    case 0: table->First(); break;
    case 1: table->Prior(); break;
    case 2: table->Next(); break;
    default: table->Last(); break;
    }
    ShowRow();
}

// Watches the events without consuming them; the edits still get their normal focus and mouse
// handling.
bool TStepperSettings::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut || event->type() == QEvent::MouseButtonPress) {
        for (const FieldEdit &f : std::as_const(FFields)) {
            if (f.edit != watched)
                continue;
            // A click into such a field already counts as a change, so OK may ask about saving
            // although the text is the same.
            if (event->type() == QEvent::MouseButtonPress && f.setsChanged)
                FChanged = true;
            else if (event->type() == QEvent::FocusIn)
                FNumber->Attach(f.edit, -Limit, Limit, f.integer);
            else if (event->type() == QEvent::FocusOut && FNumber->Edit == f.edit)
                FNumber->Exit(); // a text that is no number gets its previous text back
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Works in two passes, so one bad entry leaves the whole row untouched. Returns false when there
// is no row, an entry is not a number, or the table refuses the change.
bool TStepperSettings::StoreRow()
{
    TXLTable *table = Table();
    if (!table || !table->Active() || table->IsEmpty())
        return false;
    // Every field must hold a number before anything is written.
    QList<QVariant> values;
    QLocale locale;
    // In an English locale 10,034 is refused here rather than read as 10034.
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    for (const FieldEdit &f : std::as_const(FFields)) {
        bool ok = false;
        const QString text = f.edit->text().trimmed();
        if (f.integer)
            values.append(locale.toInt(text, &ok));
        else
            values.append(locale.toDouble(text, &ok));
        if (!ok) {
            TPrompt::Error(QStringLiteral("'%1' is not a valid number.").arg(f.edit->text()), windowTitle());
            f.edit->setFocus();
            return false;
        }
    }
    if (!table->Edit())
        return false;
    // Every pass of the loop above appended one value or returned, so values[i] belongs to
    // FFields[i].
    for (int i = 0; i < FFields.size(); ++i)
        table->FieldByName(QLatin1String(FFields[i].field)).SetValue(values[i]);
    if (!table->Post()) {
        // Ends the edit begun above, so the table does not stay in edit mode with a half-stored
        // row.
        table->Cancel();
        TPrompt::Error(table->LastError(), windowTitle());
        return false;
    }
    return true;
}

void TStepperSettings::OKbtnClick()
{
    TXLTable *table = Table();
    if (FChanged && table && table->Active() && !table->IsEmpty()) {
        const int type = table->FieldByName(DBField::StepperData::StepperType).AsInteger();
        // Type and record number are taken now because the axis closes the table when it reads its
        // row.
        const int recNo = table->RecNo();
        Stepper *axis = SteppingMotors ? SteppingMotors->FindUnit(type) : nullptr;
        // Answering no still closes the dialog with an accepted result; the database stays as it
        // was, and Changed() goes on returning true.
        if (TPrompt::YesNo(QStringLiteral("Do you want to save these settings in the database?"),
                           QStringLiteral("Change stored information"))) {
            if (!StoreRow())
                return; // the window stays open with the entries as typed
            if (axis)
                axis->ReadDB(); // closes the dataset
            if (!table->Active())
                table->Open();
            // Goes back to the row by counting: with recNo 2, First and two calls of Next end on
            // the third row. The Eof test stops the walk if the table has become shorter.
            table->First();
            for (int i = 0; i < recNo && !table->Eof(); ++i)
                table->Next();
            FChanged = false;
        }
    }
    accept();
}
