/*
 * Shows one method at a time in a dialog, lets the permitted values be changed and hands them to
 * TMethodCatalog to store. FillMethodCombo() sets SelectedID, ShowMethod() loads that method into
 * the controls, and SetEditState() locks or unlocks them by user level, earlier use and pause.
 * Edits live as text in StepGrid and the other controls until SaveMethod() reads them back through
 * ReadGrid(). In the paused editor the program's Steps list is shown and changed in place of the
 * stored steps. OK, Cancel and closing all pass through done(), which asks about unsaved changes.
 */
#include "setup/Methoddb2.h"

#include "core/Datamod.h"
#include "core/Enternumber.h"
#include "core/Prompt.h"
#include "core/Utility.h"
#include "core/XLUser.h"
#include "setup/Averaging.h"
#include "setup/Experiment.h"
#include "setup/MethodCatalog.h"
#include "setup/Notes.h"
#include "setup/RadialIncrements.h"
#include "setup/RpmSetFrm.h"
#include "setup/ScanPeriod.h"
#include "setup/SetFullTimeFrm.h"
#include "setup/ShowSteps.h"
#include "setup/StepTexts.h"
#include "setup/Steps.h"
#include "setup/Xlmethod.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString KSaveTitle = QStringLiteral("Values have changed");
const QString KSaveText = QStringLiteral("Do you want to save these changes");

QPushButton *NewButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // A QDialog lets Enter press an auto-default button; with this off, Enter in the editable name
    // box triggers none of these.
    b->setAutoDefault(false);
    return b;
}

QLabel *NewLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// A check box that shows its state and takes no clicks.
void SetReadOnly(QCheckBox *box, bool readOnly)
{
    // Mouse and keyboard are shut off separately, and the box stays enabled, so its state is drawn
    // in normal colours instead of greyed out.
    box->setAttribute(Qt::WA_TransparentForMouseEvents, readOnly);
    box->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
}

} // namespace

void TMethodCombo::showPopup()
{
    // The hook has to run before the list opens, while the name and SelectedID still belong to the
    // method being edited.
    if (BeforePopup)
        BeforePopup();
    QComboBox::showPopup();
}

