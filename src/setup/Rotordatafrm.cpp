/*
 * Lets the user choose, edit, create, copy and delete rotor set-ups, and installs the chosen one
 * in TheRotorData. Edits are made on a working copy, FSetupID, FRotorTypeID, FHoles and FCellTypes
 * (one cell type per hole, counted from 0), which is loaded on first show or on selection and
 * written to the Setup, Cells and Detectors tables on saving. FChanged tells of edits not yet
 * stored, FNew of a set-up made by New or Copy and not yet confirmed, and FCellsKept whether the
 * stored cells are to survive leaving the set-up. Leaving a set-up runs CheckCells, then
 * SaveIfChanged; OK then records the set-up for the experiment and has TheRotorData read it again.
 * UpdateEditState brings the window in line with these flags and is called after they change.
 */
#include "setup/Rotordatafrm.h"
#include "core/Datamod.h"
#include "core/ErrorLog.h"
#include "core/GraphUtil.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "core/Utility.h"
#include "core/XLUser.h"
#include "setup/Celldata.h"
#include "core/DbTransaction.h"
#include "setup/Drawcell.h"
#include "setup/Experiment.h"
#include "setup/Notes.h"
#include "setup/Rotordata.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

QSqlQuery TRotorFrm::Query()
{
    // Qt takes the application's default connection when it is handed an invalid database, which
    // is the case here while XLMTables is null.
    return QSqlQuery(XLMTables ? XLMTables->Mdb() : QSqlDatabase());
}

// Prepares, binds and executes in one go; the values go to the question marks in list order. After
// true the query stands before its first row, so a caller has to call next() before reading.
// Preparing again drops the earlier bindings, which is why one query object can serve several
// statements in a row, as in DeleteSetupCells. A failure is logged with its SQL and the driver's
// text.
bool TRotorFrm::Run(QSqlQuery &q, const QString &sql, const QVariantList &binds)
{
    if (!q.prepare(sql)) {
        AddError(QStringLiteral("RotorDataFrm- ") + sql + QStringLiteral(": ") + q.lastError().text());
        return false;
    }
    for (const QVariant &v : binds)
        q.addBindValue(v);
    if (!q.exec()) {
        AddError(QStringLiteral("RotorDataFrm- ") + sql + QStringLiteral(": ") + q.lastError().text());
        return false;
    }
    return true;
}

// First column of the first row. A failed statement and an empty result both give an invalid
// QVariant, which callers turn into 0 or an empty string through toInt() and toString();
// DeleteSetup tests isValid() instead, to tell whether a row was found.
QVariant TRotorFrm::Single(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = Query();
    if (Run(q, sql, binds) && q.next())
        return q.value(0);
    return QVariant();
}

namespace {

void Paint(QLabel *header, const QColor &colour)
{
    QPalette p = header->palette();
    p.setColor(QPalette::Window, colour);
    p.setColor(QPalette::WindowText, Qt::black);
    header->setPalette(p);
    // A label does not paint its own background unless told to, so without this the Window colour
    // set above would not show.
    header->setAutoFillBackground(true);
}

} // namespace

void TSetupCombo::showPopup()
{
    // The hook runs before the list opens, while the old set-up is still the current one, so that
    // its edits can be stored before another is picked.
    if (BeforePopup)
        BeforePopup();
    QComboBox::showPopup();
}

