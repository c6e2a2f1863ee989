/*
 * Lets the user pick a note type, enter one line of text and store it as a single row of the notes
 * table. The constructor fills the type list from the database, a pick sets NoteType, and OK runs
 * SaveNote, which writes straight to the table instead of collecting notes first. ExperimentNumber
 * has to be set before OK, as it goes into the row as it stands.
 */
#include "setup/NotesForm.h"

#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/ErrorLog.h"
#include "core/Utility.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TNotesForm::TNotesForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NotesForm"));
    setWindowTitle(QStringLiteral("Enter new note..."));
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Note type"), this), 0, 0);
    CBNoteType = new QComboBox(this);
    CBNoteType->setObjectName(QStringLiteral("CBNoteType"));
    grid->addWidget(CBNoteType, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Note:"), this), 1, 0);
    NoteEdit = new QLineEdit(this);
    NoteEdit->setObjectName(QStringLiteral("NoteEdit"));
    grid->addWidget(NoteEdit, 1, 1);
    auto *buttons = new QHBoxLayout;
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    grid->addLayout(buttons, 2, 0, 1, 2);

    if (XLMTables) {
        TXLTable *types = XLMTables->NoteType;
        XLMTables->SetTableFilter(types, QString());
        for (types->First(); !types->Eof(); types->Next())
            CBNoteType->addItem(types->FieldByName(DBField::NoteType::NoteType).AsString(),
                                types->FieldByName(DBField::NoteType::NoteTypeID).AsInteger());
        XLMTables->ClearTableFilter(types);
    }
    // Qt selects the first item added to an empty combo box; clearing that keeps the display in
    // step with NoteType, which is still 0.
    CBNoteType->setCurrentIndex(-1);
    NoteEdit->setMaxLength(240);
    // The activated signal is sent only for a choice by the user, so setting the index in code
    // leaves NoteType alone.
    connect(CBNoteType, &QComboBox::activated, this, &TNotesForm::CBNoteTypeClick);
    connect(OKBtn, &QPushButton::clicked, this, &TNotesForm::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TNotesForm::~TNotesForm() = default;

void TNotesForm::CBNoteTypeClick(int index)
{
    // The type is the ID stored with the item, not its position, so gaps or a different order in
    // the table do not matter.
    if (index >= 0)
        NoteType = CBNoteType->itemData(index).toInt();
}

bool TNotesForm::SaveNote()
{
    bool ok = XLMTables != nullptr;
    if (ok) {
        TXLTable *t = XLMTables->Notes;
        t->Close();
        t->SetFiltered(false);
        // The chain stops at the first step that fails, so Post is reached only when all four
        // fields were accepted.
        ok = t->Open() && t->Append() && t->FieldByName(DBField::ExperimentNotes::ExperimentNumber).SetAsInteger(ExperimentNumber)
             && t->FieldByName(DBField::ExperimentNotes::NoteType).SetAsInteger(NoteType)
             && t->FieldByName(DBField::ExperimentNotes::Note).SetAsString(NoteEdit->text())
             && t->FieldByName(DBField::ExperimentNotes::TimeStamp).SetAsString(Utility::StampText()) && t->Post();
        // Gives up a row that was begun but not posted before the table is closed.
        if (!ok)
            t->Cancel();
        t->Close();
    }
    if (!ok)
        AddError(QStringLiteral("NotesForm: the note could not be stored for Experiment: %1").arg(ExperimentNumber));
    return ok;
}

void TNotesForm::OKBtnClick()
{
    SaveNote();
    accept();
}