TMetDB2Frm::TMetDB2Frm(QWidget *parent) : QDialog(parent), FShown(std::make_unique<TXLMethod>())
{
    setObjectName(QStringLiteral("MetDB2Frm"));
    setWindowTitle(QStringLiteral("Select method"));
    // Taken before any control can change something; done() gives it to RestoreChoice() if the
    // window is left without OK after methods were made or deleted.
    FOnOpen = TMethodCatalog::CurrentChoice();
    // Decided once for the life of the window. SetEditState() reads the pause afresh, so a run
    // paused after opening does not turn this window into the paused editor.
    PausedEditMode = Experiment && CurrentRun().ExperimentPaused && AccessLevel() >= TXLUser::UserAccount;

    MethodBanner = NewLabel(this, "MethodBanner");
    MethodBanner->setText(QStringLiteral("Select method"));
    MethodBanner->setAlignment(Qt::AlignCenter);
    MethodBanner->setMinimumHeight(28);

    MetCB = new TMethodCombo(this);
    MetCB->setObjectName(QStringLiteral("MetCB"));
    MetCB->setEditable(true);
    // Typing here renames the method shown. Without NoInsert, Enter would add the text as a new
    // entry that has no MethodID as its data.
    MetCB->setInsertPolicy(QComboBox::NoInsert);
    MetCB->setMinimumWidth(320);
    MetCB->BeforePopup = [this] { MetCBDropDown(); };
    auto *listRow = new QHBoxLayout;
    listRow->addWidget(new QLabel(QStringLiteral(" Select method: "), this));
    listRow->addWidget(MetCB, 1);

    auto *info = new QGridLayout;
    NumberTxt = NewLabel(this, "NumberTxt");
    AuthorTxt = NewLabel(this, "AuthorTxt");
    CreatedTxt = NewLabel(this, "CreatedTxt");
    LastUsedTxt = NewLabel(this, "LastUsedTxt");
    info->addWidget(new QLabel(QStringLiteral("Number: "), this), 0, 0);
    info->addWidget(NumberTxt, 0, 1);
    info->addWidget(new QLabel(QStringLiteral("Author: "), this), 0, 2);
    info->addWidget(AuthorTxt, 0, 3);
    info->addWidget(new QLabel(QStringLiteral("Created: "), this), 1, 0);
    info->addWidget(CreatedTxt, 1, 1);
    info->addWidget(new QLabel(QStringLiteral("Last used: "), this), 1, 2);
    info->addWidget(LastUsedTxt, 1, 3);
    info->setColumnStretch(1, 1);
    info->setColumnStretch(3, 1);

    auto *typeGroup = new QGroupBox(QStringLiteral("Method type"), this);
    SedVelCB = new QCheckBox(QStringLiteral("Sedimentation velocity"), typeGroup);
    SedVelCB->setObjectName(QStringLiteral("SedVelCB"));
    (new QVBoxLayout(typeGroup))->addWidget(SedVelCB);
    auto *priorGroup = new QGroupBox(QStringLiteral("Prior to starting method"), this);
    WaitForTempCB = new QCheckBox(QStringLiteral("Wait for temperature"), priorGroup);
    WaitForTempCB->setObjectName(QStringLiteral("WaitForTempCB"));
    (new QVBoxLayout(priorGroup))->addWidget(WaitForTempCB);
    auto *afterGroup = new QGroupBox(QStringLiteral("After method finishes"), this);
    StopCentrifugeCB = new QCheckBox(QStringLiteral("Stop centrifuge"), afterGroup);
    StopCentrifugeCB->setObjectName(QStringLiteral("StopCentrifugeCB"));
    (new QVBoxLayout(afterGroup))->addWidget(StopCentrifugeCB);
    auto *groups = new QHBoxLayout;
    groups->addWidget(typeGroup);
    groups->addWidget(priorGroup);
    groups->addWidget(afterGroup);

    // A flat button in place of a label, so that the delay can be clicked; its text is the value
    // that is saved.
    DelayTxt = NewButton(this, "DelayTxt", QStringLiteral("00:00:00"));
    DelayTxt->setFlat(true);
    DelayTxt->setCursor(Qt::PointingHandCursor);
    auto *delayRow = new QHBoxLayout;
    delayRow->addWidget(new QLabel(QStringLiteral("Delay after temperatrure reached. (Hr:Min:Sec)"), this));
    delayRow->addWidget(DelayTxt);
    delayRow->addStretch();

    StepsBanner = NewLabel(this, "StepsBanner");
    StepsBanner->setText(QStringLiteral("Steps"));
    StepsBanner->setAlignment(Qt::AlignCenter);
    StepsBanner->setMinimumHeight(28);
    StepGrid = new QTableWidget(this);
    StepGrid->setObjectName(QStringLiteral("StepGrid"));
    StepGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StepGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    StepGrid->verticalHeader()->hide();
    StepGrid->setMinimumHeight(180);

    StepPanel = new QWidget(this);
    StepPanel->setObjectName(QStringLiteral("StepPanel"));
    InsertStepBtn = NewButton(StepPanel, "InsertStepBtn", QStringLiteral("Insert step"));
    AppendStepBtn = NewButton(StepPanel, "AppendStepBtn", QStringLiteral("Append step"));
    DeleteStepBtn = NewButton(StepPanel, "DeleteStepBtn", QStringLiteral("Delete step"));
    auto *stepButtons = new QHBoxLayout(StepPanel);
    stepButtons->setContentsMargins(0, 0, 0, 0);
    stepButtons->addWidget(InsertStepBtn);
    stepButtons->addWidget(AppendStepBtn);
    stepButtons->addWidget(DeleteStepBtn);

    MethodPanel = new QWidget(this);
    MethodPanel->setObjectName(QStringLiteral("MethodPanel"));
    CopyBtn = NewButton(MethodPanel, "CopyBtn", QStringLiteral("Copy method"));
    NewBtn = NewButton(MethodPanel, "NewBtn", QStringLiteral("New method"));
    DeleteBtn = NewButton(MethodPanel, "DeleteBtn", QStringLiteral("Delete method"));
    auto *methodButtons = new QHBoxLayout(MethodPanel);
    methodButtons->setContentsMargins(0, 0, 0, 0);
    methodButtons->addWidget(CopyBtn);
    methodButtons->addWidget(NewBtn);
    methodButtons->addWidget(DeleteBtn);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(StepPanel);
    buttonRow->addStretch();
    buttonRow->addWidget(MethodPanel);

    DefaultsPanel = new QGroupBox(QStringLiteral("Method defaults"), this);
    DefaultsPanel->setObjectName(QStringLiteral("DefaultsPanel"));
    RevsTxt = NewLabel(DefaultsPanel, "RevsTxt");
    RevsBtn = NewButton(DefaultsPanel, "RevsBtn", QStringLiteral("Set default revs to average..."));
    IncrementTxt = NewLabel(DefaultsPanel, "IncrementTxt");
    IncrementBtn = NewButton(DefaultsPanel, "IncrementBtn", QStringLiteral("Set default radial increment..."));
    auto *defaults = new QGridLayout(DefaultsPanel);
    defaults->addWidget(new QLabel(QStringLiteral("Revolutions to average: "), DefaultsPanel), 0, 0);
    defaults->addWidget(RevsTxt, 0, 1);
    defaults->addWidget(RevsBtn, 0, 3);
    defaults->addWidget(new QLabel(QStringLiteral("Default radial increments:"), DefaultsPanel), 1, 0);
    defaults->addWidget(IncrementTxt, 1, 1);
    defaults->addWidget(new QLabel(QStringLiteral("um"), DefaultsPanel), 1, 2);
    defaults->addWidget(IncrementBtn, 1, 3);
    defaults->setColumnStretch(2, 1);

    OKBtn = NewButton(this, "OKBtn", QStringLiteral("OK"));
    CancelBtn = NewButton(this, "CancelBtn", QStringLiteral("Cancel"));
    auto *okRow = new QHBoxLayout;
    okRow->addStretch();
    okRow->addWidget(OKBtn);
    okRow->addWidget(CancelBtn);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MethodBanner);
    layout->addLayout(listRow);
    layout->addLayout(info);
    layout->addLayout(groups);
    layout->addLayout(delayRow);
    layout->addWidget(StepsBanner);
    layout->addWidget(StepGrid, 1);
    layout->addLayout(buttonRow);
    layout->addWidget(DefaultsPanel);
    layout->addLayout(okRow);
    resize(860, 640);

    // activated comes only from the user's choice and textEdited only from typing, so filling the
    // list by code neither loads a method nor marks it changed.
    connect(MetCB, qOverload<int>(&QComboBox::activated), this, &TMetDB2Frm::MetCBChange);
    connect(MetCB->lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (Editable)
            Changed = true;
    });
    // clicked, unlike toggled, is not sent by setChecked(), so ShowMethod() can set the box
    // without the handler replacing the stored delay by ten minutes.
    connect(SedVelCB, &QCheckBox::clicked, this, &TMetDB2Frm::SedVelCBClick);
    connect(DelayTxt, &QPushButton::clicked, this, &TMetDB2Frm::DelayTxtClick);
    // StepGridClick() counts rows from 1, so table row 2 is passed as 3, the number of that step.
    connect(StepGrid, &QTableWidget::cellClicked, this, [this](int row, int column) { StepGridClick(row + 1, column); });
    connect(AppendStepBtn, &QPushButton::clicked, this, &TMetDB2Frm::AppendStepBtnClick);
    connect(InsertStepBtn, &QPushButton::clicked, this, &TMetDB2Frm::InsertStepBtnClick);
    connect(DeleteStepBtn, &QPushButton::clicked, this, &TMetDB2Frm::DeleteStepBtnClick);
    connect(NewBtn, &QPushButton::clicked, this, &TMetDB2Frm::NewBtnClick);
    connect(CopyBtn, &QPushButton::clicked, this, &TMetDB2Frm::CopyBtnClick);
    connect(DeleteBtn, &QPushButton::clicked, this, &TMetDB2Frm::DeleteBtnClick);
    connect(RevsBtn, &QPushButton::clicked, this, &TMetDB2Frm::RevsBtnClick);
    connect(IncrementBtn, &QPushButton::clicked, this, &TMetDB2Frm::IncrementBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &TMetDB2Frm::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here, where TXLMethod is a complete type, because destroying the unique_ptr FShown needs
// it.
TMetDB2Frm::~TMetDB2Frm() = default;

int TMetDB2Frm::AccessLevel() const
{
    // With no user object the window behaves as for an Operator: methods can be chosen but not
    // edited.
    return XLUser ? XLUser->AccessID : TXLUser::OperatorAccount;
}

bool TMetDB2Frm::RunStarted() const
{
    return Experiment && CurrentRun().ExperimentStarted;
}

void TMetDB2Frm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show fills the window; a later one would otherwise load the method again over
    // unsaved edits.
    if (FShowing)
        return;
    FShowing = true;
    FillMethodCombo();
    ShowMethod();
}