TRotorFrm::TRotorFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RotorFrm"));
    setWindowTitle(QStringLiteral("Rotor Setup"));
    // On top of the program's windows, a minimise box and no close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowStaysOnTopHint);

    HeaderPanel = new QLabel(QStringLiteral("Setup: Edit by clicking on cells"), this);
    HeaderPanel->setObjectName(QStringLiteral("HeaderPanel"));
    HeaderPanel->setAlignment(Qt::AlignCenter);
    HeaderPanel->setMargin(6);
    QFont bold = HeaderPanel->font();
    bold.setBold(true);
    HeaderPanel->setFont(bold);

    // The set-up panel.
    SetupPanel = new QWidget(this);
    SetupPanel->setObjectName(QStringLiteral("SetupPanel"));
    SetCB = new TSetupCombo(SetupPanel);
    SetCB->setObjectName(QStringLiteral("SetCB"));
    SetCB->setEditable(true);
    SetCB->setInsertPolicy(QComboBox::NoInsert);
    SetCB->setMinimumWidth(320);
    CreatedTxt = new QLabel(SetupPanel);
    CreatedTxt->setObjectName(QStringLiteral("CreatedTxt"));
    LastUsedTxt = new QLabel(SetupPanel);
    LastUsedTxt->setObjectName(QStringLiteral("LastUsedTxt"));
    AuthorTxt = new QLabel(SetupPanel);
    AuthorTxt->setObjectName(QStringLiteral("AuthorTxt"));
    SetupIDTxt = new QLabel(SetupPanel);
    SetupIDTxt->setObjectName(QStringLiteral("SetupIDTxt"));
    auto *setupGrid = new QGridLayout(SetupPanel);
    setupGrid->setContentsMargins(0, 0, 0, 0);
    setupGrid->addWidget(new QLabel(QStringLiteral(" Select setup:")), 0, 0);
    setupGrid->addWidget(SetCB, 0, 1, 1, 3);
    setupGrid->addWidget(new QLabel(QStringLiteral("Created:")), 1, 0);
    setupGrid->addWidget(CreatedTxt, 1, 1);
    setupGrid->addWidget(new QLabel(QStringLiteral("Author:")), 1, 2);
    setupGrid->addWidget(AuthorTxt, 1, 3);
    setupGrid->addWidget(new QLabel(QStringLiteral("Last used:")), 2, 0);
    setupGrid->addWidget(LastUsedTxt, 2, 1);
    setupGrid->addWidget(new QLabel(QStringLiteral("Setup number:")), 2, 2);
    setupGrid->addWidget(SetupIDTxt, 2, 3);
    setupGrid->setColumnStretch(1, 1);
    setupGrid->setColumnStretch(3, 1);

    // The edit panel: rotor type, cell type, holes.
    EditPanel = new QWidget(this);
    EditPanel->setObjectName(QStringLiteral("EditPanel"));
    RotorGrp = new QGroupBox(QStringLiteral("Rotor type"), EditPanel);
    RotorGrp->setObjectName(QStringLiteral("RotorGrp"));
    RotCB = new QComboBox(RotorGrp);
    RotCB->setObjectName(QStringLiteral("RotCB"));
    RotorSelImage = new QLabel(RotorGrp);
    RotorSelImage->setObjectName(QStringLiteral("RotorSelImage"));
    RotorSelImage->setFixedSize(GlyphSize, GlyphSize);
    TopSpeedTxt = new QLabel(RotorGrp);
    TopSpeedTxt->setObjectName(QStringLiteral("TopSpeedTxt"));
    HolesTxt = new QLabel(RotorGrp);
    HolesTxt->setObjectName(QStringLiteral("HolesTxt"));
    MaterialTxt = new QLabel(RotorGrp);
    MaterialTxt->setObjectName(QStringLiteral("MaterialTxt"));
    auto *rotorLayout = new QGridLayout(RotorGrp);
    rotorLayout->addWidget(new QLabel(QStringLiteral("Select rotor type")), 0, 0, 1, 2);
    rotorLayout->addWidget(RotCB, 1, 0, 1, 2);
    rotorLayout->addWidget(RotorSelImage, 2, 0, 3, 1);
    rotorLayout->addWidget(TopSpeedTxt, 2, 1);
    rotorLayout->addWidget(HolesTxt, 3, 1);
    rotorLayout->addWidget(MaterialTxt, 4, 1);
    rotorLayout->setColumnStretch(1, 1);

    CpGrp = new QGroupBox(QStringLiteral("Cell type"), EditPanel);
    CpGrp->setObjectName(QStringLiteral("CpGrp"));
    CpCB = new QComboBox(CpGrp);
    CpCB->setObjectName(QStringLiteral("CpCB"));
    CpCB->setMinimumWidth(260);
    CellImage = new QLabel(CpGrp);
    CellImage->setObjectName(QStringLiteral("CellImage"));
    CellImage->setFixedSize(GlyphSize, GlyphSize);
    MaxSpeedTxt = new QLabel(CpGrp);
    MaxSpeedTxt->setObjectName(QStringLiteral("MaxSpeedTxt"));
    ThicknessTxt = new QLabel(CpGrp);
    ThicknessTxt->setObjectName(QStringLiteral("ThicknessTxt"));
    DepthTxt = new QLabel(CpGrp);
    DepthTxt->setObjectName(QStringLiteral("DepthTxt"));
    auto *cellLayout = new QGridLayout(CpGrp);
    cellLayout->addWidget(new QLabel(QStringLiteral("Select cell type")), 0, 0, 1, 3);
    cellLayout->addWidget(CpCB, 1, 0, 1, 3);
    cellLayout->addWidget(CellImage, 2, 0, 3, 1);
    cellLayout->addWidget(new QLabel(QStringLiteral("Maximum rotor speed: ")), 2, 1);
    cellLayout->addWidget(MaxSpeedTxt, 2, 2);
    cellLayout->addWidget(new QLabel(QStringLiteral("Centerpiece thickness: ")), 3, 1);
    cellLayout->addWidget(ThicknessTxt, 3, 2);
    cellLayout->addWidget(new QLabel(QStringLiteral("Optical channel depth: ")), 4, 1);
    cellLayout->addWidget(DepthTxt, 4, 2);
    cellLayout->setColumnStretch(2, 1);

    CellGrp = new QGroupBox(QStringLiteral("Select which cells"), EditPanel);
    CellGrp->setObjectName(QStringLiteral("CellGrp"));
    auto *boxLayout = new QGridLayout(CellGrp);
    ChkAllBtn = new QPushButton(QStringLiteral("Check all..."), CellGrp);
    ChkAllBtn->setObjectName(QStringLiteral("ChkAllBtn"));
    ClrAllBtn = new QPushButton(QStringLiteral("Clear all..."), CellGrp);
    ClrAllBtn->setObjectName(QStringLiteral("ClrAllBtn"));
    // Row 100 puts the two buttons below anything placed in the rows above; empty grid rows take
    // no height.
    boxLayout->addWidget(ChkAllBtn, 100, 0, 1, 2);
    boxLayout->addWidget(ClrAllBtn, 100, 2, 1, 2);

    auto *editLayout = new QVBoxLayout(EditPanel);
    editLayout->setContentsMargins(0, 0, 0, 0);
    editLayout->addWidget(RotorGrp);
    editLayout->addWidget(CpGrp);
    editLayout->addWidget(CellGrp);
    editLayout->addStretch();

    // The rotor picture with its hole buttons.
    RotorPanel = new QWidget(this);
    RotorPanel->setObjectName(QStringLiteral("RotorPanel"));
    auto *rotorPanelLayout = new QVBoxLayout(RotorPanel);
    rotorPanelLayout->setContentsMargins(1, 1, 1, 1);
    auto *caption = new QLabel(QStringLiteral("Click on cell to add notes"), RotorPanel);
    caption->setAlignment(Qt::AlignCenter);
    rotorPanelLayout->addWidget(caption);
    RotorImage = new QLabel(RotorPanel);
    RotorImage->setObjectName(QStringLiteral("RotorImage"));
    RotorImage->setFixedSize(PictureSize, PictureSize);
    RotorImage->setScaledContents(true);
    rotorPanelLayout->addWidget(RotorImage, 0, Qt::AlignHCenter);

    // Set-up buttons and the bottom panel.
    MethodOption = new QWidget(this);
    MethodOption->setObjectName(QStringLiteral("MethodOption"));
    CopyBtn = new QPushButton(QStringLiteral("Copy setup"), MethodOption);
    CopyBtn->setObjectName(QStringLiteral("CopyBtn"));
    NewBtn = new QPushButton(QStringLiteral("New setup"), MethodOption);
    NewBtn->setObjectName(QStringLiteral("NewBtn"));
    DelBtn = new QPushButton(QStringLiteral("Delete setup"), MethodOption);
    DelBtn->setObjectName(QStringLiteral("DelBtn"));
    auto *optionLayout = new QHBoxLayout(MethodOption);
    optionLayout->setContentsMargins(0, 0, 0, 0);
    optionLayout->addWidget(CopyBtn);
    optionLayout->addWidget(NewBtn);
    optionLayout->addWidget(DelBtn);
    optionLayout->addStretch();

    OKbtn = new QPushButton(QStringLiteral("OK"), this);
    OKbtn->setObjectName(QStringLiteral("OKbtn"));
    OKbtn->setDefault(true);
    SetupForEditBtn = new QPushButton(QStringLiteral("Edit"), this);
    SetupForEditBtn->setObjectName(QStringLiteral("SetupForEditBtn"));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setMaximumWidth(160);
    ProgressBar->setTextVisible(false);
    ProgressLabel = new QLabel(QStringLiteral("Reading cells:"), this);
    ProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
    ProgressLabel->setBuddy(ProgressBar);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(ProgressLabel);
    bottom->addWidget(ProgressBar);
    bottom->addStretch();
    bottom->addWidget(OKbtn);
    bottom->addWidget(SetupForEditBtn);
    bottom->addStretch();

    auto *middle = new QHBoxLayout;
    middle->addWidget(RotorPanel, 0, Qt::AlignTop);
    middle->addWidget(EditPanel, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(HeaderPanel);
    layout->addWidget(SetupPanel);
    layout->addLayout(middle, 1);
    layout->addWidget(MethodOption);
    layout->addLayout(bottom);
    // The window takes its size from the layout and cannot be dragged larger, so it shrinks and
    // grows as UpdateEditState hides and shows panels.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    SetCB->BeforePopup = [this] { SetCBDropDown(); };
    // The activated signal comes from a choice by the user, not from setCurrentIndex.
    // SelectListItems can therefore set all three lists without loading a set-up or marking a
    // change.
    connect(SetCB, qOverload<int>(&QComboBox::activated), this, &TRotorFrm::SetCBSelect);
    // textEdited likewise leaves out text set by the program, so showing another set-up's
    // description does not count as an edit.
    connect(SetCB->lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (FEditable)
            FChanged = true;
    });
    connect(CpCB, qOverload<int>(&QComboBox::activated), this, &TRotorFrm::CpCBSelect);
    connect(RotCB, qOverload<int>(&QComboBox::activated), this, &TRotorFrm::RotCBSelect);
    CpCB->installEventFilter(this);
    RotCB->installEventFilter(this);
    SetCB->lineEdit()->installEventFilter(this);
    connect(ChkAllBtn, &QPushButton::clicked, this, &TRotorFrm::ChkAllBtnClick);
    connect(ClrAllBtn, &QPushButton::clicked, this, &TRotorFrm::ClrAllBtnClick);
    connect(NewBtn, &QPushButton::clicked, this, &TRotorFrm::NewBtnClick);
    connect(CopyBtn, &QPushButton::clicked, this, &TRotorFrm::CopyBtnClick);
    connect(DelBtn, &QPushButton::clicked, this, &TRotorFrm::DelBtnClick);
    connect(OKbtn, &QPushButton::clicked, this, &TRotorFrm::OKbtnClick);
    connect(SetupForEditBtn, &QPushButton::clicked, this, &TRotorFrm::SetupForEditBtnClick);
    // Enter confirms the window with OK whichever button has the focus: after
    // New the focus falls on "Delete setup", and "Check all..." or "Clear
    // all..." would otherwise be pressed again over the holes just set.
    for (QPushButton *button : findChildren<QPushButton *>())
        if (button != OKbtn)
            button->setAutoDefault(false);
}