// The first test takes the editable, unpaused case, so past it an editable method implies a pause
// for a User. A paused run then gives PausedLook if the window was opened during the pause, and
// otherwise UnchangedLook, which tells SetEditState() to leave the controls alone. A used method
// without a pause, and each level below User, end in LockedLook.
TMetDB2Frm::TLook TMetDB2Frm::ChooseLook(bool editable, int accessLevel, bool paused, bool pausedEditMode)
{
    const bool user = accessLevel >= TXLUser::UserAccount;
    if (editable && user && !paused)
        return FullEditLook;
    if ((editable || paused) && user)
        return pausedEditMode ? PausedLook : UnchangedLook;
    return LockedLook;
}

// Works from its arguments alone, with CanEditCell() supplying the live state. Level and
// editability rule out the whole grid before row and column are looked at; a paused run stands in
// for an editable method.
bool TMetDB2Frm::CellEditable(int row, int column, bool editable, int accessLevel, bool paused, bool pausedEditMode,
                              int current, bool sedimentationVelocity)
{
    if (accessLevel < TXLUser::UserAccount)
        return false;
    if (!editable && !paused)
        return false;
    if (row <= 0)
        return false;
    // row counts from 1: with current 2 in a paused run, rows 1 to 3 pass and row 4 is refused.
    if (paused && row - 1 > current)
        return false;
    // All steps of a sedimentation-velocity method share one temperature, so a single cell may not
    // be changed on its own during the pause.
    if (pausedEditMode && column == TemperatureColumn && sedimentationVelocity)
        return false;
    return true;
}

void TMetDB2Frm::FillMethodCombo()
{
    MetCB->clear();
    struct TEntry {
        QString Name;
        int32_t Id;
    };
    QList<TEntry> entries;
    if (XLMTables) {
        QSqlQuery q(XLMTables->Mdb());
        if (q.exec(QStringLiteral("SELECT MethodID, MethodName FROM Method ORDER BY MethodID")))
            while (q.next())
                entries.append({q.value(1).toString(), q.value(0).toInt()});
    }
    // Stable, so methods with equal names keep the MethodID order of the query. Copying "A" twice
    // gives two entries "Copy of A", which is why each entry carries its MethodID as data and is
    // found by that.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TEntry &a, const TEntry &b) { return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0; });
    for (const TEntry &e : entries)
        MetCB->addItem(e.Name, e.Id);
    // XLMethod names the entry to select, so a method just made or copied comes up by itself.
    // findData() gives -1 when it is not listed, which max() turns into the first entry; for an
    // empty list the index goes back to -1 and SelectedID becomes 0.
    const int wanted = XLMethod ? XLMethod->MethodID : 0;
    SelectedIndex = std::max(0, MetCB->findData(wanted));
    if (MetCB->count() == 0)
        SelectedIndex = -1;
    MetCB->setCurrentIndex(SelectedIndex);
    SelectedID = SelectedIndex >= 0 ? MetCB->itemData(SelectedIndex).toInt() : 0;
    // While a run has started the method in use must stay as it is.
    MethodPanel->setVisible(AccessLevel() >= TXLUser::UserAccount && !RunStarted());
}

bool TMetDB2Frm::IsMethodEditable()
{
    return TMethodCatalog::IsMethodEditable(SelectedID);
}

// Expects SelectedID to be set and leaves Changed to its callers. Editable and the check boxes
// have to be set before SetEditState(): the first decides the look, and SedVelCB decides whether
// WaitForTempCB may be clicked.
void TMetDB2Frm::ShowMethod()
{
    SelectedRow = 0;
    FShown = std::make_unique<TXLMethod>();
    FShown->MethodID = 0;
    if (SelectedID > 0)
        FShown->ReadDB(SelectedID, false);
    Editable = SelectedID > 0 && IsMethodEditable();
    SedVelCB->setChecked(FShown->IsSedimentationVelocity);
    WaitForTempCB->setChecked(FShown->WaitForTemp);
    StopCentrifugeCB->setChecked(FShown->ShutDownAtEnd);
    DelayTxt->setText(Utility::SecondsToHMS(FShown->WaitAfterTemp));
    // In the paused editor the grid shows the program's step list, which ApplyPausedChanges()
    // compares with and writes to. Otherwise the steps go into a local list, so that looking
    // through methods leaves Steps as it is.
    if (PausedEditMode && Steps) {
        TShowSteps::FillGrid(StepGrid, *Steps, QStringLiteral("Duration"));
    } else {
        TSteps steps;
        steps.ReadDB(SelectedID);
        TShowSteps::FillGrid(StepGrid, steps, QStringLiteral("Duration"));
    }
    StepGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    StepGrid->horizontalHeader()->setStretchLastSection(true);
    SetEditState();
    CopyBtn->setEnabled(SelectedID > 0);
    if (SelectedID <= 0) {
        ShowNoMethod();
        return;
    }
    NumberTxt->setText(QString::number(FShown->MethodID));
    AuthorTxt->setText(XLUser ? XLUser->GetUserName(FShown->UserID) : QString());
    CreatedTxt->setText(FShown->DateCreated);
    LastUsedTxt->setText(FShown->LastUsed);
    ShowDefaults();
}

void TMetDB2Frm::ShowNoMethod()
{
    // A fresh database holds no method: nothing to describe, to lock or to
    // copy, only "New method".
    SetBanner(MethodBanner, QStringLiteral("Select method"), palette().color(QPalette::Window), palette().color(QPalette::WindowText));
    SetBanner(StepsBanner, QStringLiteral("Steps"), palette().color(QPalette::Window), palette().color(QPalette::WindowText));
    for (QLabel *text : {NumberTxt, AuthorTxt, CreatedTxt, LastUsedTxt, RevsTxt, IncrementTxt})
        text->clear();
    DelayTxt->setText(QString());
    for (QCheckBox *box : {SedVelCB, WaitForTempCB, StopCentrifugeCB})
        box->setChecked(false);
}

void TMetDB2Frm::ShowDefaults()
{
    // Read into objects of the window's own: the experiment's averaging
    // and increments change only when the method is saved.
    TAveraging averaging;
    averaging.ReadDefaultDB(SelectedID);
    RevsTxt->setText(QString::number(averaging.NumberOfRevolutions));
    RadialIncrements increment;
    // Only the fluorescence default is shown, the one IncrementBtnClick() changes. The detector
    // has to be set before ReadMethod().
    increment.SetDetectorType(RadialIncrements::FluorescenceDetector);
    increment.ReadMethod(SelectedID);
    IncrementTxt->setText(QString::number(increment.GetIncrement()));
}

void TMetDB2Frm::SetBanner(QLabel *banner, const QString &text, const QColor &background, const QColor &textColor)
{
    banner->setText(text);
    // A label does not fill its background by itself; without this the Window colour set below
    // would not show.
    banner->setAutoFillBackground(true);
    QPalette p = banner->palette();
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, textColor);
    banner->setPalette(p);
}

void TMetDB2Frm::SetEditState()
{
    const bool paused = Experiment && CurrentRun().ExperimentPaused;
    const TLook look = ChooseLook(Editable, AccessLevel(), paused, PausedEditMode);
    // Leaves Look and the controls as they were, for a run paused while the window was already
    // open.
    if (look == UnchangedLook)
        return;
    Look = look;
    const bool full = look == FullEditLook, locked = look == LockedLook, pausedLook = look == PausedLook;
    const bool user = AccessLevel() >= TXLUser::UserAccount;
    MethodPanel->setVisible(user && !RunStarted());
    StepPanel->setVisible(full);
    StepPanel->setEnabled(full);
    // In the paused look the method cannot be switched; in the locked look another can still be
    // chosen, and only the name is read-only.
    MetCB->setEnabled(!pausedLook);
    MetCB->lineEdit()->setReadOnly(!full);
    if (full) {
        SetBanner(StepsBanner, QStringLiteral("Steps: Edit the parameters by clicking on the value"), Qt::green, Qt::black);
        SetBanner(MethodBanner, QStringLiteral("Method: Edit the parameters by clicking on the value"), Qt::green, Qt::black);
    } else if (locked && !user) {
        // Below the User level the level is the reason, whether the method has been used or not.
        const QString account = AccessLevel() == TXLUser::OperatorAccount ? QStringLiteral("An Operator") : QStringLiteral("A Remote");
        SetBanner(StepsBanner, QStringLiteral("Steps: %1 account may choose this method but not edit its steps").arg(account),
                  Qt::yellow, Qt::black);
        SetBanner(MethodBanner,
                  QStringLiteral("%1 account may choose this method but not edit it: that needs a User or Administrator account")
                      .arg(account),
                  Qt::yellow, Qt::black);
    } else if (locked) {
        SetBanner(StepsBanner, QStringLiteral("Steps: Method has been used, and the steps cannot be edited."), Qt::yellow, Qt::black);
        SetBanner(MethodBanner, QStringLiteral("Method has been used, and cannot be edited."), Qt::yellow, Qt::black);
    } else {
        SetBanner(StepsBanner, QStringLiteral("Steps may be changed in Paused state- a note will be made"), Qt::blue, Qt::white);
        SetBanner(MethodBanner, QStringLiteral("Method cannot be edited when experiment is Paused"), Qt::yellow, Qt::black);
    }
    // Locked boxes are greyed out; in the paused look they stay enabled but take no input.
    for (QCheckBox *box : {SedVelCB, StopCentrifugeCB, WaitForTempCB}) {
        box->setEnabled(!locked);
        SetReadOnly(box, pausedLook);
    }
    // Has to follow the loop, which may just have enabled the box: a sedimentation-velocity method
    // waits for temperature, so its tick may not be removed.
    WaitForTempCB->setEnabled(!locked && !SedVelCB->isChecked());
    QPalette p = StepGrid->palette();
    p.setColor(QPalette::Base, locked ? palette().color(QPalette::Button) : palette().color(QPalette::Base));
    StepGrid->setPalette(p);
    // The grid paints its cells on the viewport, so the colour has to be set there as well.
    StepGrid->viewport()->setPalette(p);
    StepGrid->viewport()->setAutoFillBackground(true);
    DefaultsPanel->setVisible(!pausedLook);
    RevsBtn->setEnabled(full);
    IncrementBtn->setEnabled(full);
    // With one method in the list there would be none left to fall back on. Use by an experiment
    // is found by DeleteRefusal() only when the button is pressed.
    DeleteBtn->setEnabled(full ? MetCB->count() >= 2 : pausedLook);
    DelayTxt->setEnabled(!locked);
}