TRotorFrm::~TRotorFrm() = default;

// ViewOnly has to be set before the window is shown, because the first show runs FormShow, and
// UpdateEditState decides there which panels are visible. The window belongs to this call and is
// deleted once Exec returns.
void TRotorFrm::OpenChooseOnly(QWidget *parent)
{
    auto *window = new TRotorFrm(parent);
    window->ViewOnly = true;
    TPrompt::Current().Exec(window);
    delete window;
}

// Left empty on purpose of its effect: QDialog calls reject() on Escape, which thus neither closes
// the window nor drops edits. The ways out are accept() from OK and CloseBoxClick, which goes to
// QDialog::done directly.
void TRotorFrm::reject()
{
}

void TRotorFrm::closeEvent(QCloseEvent *event)
{
    // Some window managers draw a close box whatever the flags ask: from
    // there it is a Cancel, so that nothing drawn does nothing.
    if (event->spontaneous() && isVisible()) {
        // The event is refused because CloseBoxClick ends the window itself through done(), or
        // leaves it open when the edits could not be stored.
        event->ignore();
        CloseBoxClick();
        return;
    }
    // For a visible window QDialog's handler calls reject(), which does nothing here, and then
    // ignores the event, so a close() made by the program does not take a visible window away.
    QDialog::closeEvent(event);
}

void TRotorFrm::CloseBoxClick()
{
    // Edits of a stored set-up are offered for saving; an unconfirmed set-up
    // loses its cells as when it is left for another. The experiment keeps
    // its set-up either way.
    if (FNew && !FCellsKept)
        DeleteSetupCells(FSetupID);
    else if (!FNew && !StoreChanges(true))
        return;
    FChanged = false;
    // Calls the base class's done() because reject() is empty in this class.
    QDialog::done(QDialog::Rejected);
}