bool TMetDB2Frm::CanEditCell(int row, int column)
{
    // Pause, current step and sedimentation velocity are read at each click, the last from the
    // program's record and not from the check box. The upper row bound is tested here because
    // CellEditable() does not know the size of the grid.
    const bool paused = Experiment && CurrentRun().ExperimentPaused;
    const int current = Steps ? Steps->Current : 0;
    const bool sedimentation = XLMethod && XLMethod->IsSedimentationVelocity;
    return CellEditable(row, column, Editable, AccessLevel(), paused, PausedEditMode, current, sedimentation)
           && row <= StepGrid->rowCount();
}

QString TMetDB2Frm::Cell(int tableRow, int column) const
{
    const QTableWidgetItem *item = StepGrid->item(tableRow, column);
    return item ? item->text() : QString();
}

void TMetDB2Frm::SetCell(int tableRow, int column, const QString &text)
{
    if (QTableWidgetItem *item = StepGrid->item(tableRow, column))
        item->setText(text);
    else
        StepGrid->setItem(tableRow, column, new QTableWidgetItem(text));
}

QStringList TMetDB2Frm::RowTexts(int tableRow) const
{
    // The step number is left out, because it belongs to the place in the grid and not to the
    // values being moved.
    QStringList texts;
    for (int c = TemperatureColumn; c <= DurationColumn; ++c)
        texts << Cell(tableRow, c);
    return texts;
}

void TMetDB2Frm::SetRowTexts(int tableRow, const QStringList &texts)
{
    // The number is made anew from the row, so after an insert or a delete the steps still count
    // 1, 2, 3.
    SetCell(tableRow, NumberColumn, QString::number(tableRow + 1));
    // c - 1 undoes the offset of RowTexts() and needs TemperatureColumn to be 1. value() gives an
    // empty text beyond the end of the list.
    for (int c = TemperatureColumn; c <= DurationColumn; ++c)
        SetCell(tableRow, c, texts.value(c - 1));
}

// Changes only the texts of the window; storing is left to SaveMethod(). SelectedRow, which insert
// and delete work on, moves only when the clicked cell may be edited.
void TMetDB2Frm::StepGridClick(int row, int column)
{
    if (!CanEditCell(row, column))
        return;
    SelectedRow = row;
    const int r = row - 1;
    const QString text = Cell(r, column);
    switch (column) {
    case TemperatureColumn: {
        const int start = text.toInt();
        int chosen = start;
        bool ok;
        // A TemperatureDialog that is set takes the place of the built-in entry and returns its
        // result in chosen.
        if (TemperatureDialog) {
            ok = TemperatureDialog(this, chosen);
        } else {
            TNumberEntry entry(this);
            entry.setObjectName(QStringLiteral("TempSetFrm"));
            entry.setWindowTitle(QStringLiteral("Set temperature"));
            entry.Min = 0;
            entry.Max = 40;
            entry.IntegerOnly = true;
            entry.ValueText = QString::number(start);
            ok = TPrompt::Current().Exec(&entry) == QDialog::Accepted;
            // A text that is no whole number turns ok false, and the old value stays.
            if (ok)
                chosen = entry.Value->text().trimmed().toInt(&ok);
        }
        // The range is tested for both ways of entry: 40 is taken, 41 is dropped without a
        // message.
        if (ok && chosen != start && chosen >= 0 && chosen <= 40) {
            SetCell(r, column, QString::number(chosen));
            Changed = true;
        }
        if (SedVelCB->isChecked()) {
            // One temperature for every step of a sedimentation-velocity method.
            for (int i = 0; i < StepGrid->rowCount(); ++i)
                SetCell(i, TemperatureColumn, Cell(r, TemperatureColumn));
            WaitForTempCB->setChecked(true);
            WaitForTempCB->setEnabled(false);
        }
        break;
    }
    case SpeedColumn: {
        TRpmSetFrm dialog(this);
        dialog.Rpm = text.toInt();
        // A step of 0 rpm would never turn the rotor.
        dialog.MinRpm = TSteps::MinEditSpeed;
        if (TPrompt::Current().Exec(&dialog) == QDialog::Accepted && dialog.Rpm != text.toInt()) {
            SetCell(r, column, QString::number(dialog.Rpm));
            Changed = true;
        }
        break;
    }
    case WaitColumn:
    case IntervalColumn: {
        TSetFullTimeFrm dialog(this);
        dialog.SetTimeText(text);
        if (TPrompt::Current().Exec(&dialog) == QDialog::Accepted) {
            SetCell(r, column, dialog.GetTimeText());
            Changed = true;
        }
        break;
    }
    case DurationColumn: {
        TScanPeriod dialog(this);
        // An unreadable duration opens the dialog at 1; a result of 0 is ignored and the cell
        // keeps its text.
        dialog.Value = StepTexts::ReadRepetitions(text).value_or(1);
        if (TPrompt::Current().Exec(&dialog) == QDialog::Accepted && dialog.Value != 0) {
            SetCell(r, column, StepTexts::Repetitions(dialog.Value));
            Changed = true;
        }
        break;
    }
    default:
        break;
    }
}

void TMetDB2Frm::AppendStepBtnClick()
{
    // The new step starts as a double of the last one, so an empty grid has nothing to copy and is
    // left alone.
    const int last = StepGrid->rowCount() - 1;
    if (last < 0)
        return;
    const QStringList texts = RowTexts(last);
    StepGrid->insertRow(last + 1);
    SetRowTexts(last + 1, texts);
    Changed = true;
}

void TMetDB2Frm::InsertStepBtnClick()
{
    const int count = StepGrid->rowCount();
    if (count == 0)
        return;
    // A row left selected from a longer method counts as the last.
    const int selected = std::clamp(SelectedRow < 1 ? 1 : SelectedRow, 1, count) - 1;
    StepGrid->insertRow(count);
    // Goes from the bottom up so that no row is overwritten before it was moved. With steps A, B,
    // C and step 2 selected, selected is 1: table row 3 takes C and row 2 takes B, giving A, B, B,
    // C, with a double of the selected step ready to edit.
    for (int i = count; i > selected; --i)
        SetRowTexts(i, RowTexts(i - 1));
    Changed = true;
}

void TMetDB2Frm::DeleteStepBtnClick()
{
    const int count = StepGrid->rowCount();
    if (count < 2)
        return;
    const int selected = std::clamp(SelectedRow < 1 ? 1 : SelectedRow, 1, count) - 1;
    // The rows below move up, this time from the top down: A, B, C with step 2 selected becomes A,
    // C, C, and then the last row is removed. Moving texts instead of taking out the row itself
    // keeps the step numbers in order.
    for (int i = selected; i < count - 1; ++i)
        SetRowTexts(i, RowTexts(i + 1));
    StepGrid->removeRow(count - 1);
    // Brought back inside the grid when the last step was the one deleted: 3 of 3 becomes 2.
    if (SelectedRow > StepGrid->rowCount())
        SelectedRow = StepGrid->rowCount();
    Changed = true;
}

bool TMetDB2Frm::ReadGrid(QList<TRowValues> &rows)
{
    // All rows are read before anything is stored, so one bad cell stops the whole save. The first
    // bad column of the first bad row is named: a temperature of 41 in the second row is reported
    // as step 2, Temperature.
    rows.clear();
    for (int r = 0; r < StepGrid->rowCount(); ++r) {
        const auto temperature = StepTexts::ReadWhole(Cell(r, TemperatureColumn), 0, 40);
        const auto speed = StepTexts::ReadWhole(Cell(r, SpeedColumn), 0, 60000);
        const auto delay = StepTexts::ClockSeconds(Cell(r, WaitColumn), true);
        const auto interval = StepTexts::ClockSeconds(Cell(r, IntervalColumn), true);
        const auto repetitions = StepTexts::ReadRepetitions(Cell(r, DurationColumn));
        QString bad;
        if (!temperature)
            bad = QStringLiteral("Temperature");
        else if (!speed)
            bad = QStringLiteral("Rotor Speed");
        else if (!delay)
            bad = QStringLiteral("Wait to scan");
        else if (!interval)
            bad = QStringLiteral("Interval between scans");
        else if (!repetitions)
            bad = QStringLiteral("Duration");
        if (!bad.isEmpty()) {
            TPrompt::Current().Message(TPrompt::Warning, QStringLiteral("Method not saved"),
                                       QStringLiteral("Step %1: the %2 value is not valid. Nothing was saved.").arg(r + 1).arg(bad));
            return false;
        }
        // The values may be dereferenced here because an empty bad means that all five were read.
        rows.append({*temperature, *speed, *delay, *interval, *repetitions});
    }
    if (rows.isEmpty()) {
        TPrompt::Current().Message(TPrompt::Warning, QStringLiteral("Method not saved"), QStringLiteral("A method needs at least one step."));
        return false;
    }
    return true;
}

bool TMetDB2Frm::SaveMethodDB()
{
    QList<TRowValues> rows;
    if (!ReadGrid(rows))
        return false;
    const auto wait = StepTexts::ClockSeconds(DelayTxt->text(), true);
    // Carries only the key and the fields that UpdateMethodRow() writes; the others of this fresh
    // record do not reach the table.
    TXLMethod method;
    method.MethodID = SelectedID;
    method.MethodName = MetCB->currentText();
    // A delay that cannot be read falls back to the one last loaded or saved instead of stopping
    // the save.
    method.WaitAfterTemp = wait.value_or(FShown->WaitAfterTemp);
    method.IsSedimentationVelocity = SedVelCB->isChecked();
    method.WaitForTemp = WaitForTempCB->isChecked();
    method.ShutDownAtEnd = StopCentrifugeCB->isChecked();
    TSteps steps;
    // Emptied so that only the grid's rows count, whatever a fresh TSteps starts with. StepID is
    // not filled again, and Count has to match the value lists.
    steps.StepID.clear();
    steps.Temperature.clear();
    steps.RotorSpeed.clear();
    steps.Delay.clear();
    steps.Interval.clear();
    steps.Repetitions.clear();
    for (const TRowValues &v : rows) {
        steps.Temperature << v.Temperature;
        steps.RotorSpeed << v.Speed;
        steps.Delay << v.Delay;
        steps.Interval << v.Interval;
        steps.Repetitions << v.Repetitions;
    }
    steps.Count = int32_t(rows.size());
    if (!TMethodCatalog::SaveMethod(method, steps)) {
        TPrompt::Current().Message(TPrompt::Critical, QStringLiteral("Method not saved"),
                                   QStringLiteral("The method could not be stored; it is as it was before."));
        return false;
    }
    // Keeps the fallback delay and the list entry in step with the table. The current entry is
    // still the saved method, as MetCBDropDown() asks about saving before another can be picked.
    FShown->MethodName = method.MethodName;
    FShown->WaitAfterTemp = method.WaitAfterTemp;
    MetCB->setItemText(MetCB->currentIndex(), method.MethodName);
    return true;
}