bool TRotorFrm::eventFilter(QObject *watched, QEvent *event)
{
    // The two lists are chosen with the mouse.
    if ((watched == CpCB || watched == RotCB) && event->type() == QEvent::KeyPress)
        return true;
    // Return ends the typing of the set-up's name, not the window.
    if (watched == SetCB->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// 2 is the lowest level that may edit, and 1 is an Operator. With nobody logged in the level is 0,
// which gives the same restricted window as a Remote account.
int TRotorFrm::AccessLevel() const
{
    return XLUser ? XLUser->AccessID : 0;
}

// --- Rules ---

bool TRotorFrm::SetupEditable(int setupID, const QString &created, const QString &lastUsed, int firstSetupID,
                              const QList<int> &usedByExperiments, int currentExperiment)
{
    // Set-up 1 is refused before the dates are looked at, so it stays locked even when its two
    // date texts are equal.
    if (setupID == 1)
        return false;
    // Equal texts mean not used since it was stored: CreateSetupRow writes one stamp into both
    // columns, and WriteSetup copies the creation date over the last use. This test comes before
    // the experiments are looked at, so such a set-up may be edited even if an experiment names
    // it.
    if (created == lastUsed)
        return true;
    if (setupID == firstSetupID)
        return false;
    // A used set-up stays editable while the current experiment is its sole user. For example,
    // with current experiment 12, users {12} pass the loop and give true, while {12, 9} stop at 9
    // and give false. An empty list gives true.
    for (int experiment : usedByExperiments)
        if (experiment != currentExperiment)
            return false;
    return true;
}

// Top left corner of a hole's button on the rotor picture. Hole 0 is at the top and the others
// follow clockwise, since y grows downwards on screen. With 4 holes, centre (100, 100), radius 80
// and height 20, hole 0 has its middle at (100, 20) and returns (90, 10); hole 1 has its middle at
// (180, 100) and returns (170, 90). Half the height is taken off both coordinates, so the button
// is treated as square. The hole count must be above 0.
QPoint TRotorFrm::HoleButtonPosition(int hole, int holes, QPoint centre, int radius, int buttonHeight)
{
    const double a = 2 * M_PI * hole / holes - M_PI / 2;
    return QPoint(static_cast<int>(std::lround(centre.x() + radius * std::cos(a))) - buttonHeight / 2,
                  static_cast<int>(std::lround(centre.y() + radius * std::sin(a))) - buttonHeight / 2);
}

// Collects what SetupEditable decides on: the set-up's two dates, the lowest SetupID in the table
// and the experiments that name the set-up. The rule itself touches no database and can be
// followed with plain values. Without a current experiment 0 is passed, so an experiment with any
// other number locks a used set-up.
bool TRotorFrm::IsSetupEditable()
{
    QSqlQuery q = Query();
    QString created, lastUsed;
    if (Run(q, QStringLiteral("SELECT CreationDate, LastUsedDate FROM Setup WHERE SetupID = ?"), {FSetupID})
        && q.next()) {
        created = q.value(0).toString();
        lastUsed = q.value(1).toString();
    }
    const int first = Single(QStringLiteral("SELECT SetupID FROM Setup ORDER BY SetupID LIMIT 1"), {}).toInt();
    QList<int> users;
    QSqlQuery e = Query();
    if (Run(e, QStringLiteral("SELECT ExperimentNumber FROM Experiment WHERE SetupID = ?"), {FSetupID}))
        while (e.next())
            users << e.value(0).toInt();
    return SetupEditable(FSetupID, created, lastUsed, first, users, Experiment ? Experiment->GetExperimentID() : 0);
}

// Searches the working copy, not the stored cells, so it sees edits that have not been saved. The
// calibration cell is recognised by the name in CellTypes, not by a fixed type number; -1 means no
// hole has one.
int TRotorFrm::CalibrationHole() const
{
    for (int hole = 0; hole < FCellTypes.size(); ++hole)
        if (CellTypeName(FCellTypes[hole]) == QLatin1String("Calibration"))
            return hole;
    return -1;
}

// Tests the working copy before it may be stored or put into use. The calibration cell is looked
// for first, and the first refusal ends the check, so the user gets one message at a time.
bool TRotorFrm::CheckCells()
{
    if (CalibrationHole() < 0) {
        TPrompt::Current().Message(TPrompt::Critical, QStringLiteral("*** Error ***"),
                                   QStringLiteral("The setup MUST have a Calibration cell"));
        return false;
    }
    const QString balance = BalanceRefusal();
    if (!balance.isEmpty()) {
        TPrompt::Current().Message(TPrompt::Critical, QStringLiteral("*** Error ***"), balance);
        return false;
    }
    return true;
}

// Returns the text that explains an imbalance, or an empty string when the rotor is balanced. It
// shows no message itself; CheckCells does that.
QString TRotorFrm::BalanceRefusal() const
{
    int other = -1;
    const int hole = RotorData::UnbalancedHole(FCellTypes, &other);
    if (hole < 0)
        return QString();
    // The two holes disagree on being empty, so exactly one of them is, and it may be either the
    // one found or its partner. With hole 0 holding a cell and hole 2 empty in a 4-hole rotor,
    // hole is 0 and other is 2, so empty becomes 2 and full 0; the user reads them as cells 3 and
    // 1, because the texts count from 1.
    const int empty = RotorData::IsEmptyHole(FCellTypes[hole]) ? hole : other;
    const int full = empty == hole ? other : hole;
    const int fullType = FCellTypes[full];
    const QString holds = fullType == FUnknownType
                              ? QStringLiteral("Cell %1 is Unknown, which counts as a cell,").arg(full + 1)
                              : QStringLiteral("Cell %1 holds a cell (%2),").arg(full + 1).arg(CellTypeText(fullType));
    // With an odd number of holes nothing lies straight across, so the text then names the other
    // cell without saying where it is.
    const QString where = FHoles % 2 == 1 ? QStringLiteral("cell %1").arg(empty + 1)
                                          : QStringLiteral("cell %1 across from it").arg(empty + 1);
    // The call with three strings fills %1 to %3 in one pass. Each later arg() takes the lowest
    // mark still left, so the empty cell has to come before the full one to land in %4 and %5.
    return QStringLiteral("Each cell MUST have a cell across from it\n\n%1 but %2 is %3: a Blank or Empty hole "
                          "does not count as a cell, so the rotor would be out of balance.\n"
                          "Put a cell in cell %4, or make cell %5 Blank or Empty too.")
        .arg(holds, where, CellTypeName(FCellTypes[empty]))
        .arg(empty + 1)
        .arg(full + 1);
}

// Looks in the stored cells of the given set-up, unlike CalibrationHole, which looks in the
// working copy. If several match, the lowest cell number wins. Without a matching row both output
// values keep what the caller put in them.
bool TRotorFrm::FindCalibrationCell(int setupID, int &hole, int &cellTypeID) const
{
    QSqlQuery q = Query();
    if (!Run(q,
             QStringLiteral("SELECT c.CellNumber, c.CellTypeID FROM Cells c JOIN CellTypes t ON t.CellTypeID = c.CellTypeID "
                            "WHERE c.SetupID = ? AND t.CellName = 'Calibration' ORDER BY c.CellNumber, c.CellID LIMIT 1"),
             {setupID})
        || !q.next())
        return false;
    hole = q.value(0).toInt();
    cellTypeID = q.value(1).toInt();
    // The caller uses the number as a list index, so a negative one counts as not found. The upper
    // bound depends on the caller's rotor and is tested there.
    return hole >= 0;
}

// Relies on FillCellTypeList having run, since that fills both CpCB and FUnknownType.
bool TRotorFrm::HoldsCell(int cellTypeID) const
{
    // Types 4 and 8 stand for a hole without a cell; "Unknown" and a type the
    // table lacks name no cell either.
    return cellTypeID != 4 && cellTypeID != 8 && cellTypeID != FUnknownType && CpCB->findData(cellTypeID) >= 0;
}

QString TRotorFrm::CellTypeName(int cellTypeID) const
{
    return Single(QStringLiteral("SELECT CellName FROM CellTypes WHERE CellTypeID = ?"), {cellTypeID}).toString();
}

// Uses the text already in the list, without a query; a type that is not in the list is named by
// its number, so that a message can still point to it.
QString TRotorFrm::CellTypeText(int cellTypeID) const
{
    const int index = CpCB->findData(cellTypeID);
    return index >= 0 ? CpCB->itemText(index) : QStringLiteral("Cell type ") + QString::number(cellTypeID);
}

// --- Showing ---

void TRotorFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when the window is
    // restored after being minimised. Loading again then would throw away unsaved edits, and
    // FShown guards a later show by the program in the same way.
    if (!event->spontaneous() && !FShown) {
        FShown = true;
        FormShow();
    }
}

void TRotorFrm::FormShow()
{
    FSetupID = TheRotorData ? TheRotorData->GetSetupID() : 1;
    FFirstSetupID = Single(QStringLiteral("SELECT SetupID FROM Setup ORDER BY SetupID LIMIT 1"), {}).toInt();
    // Has to come before the cells are loaded: it finds FUnknownType, with which LoadSetupCells
    // fills holes that have no row and which is the current type when there are no holes.
    FillCellTypeList();
    // Cells already in memory are preferred; the tables are read when TheRotorData is absent or
    // holds no cells.
    if (TheRotorData && TheRotorData->GetNumberOfCells() > 0 && TheRotorData->GetSetupID() == FSetupID) {
        FRotorTypeID = TheRotorData->GetRotorTypeID();
        FHoles = TheRotorData->GetNumberOfCells();
        FCellTypes.clear();
        for (int i = 0; i < FHoles; ++i)
            FCellTypes << TheRotorData->GetCell(i)->GetCellTypeID();
    } else {
        FRotorTypeID = Single(QStringLiteral("SELECT RotorTypeID FROM Setup WHERE SetupID = ?"), {FSetupID}).toInt();
        FHoles = Single(QStringLiteral("SELECT NumberOfHoles FROM RotorTypes WHERE RotorTypeID = ?"), {FRotorTypeID}).toInt();
        LoadSetupCells(FSetupID, FHoles);
    }
    FCurrentCellType = FCellTypes.isEmpty() ? FUnknownType : FCellTypes.first();
    // The lists are filled before SelectListItems, which finds its entries by the ids stored with
    // the items.
    FillSetupList();
    FillRotorTypeList();
    SelectListItems();
    ShowSetupTexts();
    UpdateEditState();
}

void TRotorFrm::FillSetupList()
{
    SetCB->setEnabled(false);
    SetCB->clear();
    QSqlQuery q = Query();
    // Sets with the same description are ordered by number, so they keep the same order each time
    // the list is filled. The SetupID travels as item data, and SetCBSelect reads it from there,
    // so the text need not be unique.
    if (!Run(q, QStringLiteral("SELECT SetupID, Description FROM Setup ORDER BY Description, SetupID"), {}))
        AddError(QStringLiteral("RotorDataRrm- attempting to fill Setup combobox"));
    while (q.next())
        SetCB->addItem(q.value(1).toString(), q.value(0).toInt());
    SetCB->setEnabled(true);
}

void TRotorFrm::FillCellTypeList()
{
    CpCB->setEnabled(false);
    CpCB->clear();
    QSqlQuery q = Query();
    if (Run(q, QStringLiteral("SELECT CellTypeID, NumberOfChannels, Material, CellName FROM CellTypes "
                              "ORDER BY NumberOfChannels, CellTypeID"),
            {}))
        while (q.next()) {
            const int id = q.value(0).toInt();
            CpCB->addItem(q.value(1).toString() + QStringLiteral(" channel ") + q.value(2).toString() + QLatin1Char(' ')
                              + q.value(3).toString(),
                          id);
            // The type named "Unknown" supplies FUnknownType, the value that stands for a hole
            // nobody has assigned yet.
            if (q.value(3).toString() == QLatin1String("Unknown"))
                FUnknownType = id;
        }
    CpCB->setEnabled(true);
}

void TRotorFrm::FillRotorTypeList()
{
    RotCB->setEnabled(false);
    RotCB->clear();
    // Rotor types are offered by the first letter of their Type: O for the Max model, A otherwise,
    // also when there are no Options.
    const QString first = Options && Options->IsMaxModel ? QStringLiteral("O") : QStringLiteral("A");
    QSqlQuery q = Query();
    if (Run(q, QStringLiteral("SELECT RotorTypeID, Type, NumberOfHoles, Material FROM RotorTypes ORDER BY RotorTypeID"), {}))
        while (q.next())
            if (q.value(1).toString().startsWith(first))
                RotCB->addItem(q.value(1).toString() + QStringLiteral(": ") + q.value(2).toString()
                                   + QStringLiteral("-hole ") + q.value(3).toString(),
                               q.value(0).toInt());
    // findData gives -1 for a rotor type that was filtered out. The box then shows no choice,
    // while FRotorTypeID keeps its value and is what gets stored.
    RotCB->setCurrentIndex(RotCB->findData(FRotorTypeID));
    RotCB->setEnabled(true);
}

void TRotorFrm::SelectListItems()
{
    // A description being typed for the shown set-up stays.
    if (SetCB->currentData().toInt() != FSetupID)
        SetCB->setCurrentIndex(SetCB->findData(FSetupID));
    RotCB->setCurrentIndex(RotCB->findData(FRotorTypeID));
    CpCB->setCurrentIndex(CpCB->findData(FCurrentCellType));
}

void TRotorFrm::ShowSetupTexts()
{
    QSqlQuery q = Query();
    if (Run(q, QStringLiteral("SELECT CreationDate, LastUsedDate, UserID FROM Setup WHERE SetupID = ?"), {FSetupID})
        && q.next()) {
        CreatedTxt->setText(q.value(0).toString());
        LastUsedTxt->setText(q.value(1).toString());
        AuthorTxt->setText(XLUser ? XLUser->GetUserName(q.value(2).toInt()) : QString());
    }
    SetupIDTxt->setText(QString::number(FSetupID));
    QSqlQuery r = Query();
    if (Run(r, QStringLiteral("SELECT TopSpeed, NumberOfHoles, Material FROM RotorTypes WHERE RotorTypeID = ?"),
            {FRotorTypeID})
        && r.next()) {
        TopSpeedTxt->setText(r.value(0).toString() + QStringLiteral(" rpm"));
        HolesTxt->setText(r.value(1).toString() + QStringLiteral("-hole"));
        MaterialTxt->setText(r.value(2).toString());
    }
    RotorSelImage->setPixmap(QPixmap::fromImage(TDrawCell::RotorPicture(FRotorTypeID, FHoles, GlyphSize)));
}

// --- States ---

void TRotorFrm::ShowEditableState()
{
    // Two conditions meet here: the set-up's own state and the user's level. A level below 2
    // leaves the edit panel hidden even for a set-up that has not been used.
    const bool edit = FEditable && AccessLevel() >= 2;
    EditPanel->setVisible(edit && !ViewOnly);
    if (edit) {
        Paint(HeaderPanel, QColor(0, 255, 0));
        HeaderPanel->setText(QStringLiteral("This setup may be edited or deleted"));
    } else {
        Paint(HeaderPanel, QColor(255, 255, 0));
        // Below the User level the level is the reason, whether the set-up has been used or not.
        if (AccessLevel() < 2)
            HeaderPanel->setText(QStringLiteral("%1 may choose this setup, not edit or delete it")
                                     .arg(AccessLevel() == 1 ? QStringLiteral("An Operator") : QStringLiteral("A Remote account")));
        else
            HeaderPanel->setText(QStringLiteral("This setup has been used- it cannot be edited or deleted"));
    }
    DelBtn->setEnabled(edit);
    const bool buttons = AccessLevel() >= 2;
    CopyBtn->setVisible(buttons);
    NewBtn->setVisible(buttons);
    DelBtn->setVisible(buttons);
    SetCB->lineEdit()->setReadOnly(!FEditable);
}

// Brings every panel and button in line with the current flags, so callers set FNew, FRotorChoice,
// FCellsKept and ViewOnly first. It writes nothing to the tables.
void TRotorFrm::UpdateEditState()
{
    RotorGrp->setVisible(FRotorChoice);
    ShowCellTypeOfCell(1);
    // Worked out afresh from the tables on each call, replacing whatever a caller put in
    // FEditable. ShowEditableState reads the result, so it has to follow.
    FEditable = IsSetupEditable();
    ShowEditableState();
    LayoutRotor();
    RefreshBoxes();
    // New and Copy need a confirmed set-up to start from. Straight after either of them FNew is
    // true and FCellsKept false, so both buttons stay disabled until the set-up is saved and shown
    // again or another one is loaded.
    const bool copy = FCellsKept && !FNew && !FRotorChoice;
    CopyBtn->setEnabled(copy);
    NewBtn->setEnabled(copy);
    const bool full = !ViewOnly;
    HeaderPanel->setVisible(full);
    SetupPanel->setVisible(full);
    MethodOption->setVisible(full);
    ProgressBar->setVisible(full);
    ProgressLabel->setVisible(full);
    SetupForEditBtn->setVisible(ViewOnly);
    if (ViewOnly)
        EditPanel->setVisible(false);
    adjustSize();
}

void TRotorFrm::SetupForEditBtnClick()
{
    // Opens the full window on the data already loaded. Nothing in this class sets ViewOnly back,
    // so from here on OK checks, saves and installs the set-up.
    ViewOnly = false;
    UpdateEditState();
}

// --- Choosing a set-up ---

void TRotorFrm::SetCBDropDown()
{
    // Runs before the list opens. If the cells are refused or cannot be stored, FCellsKept stays
    // as it was, so choosing another set-up from the list still drops the cells of an unconfirmed
    // one.
    if (CheckCells() && SaveIfChanged())
        FEditable = false;
}

void TRotorFrm::SetCBSelect(int index)
{
    if (index < 0)
        return;
    // An unconfirmed set-up (New or Copy not yet saved) loses its cells.
    if (!FCellsKept)
        DeleteSetupCells(FSetupID);
    // Comes after the deletion above, which needs the number of the set-up being left.
    FSetupID = SetCB->itemData(index).toInt();
    LoadSelectedSetup();
}

// Loads the set-up named by FSetupID, which the caller has to set first, and puts the flags back
// to those of a stored, unedited set-up. The rotor type gives the number of holes, and that number
// sizes the cell list, so the three reads depend on their order. A number without a row gives type
// 0, no holes and an empty list.
void TRotorFrm::LoadSelectedSetup()
{
    FRotorTypeID = Single(QStringLiteral("SELECT RotorTypeID FROM Setup WHERE SetupID = ?"), {FSetupID}).toInt();
    FHoles = Single(QStringLiteral("SELECT NumberOfHoles FROM RotorTypes WHERE RotorTypeID = ?"), {FRotorTypeID}).toInt();
    LoadSetupCells(FSetupID, FHoles);
    FCurrentCellType = FCellTypes.isEmpty() ? FUnknownType : FCellTypes.first();
    SelectListItems();
    ShowSetupTexts();
    FRotorChoice = false;
    FNew = false;
    FCellsKept = true;
    FChanged = false;
    UpdateEditState();
}

void TRotorFrm::LoadSetupCells(int setupID, int holes)
{
    // The list gets exactly one entry per hole whatever the table holds. With 4 holes and 3 stored
    // rows the last entry stays Unknown; with 6 rows the first 4 are taken and the rest left
    // unread.
    FCellTypes = QList<int>(std::max(0, holes), FUnknownType);
    QSqlQuery q = Query();
    if (Run(q, QStringLiteral("SELECT CellTypeID FROM Cells WHERE SetupID = ? ORDER BY CellNumber, CellID"), {setupID}))
        for (int hole = 0; hole < holes && q.next(); ++hole)
            FCellTypes[hole] = q.value(0).toInt();
    ProgressBar->setValue(ProgressBar->minimum());
}

// --- Saving ---

bool TRotorFrm::SaveIfChanged()
{
    // A stored set-up is saved after a question, a new one without asking. True also covers the
    // user answering No, after which the flags are cleared just the same and the stored set-up
    // keeps its old values.
    if (!StoreChanges(!FNew))
        return false;
    FCellsKept = true;
    FNew = false;
    FChanged = false;
    return true;
}

// True means that the caller may go on, not that something was written: it is returned when
// nothing changed, when the user declines and when the write succeeds. The conditions are tested
// in that order, so no question appears without a change and WriteSetup is not reached after a No.
// Only a failed write gives the error and false.
bool TRotorFrm::StoreChanges(bool ask)
{
    if (!FChanged
        || (ask
            && TPrompt::Current().Message(TPrompt::Question, QStringLiteral("Confirm"),
                                          QStringLiteral("Do you want to save these changes"),
                                          QMessageBox::Yes | QMessageBox::No)
                   != QMessageBox::Yes)
        || WriteSetup())
        return true;
    TPrompt::Error(QStringLiteral("The setup could not be stored. Nothing was changed."), QStringLiteral("Rotor Setup"));
    return false;
}

// Stores the working copy over the set-up's row and replaces its cells. The update has to hit
// exactly one row, so a set-up that no longer exists counts as a failure, and Commit is reached
// only after each earlier step succeeded. The description is cut to 255 characters and the author
// becomes the current user, or user 1 with nobody logged in. Writing the cells leaves FCellsKept
// false; SaveIfChanged sets it again.
bool TRotorFrm::WriteSetup()
{
    TDbTransaction transaction;
    QSqlQuery q = Query();
    // A saved set-up counts as never used again (both date texts equal),
    // and keeps the date it was created.
    const bool ok = Run(q,
                        QStringLiteral("UPDATE Setup SET Description = ?, UserID = ?, RotorTypeID = ?, "
                                       "LastUsedDate = CreationDate, UseAGC = 0 WHERE SetupID = ?"),
                        {SetCB->currentText().left(255), XLUser ? XLUser->UserID : 1, FRotorTypeID, FSetupID})
                    && q.numRowsAffected() == 1 && WriteSetupCells(FSetupID) && transaction.Commit();
    if (!ok)
        AddError(QStringLiteral("Writing Setup table for SetupID: ") + QString::number(FSetupID));
    return ok;
}

// Adds a row with the current rotor type and makes it the current set-up. It writes no cells; New
// and Copy do that next, as the cells need the number obtained here. If the insert fails, FSetupID
// still names the previous set-up.
bool TRotorFrm::CreateSetupRow(const QString &prefix)
{
    // One stamp serves both date columns. Two separate readings of the clock could differ, and
    // SetupEditable would then take the new set-up for a used one.
    const QString now = Utility::StampText();
    const QString description = prefix + now;
    QSqlQuery q = Query();
    if (!Run(q,
             QStringLiteral("INSERT INTO Setup (Description, UserID, CreationDate, LastUsedDate, RotorTypeID, UseAGC) "
                            "VALUES (?, ?, ?, ?, ?, 0)"),
             {description, XLUser ? XLUser->UserID : 1, now, now, FRotorTypeID})) {
        AddError(QStringLiteral("Writing Setup table for SetupID: ") + QString::number(FSetupID));
        return false;
    }
    FSetupID = q.lastInsertId().toInt();
    // The entry has to be in the list before SelectListItems looks up the new number.
    SetCB->addItem(description, FSetupID);
    SelectListItems();
    ShowSetupTexts();
    FEditable = true;
    FCellsKept = true;
    return true;
}

bool TRotorFrm::DeleteSetupCells(int setupID)
{
    TDbTransaction transaction;
    QSqlQuery q = Query();
    // Detectors go first, because they are found through the Cells rows; once those were gone,
    // nothing would link them to the set-up.
    const bool ok = Run(q, QStringLiteral("DELETE FROM Detectors WHERE CellID IN (SELECT CellID FROM Cells WHERE SetupID = ?)"),
                        {setupID})
                    && Run(q, QStringLiteral("DELETE FROM Cells WHERE SetupID = ?"), {setupID}) && transaction.Commit();
    // Cleared whatever the outcome. A caller that means to keep the set-up has to set it again, as
    // SaveIfChanged does after a save and DeleteSetup after a failed deletion.
    FCellsKept = false;
    return ok;
}

// Replaces the stored cells of a set-up by the working copy: the old rows are deleted and one row
// per hole is inserted, so earlier CellIDs do not carry over. The first failure stops the inserts
// and skips Commit.
bool TRotorFrm::WriteSetupCells(int setupID)
{
    TDbTransaction transaction;
    bool ok = DeleteSetupCells(setupID);
    QSqlQuery q = Query();
    for (int hole = 0; ok && hole < FHoles; ++hole) {
        ok = Run(q, QStringLiteral("INSERT INTO Cells (SetupID, CellNumber, CellTypeID) VALUES (?, ?, ?)"),
                 {setupID, hole, FCellTypes.value(hole, FUnknownType)});
        // Read straight after the cell's insert, since the detector inserts below, made on the
        // same query, change the last inserted id.
        const int cellID = ok ? q.lastInsertId().toInt() : 0;
        // The default detectors: only fluorescence is scanned, and only
        // where a cell is.
        const bool scan = HoldsCell(FCellTypes.value(hole, FUnknownType));
        // Each hole gets a row for all five detector types, empty holes included; just DoScan
        // differs. A 4-hole rotor with one Blank hole and three known cells gives 4 Cells rows and
        // 20 Detectors rows, 3 of them with DoScan set.
        const int types[] = {2, 1, 3, 5, 4};
        for (int type : types)
            ok = ok
                 && Run(q, QStringLiteral("INSERT INTO Detectors (CellID, DetectorTypeID, DoScan) VALUES (?, ?, ?)"),
                        {cellID, type, type == 2 && scan});
    }
    return ok && transaction.Commit();
}

// Writes to the current experiment or, when none has a number above 0, to the one with the highest
// number. The result tells that the statement ran, not that a row matched.
bool TRotorFrm::MarkSetupInExperiment(int setupID)
{
    QSqlQuery q = Query();
    bool ok;
    if (Experiment && Experiment->GetExperimentID() > 0)
        ok = Run(q, QStringLiteral("UPDATE Experiment SET SetupID = ? WHERE ExperimentNumber = ?"),
                 {setupID, Experiment->GetExperimentID()});
    else
        ok = Run(q,
                 QStringLiteral("UPDATE Experiment SET SetupID = ? WHERE ExperimentNumber = "
                                "(SELECT MAX(ExperimentNumber) FROM Experiment)"),
                 {setupID});
    return ok;
}

// --- New, Copy, Delete ---

void TRotorFrm::NewBtnClick()
{
    // Must come first: the steps below overwrite FCellTypes and FSetupID, and with them any edits
    // of the set-up being left.
    if (!SaveIfChanged())
        return;
    FRotorChoice = true;
    FCurrentCellType = FUnknownType;
    // The new set-up starts with the rotor type and hole count of the one shown, with every hole
    // Unknown.
    FCellTypes = QList<int>(FHoles, FUnknownType);
    // The calibration cell stays in the hole the first set-up has it in: the
    // optics look for it there.
    int hole = -1;
    int calibration = 0;
    // The first set-up may have more holes than this rotor. With its calibration cell at index 7
    // and a 4-hole rotor here nothing is placed, and CheckCells refuses the set-up until the user
    // assigns one.
    if (FindCalibrationCell(FFirstSetupID, hole, calibration) && hole < FHoles)
        FCellTypes[hole] = calibration;
    if (!CreateSetupRow(QStringLiteral("New setup: ")))
        return;
    // Needs the number that CreateSetupRow has just put in FSetupID. It also leaves FCellsKept
    // false, which marks the set-up as unconfirmed: choosing another one or closing the window
    // then deletes these cells.
    WriteSetupCells(FSetupID);
    FEditable = true;
    // Marks the set-up as changed although nothing has been edited yet, so that confirming it goes
    // through WriteSetup.
    FChanged = true;
    FNew = true;
    UpdateEditState();
}

// The copy is made from the working copy, not from the tables. If the user declines to save edits
// of the old set-up, those cells go into the copy while the old one keeps its stored cells. The
// rotor type is copied too and cannot be chosen, unlike after New.
void TRotorFrm::CopyBtnClick()
{
    if (!SaveIfChanged())
        return;
    if (!CreateSetupRow(QStringLiteral("Copy setup: ")))
        return;
    WriteSetupCells(FSetupID);
    FEditable = true;
    FChanged = true;
    FNew = true;
    FRotorChoice = false;
    UpdateEditState();
}

void TRotorFrm::DelBtnClick()
{
    DeleteSetup();
}

bool TRotorFrm::DeleteSetup()
{
    // The first set-up is what the window falls back to after a deletion, and New takes the place
    // of the calibration cell from it.
    if (FSetupID == FFirstSetupID) {
        TPrompt::Info(QStringLiteral("The first setup cannot be deleted."), QStringLiteral("Delete setup"));
        return false;
    }
    bool deleted = false;
    if (FCellsKept) {
        // Asked before the user is, so that a set-up that an experiment refers to is refused
        // without a pointless question. The lowest experiment number is the one named in the
        // message.
        const QVariant user = Single(QStringLiteral("SELECT ExperimentNumber FROM Experiment WHERE SetupID = ? "
                                                    "ORDER BY ExperimentNumber LIMIT 1"),
                                     {FSetupID});
        if (user.isValid()) {
            TPrompt::Info(QStringLiteral("This setup is used by experiment ") + user.toString()
                              + QStringLiteral(" and cannot be deleted."),
                          QStringLiteral("Delete setup"));
            return false;
        }
        if (!TPrompt::YesNo(QStringLiteral("Do you want to delete the setup \"") + SetCB->currentText()
                                + QStringLiteral("\"?"),
                            QStringLiteral("Delete setup")))
            return false;
        TDbTransaction transaction;
        QSqlQuery q = Query();
        deleted = DeleteSetupCells(FSetupID) && Run(q, QStringLiteral("DELETE FROM Setup WHERE SetupID = ?"), {FSetupID})
                  && transaction.Commit();
        if (!deleted) {
            TPrompt::Error(QStringLiteral("The setup could not be deleted."), QStringLiteral("Delete setup"));
            // DeleteSetupCells cleared the flag. The set-up is still the current one, so it has to
            // count as kept again, or choosing another would delete its cells.
            FCellsKept = true;
            return false;
        }
        const int index = SetCB->findData(FSetupID);
        if (index >= 0 && SetCB->count() >= 2)
            SetCB->removeItem(index);
    }
    // The window needs a current set-up, so the first one takes the place of the one that is gone.
    FSetupID = FFirstSetupID;
    LoadSelectedSetup();
    return deleted;
}

// --- OK ---

void TRotorFrm::OKbtnClick()
{
    // In the choose-only window OK just closes: nothing is checked, written or read again.
    if (ViewOnly) {
        accept();
        return;
    }
    if (!CheckCells() || !SaveIfChanged())
        return;
    // A failure here is reported but does not stop the rest, so the chosen set-up is still loaded
    // into the program.
    if (!MarkSetupInExperiment(FSetupID))
        TPrompt::Error(QStringLiteral("The setup could not be recorded for the current experiment."),
                       QStringLiteral("Rotor Setup"));
    // ReadDB below replaces every CellData, so this hook has to run while the old cells still
    // exist. SetupReplaced is its counterpart once the new ones are in place.
    if (SetupReplacing)
        SetupReplacing();
    if (TheRotorData) {
        // ReadDB reads the set-up named by this number, so it has to be set first. Reading from
        // the tables, not from the working copy, also means that edits the user declined to save
        // do not reach the program.
        TheRotorData->SetSetupID(FSetupID);
        TheRotorData->GainsSetByUser = false;
        TheRotorData->ReadDB();
    }
    // A set-up confirmed while an experiment is paused leaves a note, so that the change can be
    // traced in the record of the run.
    if (Experiment && CurrentRun().ExperimentPaused && Notes)
        Notes->AddNote(QStringLiteral("Setup was accessed after experiment started."), 2);
    if (SetupReplaced)
        SetupReplaced();
    accept();
}