bool TMetDB2Frm::ApplyPausedChanges()
{
    if (!Steps)
        return false;
    QList<TRowValues> rows;
    if (!ReadGrid(rows))
        return false;
    // Stops at the shorter of grid and step list. Each old value is fetched first, because the
    // note needs it after the list has been changed: 20 made 25 in the second row gives "Step 2
    // temperature changed from 20 to 25".
    for (int i = 0; i < rows.size() && i < Steps->Count; ++i) {
        const TRowValues &v = rows[i];
        const int r = i + 1;
        auto note = [&](const char *what, const QString &old, int column) {
            if (Notes)
                Notes->AddNote(QStringLiteral("Step %1 %2 changed from %3 to %4").arg(r).arg(QLatin1String(what), old, Cell(i, column)),
                               TNotes::MethodNote);
        };
        // Each change is noted only once the step list has taken it.
        if (const int old = Steps->GetTemperature(i); v.Temperature != old && Steps->SetTemperature(i, v.Temperature))
            note("temperature", QString::number(old), TemperatureColumn);
        if (const int old = Steps->GetRotorSpeed(i); v.Speed != old && Steps->SetRotorSpeed(i, v.Speed))
            note("rotor speed", QString::number(old), SpeedColumn);
        if (const int old = Steps->GetDelay(i); v.Delay != old && Steps->SetDelay(i, v.Delay))
            note("delay", QString::number(old), WaitColumn);
        if (const int old = Steps->GetInterval(i); v.Interval != old && Steps->SetInterval(i, v.Interval))
            note("interval", QString::number(old), IntervalColumn);
        if (const int old = Steps->GetRepetitions(i); v.Repetitions != old && Steps->SetRepetitions(i, v.Repetitions))
            note("repetitions", QString::number(old), DurationColumn);
    }
    if (Notes)
        Notes->WriteDB();
    return true;
}

bool TMetDB2Frm::SaveMethod()
{
    if (!(PausedEditMode ? ApplyPausedChanges() : SaveMethodDB()))
        return false;
    // The method's own values are dealt with by now, so a failure here only warns and the save
    // still counts as done.
    if (!TMethodCatalog::CopyDefaultsToExperiment(SelectedID))
        TPrompt::Current().Message(TPrompt::Warning, QStringLiteral("Method saved"),
                                   QStringLiteral("The method's default averaging and radial increments could not be copied into the experiment."));
    Changed = false;
    return true;
}

// True means the caller may go on: nothing was changed, the user did not want to save, or the save
// worked. False comes only from a wanted save that failed. After No, Changed stays set and is left
// to the caller.
bool TMetDB2Frm::AskSave()
{
    if (!Changed)
        return true;
    if (TPrompt::Current().Message(TPrompt::Question, KSaveTitle, KSaveText, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return true;
    return SaveMethod();
}

void TMetDB2Frm::MetCBDropDown()
{
    if (Changed && AskSave())
        Changed = false;
    // Until ShowMethod() works this out again for the chosen entry, typing in the name box is not
    // counted as a change.
    Editable = false;
}

void TMetDB2Frm::MetCBChange(int index)
{
    if (index < 0)
        return;
    SelectedIndex = index;
    // setCurrentIndex() does not send activated, so this cannot call the handler a second time.
    if (MetCB->currentIndex() != index)
        MetCB->setCurrentIndex(index);
    SelectedID = MetCB->itemData(index).toInt();
    ShowMethod();
    // Cleared last, since the controls now hold the stored values of the chosen method.
    Changed = false;
}

void TMetDB2Frm::SedVelCBClick()
{
    if (Closing)
        return;
    // Ticking brings the wait with it: WaitForTempCB is set and locked and the delay becomes ten
    // minutes, 600 seconds once saved. Unticking only unlocks the box and keeps both values.
    if (SedVelCB->isChecked()) {
        WaitForTempCB->setEnabled(true);
        WaitForTempCB->setChecked(true);
        DelayTxt->setText(QStringLiteral("00:10:00"));
    }
    WaitForTempCB->setEnabled(!SedVelCB->isChecked());
}

void TMetDB2Frm::DelayTxtClick()
{
    TSetFullTimeFrm dialog(this);
    dialog.SetTimeText(DelayTxt->text());
    if (TPrompt::Current().Exec(&dialog) == QDialog::Accepted) {
        DelayTxt->setText(dialog.GetTimeText());
        Changed = true;
    }
}

void TMetDB2Frm::NewBtnClick()
{
    // MethodPanel is hidden once a run has started, but a run may start while the window is open,
    // so the button tests it again.
    if (RunStarted() || !AskSave())
        return;
    if (!TMethodCatalog::NewMethod()) {
        TPrompt::Current().Message(TPrompt::Critical, QStringLiteral("New method"), QStringLiteral("The new method could not be stored."));
        return;
    }
    FCatalogChanged = true;
    // The order matters: NewMethod() leaves the new method in XLMethod, FillMethodCombo() selects
    // it from there, and ShowMethod() loads its values. Only then may SaveMethod() read the
    // controls; it also copies the new defaults into the experiment.
    FillMethodCombo();
    ShowMethod();
    SaveMethod();
}

void TMetDB2Frm::CopyBtnClick()
{
    // The copy is made from the stored method, so the question comes first: edits answered with
    // Yes are in the copy, those answered with No are not.
    if (RunStarted() || !AskSave())
        return;
    if (!TMethodCatalog::CopyMethod(SelectedID)) {
        TPrompt::Current().Message(TPrompt::Critical, QStringLiteral("Copy method"), QStringLiteral("The copy could not be stored."));
        return;
    }
    FCatalogChanged = true;
    FillMethodCombo();
    ShowMethod();
    SaveMethod();
}

void TMetDB2Frm::DeleteBtnClick()
{
    if (RunStarted())
        return;
    // The refusal is shown before the question, so the user is not asked to confirm what cannot be
    // done.
    const QString refusal = TMethodCatalog::DeleteRefusal(SelectedID);
    if (!refusal.isEmpty()) {
        TPrompt::Current().Message(TPrompt::Warning, QStringLiteral("Delete method"), refusal);
        return;
    }
    if (TPrompt::Current().Message(TPrompt::Question, QStringLiteral("Delete method"),
                                   QStringLiteral("Delete the method \"%1\" with its steps and defaults?").arg(MetCB->currentText()),
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    if (!TMethodCatalog::DeleteMethod(SelectedID)) {
        TPrompt::Current().Message(TPrompt::Critical, QStringLiteral("Delete method"), QStringLiteral("The method could not be deleted."));
        return;
    }
    FCatalogChanged = true;
    // The pending edits belonged to the deleted method; left set, the flag would offer to save
    // over the method shown next.
    Changed = false;
    FillMethodCombo();
    ShowMethod();
}

void TMetDB2Frm::RevsBtnClick()
{
    TNumberEntry entry(this);
    entry.setWindowTitle(QStringLiteral("Number of revolutions to average"));
    entry.Min = 3;
    entry.Max = 10;
    entry.IntegerOnly = true;
    entry.ValueText = RevsTxt->text();
    if (TPrompt::Current().Exec(&entry) == QDialog::Accepted) {
        TAveraging averaging;
        averaging.NumberOfRevolutions = entry.Value->text().trimmed().toInt();
        // Text that is no number reads as 0 and fails the range test, which stands before the
        // write. The default is stored at once, without waiting for OK.
        if (averaging.NumberOfRevolutions < 3 || averaging.NumberOfRevolutions > 10 || !averaging.WriteDefaultDB(SelectedID))
            TPrompt::Current().Message(TPrompt::Warning, entry.windowTitle(), QStringLiteral("The default was not stored."));
    }
    // Read back from the table, so a refused value does not stay in the window.
    ShowDefaults();
}

void TMetDB2Frm::IncrementBtnClick()
{
    TNumberEntry entry(this);
    entry.setWindowTitle(QStringLiteral("Fluorescence default radial increment"));
    entry.Min = 2;
    entry.Max = 100;
    entry.IntegerOnly = true;
    entry.ValueText = IncrementTxt->text();
    if (TPrompt::Current().Exec(&entry) == QDialog::Accepted) {
        RadialIncrements increment;
        increment.SetDetectorType(RadialIncrements::FluorescenceDetector);
        const int value = entry.Value->text().trimmed().toInt();
        // The chain reaches WriteMethod() only when the value is 2 to 100 and SetIncrement() has
        // taken it, so 1 or 101 is never stored.
        if (value < 2 || value > 100 || !increment.SetIncrement(value) || !increment.WriteMethod(SelectedID))
            TPrompt::Current().Message(TPrompt::Warning, entry.windowTitle(), QStringLiteral("The default was not stored."));
    }
    ShowDefaults();
}

void TMetDB2Frm::OKBtnClick()
{
    // Without a method there is nothing to accept, so OK acts as Cancel.
    if (SelectedID <= 0) {
        reject();
        return;
    }
    // The row is written whatever Changed says, because ticking a check box does not set it. The
    // steps are left to done(), which asks about them while Changed is set.
    if (Look == FullEditLook) {
        TXLMethod method;
        method.MethodID = SelectedID;
        method.MethodName = MetCB->currentText();
        method.WaitAfterTemp = StepTexts::ClockSeconds(DelayTxt->text(), true).value_or(FShown->WaitAfterTemp);
        method.IsSedimentationVelocity = SedVelCB->isChecked();
        method.WaitForTemp = WaitForTempCB->isChecked();
        method.ShutDownAtEnd = StopCentrifugeCB->isChecked();
        if (!TMethodCatalog::UpdateMethodRow(method)) {
            TPrompt::Current().Message(TPrompt::Critical, QStringLiteral("Method not saved"), QStringLiteral("The method could not be stored."));
            return;
        }
    }
    // Only the key is set here; RunMethodEditor() loads the rest of the record by it unless the
    // run is paused.
    if (XLMethod)
        XLMethod->MethodID = SelectedID;
    accept();
}

void TMetDB2Frm::done(int result)
{
    // accept(), reject() and the close button all arrive here. Leaving before QDialog::done() is
    // what keeps the window open after a failed save.
    if (Changed) {
        if (TPrompt::Current().Message(TPrompt::Question, KSaveTitle, KSaveText, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes
            && !SaveMethod())
            return; // nothing is lost: the window stays open
        Changed = false;
    }
    // Has to follow the save question, because a save copies the method's defaults into the
    // experiment and the earlier values must be written last. Methods made or deleted meanwhile
    // stay so; only the choice goes back.
    if (result != Accepted && FCatalogChanged)
        TMethodCatalog::RestoreChoice(FOnOpen);
    Closing = true;
    QDialog::done(result);
}

bool RunMethodEditor(QWidget *parent)
{
    TMetDB2Frm editor(parent);
    if (TPrompt::Current().Exec(&editor) != QDialog::Accepted || !XLMethod)
        return false;
    // While paused nothing is read again, as that would replace the step list ApplyPausedChanges()
    // has worked on. Otherwise XLMethod has only been given the new key, so the record and steps
    // are loaded by it before it is filed with the last experiment.
    if (!Experiment || !CurrentRun().ExperimentPaused) {
        const int32_t id = XLMethod->MethodID;
        TMethodCatalog::LoadMethod(id);
        TMethodCatalog::StoreMethodInLastExperiment(id);
    }
    return true;
}
