/*
 * Browses, edits and stores cell types and their channels. A grid row is read into the working
 * record FCell, which fills the fields, the pictures and the XML text; typed values return to
 * FCell through ApplyChannelFields and ApplyCellFields, and the tables change only when a record
 * is written or deleted. After a successful write SelectType reads the stored type back, so the
 * screen shows what the tables hold. FBusy silences the focus and tab handlers while code fills
 * the controls, and FChannelChanged marks typed numbers that may not have reached FCell yet.
 */
#include "setup/Createnewcell.h"
#include "core/Datamod.h"
#include "core/ErrorLog.h"
#include "core/Numberedit.h"
#include "core/Prompt.h"
#include "core/Utility.h"
#include "setup/Celldata.h"
#include "setup/Channeldata.h"
#include "setup/Doodleform.h"
#include "setup/Drawcell.h"
#include "setup/Emailform.h"
#include "setup/Experiment.h"

#include <QComboBox>
#include <QDir>
#include <QDomDocument>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QShowEvent>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Fifteen significant digits hide the binary rounding of a double: 5.8 shows as 5.8, where
// seventeen digits would give 5.7999999999999998. The user's locale picks the decimal sign, so the
// text has to be read back with ToNumber.
QString Number(double v)
{
    return QLocale().toString(v, 'g', 15);
}

// The locale's reading comes first, and text it rejects is tried again with a decimal point. Text
// that neither can read, such as an empty field, counts as 0.
double ToNumber(const QString &text)
{
    bool ok = false;
    const double v = QLocale().toDouble(text.trimmed(), &ok);
    return ok ? v : text.trimmed().toDouble();
}

// Gives the first column of the first row. Without a table module, on a failed query or with no
// row the result is an invalid QVariant, which callers test with isValid or let turn into 0 or an
// empty string. The binds fill the question marks by position, so their order must follow the SQL.
QVariant Single(const QString &sql, const QVariantList &binds = {})
{
    if (!XLMTables)
        return QVariant();
    QSqlQuery q(XLMTables->Mdb());
    q.prepare(sql);
    for (const QVariant &v : binds)
        q.addBindValue(v);
    if (q.exec() && q.next())
        return q.value(0);
    return QVariant();
}

// The object name is more than a label: LimitsOf looks the range up by it, so renaming a field
// here without changing that table leaves the field without limits.
QLineEdit *NumberField(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaximumWidth(110);
    return edit;
}

} // namespace

// Finds the range by the field's object name. Each row of the table serves the fields that share a
// range and holds minimum, maximum and whether only integers are allowed. An unknown name gives
// false and leaves limits as it was. The range 0.05 to 5 is repeated in the caption of the angles
// box and must be changed in both places.
bool TCreateNewCellFrm::LimitsOf(const QString &fieldName, TLimits &limits)
{
    static const QList<std::pair<QStringList, TLimits>> table = {
        {{QStringLiteral("NumChanEd")}, {1, 100, true}},
        {{QStringLiteral("ThickEd"), QStringLiteral("DepthEd")}, {0.01, 18, false}},
        {{QStringLiteral("RpmEd")}, {1000, 60000, true}},
        {{QStringLiteral("TopEd"), QStringLiteral("BotEd")}, {5.6, 7.3, false}},
        {{QStringLiteral("OffEd")}, {-6, 6, false}},
        {{QStringLiteral("WidEd")}, {0.01, 10, false}},
        {{QStringLiteral("FEd"), QStringLiteral("AEd"), QStringLiteral("REd")}, {0.05, 5, false}},
    };
    for (const auto &row : table)
        if (row.first.contains(fieldName)) {
            limits = row.second;
            return true;
        }
    return false;
}

// One match is enough: type 4 stays protected under any name, and a type 12 named "Unknown" is
// protected by its name alone. The comparison is case-sensitive, so "unknown" would not count.
// Callers pass the name stored in the table, not the one typed in the field.
bool TCreateNewCellFrm::IsProtectedType(int cellTypeID, const QString &cellName)
{
    return cellTypeID == 4 || cellTypeID == 8 || cellName == QLatin1String("Calibration")
           || cellName == QLatin1String("Unknown");
}

// Only builds and connects the controls; the first data arrive in showEvent. The number fields
// must exist, with their object names set, before the loop near the end installs the event filter
// and looks up their ranges.
TCreateNewCellFrm::TCreateNewCellFrm(QWidget *parent)
    : QDialog(parent), FCell(new CellData(this)), FDraw(new TDrawCell(this)), FNumber(new TNumberEdit(this))
{
    setObjectName(QStringLiteral("CreateNewCellFrm"));
    setWindowTitle(QStringLiteral("Create new cell"));

    // The stored types and their channels.
    CellTable = new QSqlQueryModel(this);
    DBGrid2 = new QTableView(this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setModel(CellTable);
    DBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid2->verticalHeader()->hide();
    DBGrid2->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    DBGrid2->setMinimumHeight(150);
    ChannelTable = new QSqlQueryModel(this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(ChannelTable);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    DBGrid1->setMinimumHeight(110);
    auto *navigator = new QHBoxLayout;
    const char *moves[] = {"First", "Prior", "Next", "Last", "Refresh"};
    for (int i = 0; i < 5; ++i) {
        auto *b = new QToolButton(this);
        b->setText(QString::fromLatin1(moves[i]));
        b->setObjectName(QString::fromLatin1(moves[i]) + QStringLiteral("Btn"));
        connect(b, &QToolButton::clicked, this, [this, i] {
            const int rows = CellTable->rowCount();
            int row = DBGrid2->currentIndex().isValid() ? DBGrid2->currentIndex().row() : 0;
            if (i == 4) {
                // Refresh requeries the grid and selects the loaded type again, but doesn't call
                // LoadGridRow, so values being edited stay in the fields.
                RefreshGrid(FCellTypeID);
                return;
            }
            // The index follows the order of moves: first, prior, next, last. Moves stop at the
            // ends: with 5 rows, next on row 4 gives min(4, 5) = 4. In an empty grid the resulting
            // index is invalid, and LoadGridRow then returns without doing anything.
            row = i == 0 ? 0 : i == 1 ? std::max(0, row - 1) : i == 2 ? std::min(rows - 1, row + 1) : rows - 1;
            DBGrid2->setCurrentIndex(CellTable->index(row, 0));
            LoadGridRow();
        });
        navigator->addWidget(b);
    }
    navigator->addStretch();
    // Selecting a row from code emits no click, so code that wants the row loaded must call
    // LoadGridRow itself after setCurrentIndex.
    connect(DBGrid2, &QTableView::clicked, this, [this] { LoadGridRow(); });
    connect(DBGrid2, &QTableView::doubleClicked, this, [this] { LoadGridRow(); });

    // The cell's fields.
    auto *cellGroup = new QGroupBox(QStringLiteral("Cell"), this);
    CellTypeEd = new QLineEdit(cellGroup);
    CellTypeEd->setObjectName(QStringLiteral("CellTypeEd"));
    CellTypeEd->setMaxLength(50);
    NumChanEd = NumberField(QStringLiteral("NumChanEd"), cellGroup);
    UpBtn = new QToolButton(cellGroup);
    UpBtn->setObjectName(QStringLiteral("UpDown1Up"));
    UpBtn->setArrowType(Qt::UpArrow);
    DownBtn = new QToolButton(cellGroup);
    DownBtn->setObjectName(QStringLiteral("UpDown1Down"));
    DownBtn->setArrowType(Qt::DownArrow);
    auto *count = new QHBoxLayout;
    count->addWidget(NumChanEd);
    count->addWidget(UpBtn);
    count->addWidget(DownBtn);
    count->addStretch();
    MatCB = new QComboBox(cellGroup);
    MatCB->setObjectName(QStringLiteral("MatCB"));
    MatCB->setEditable(true);
    // A typed material doesn't enter the list by itself; it appears there once it is stored and
    // FillMaterials has read the table again.
    MatCB->setInsertPolicy(QComboBox::NoInsert);
    DepthEd = NumberField(QStringLiteral("DepthEd"), cellGroup);
    ThickEd = NumberField(QStringLiteral("ThickEd"), cellGroup);
    RpmEd = NumberField(QStringLiteral("RpmEd"), cellGroup);
    SerEd = new QLineEdit(cellGroup);
    SerEd->setObjectName(QStringLiteral("SerEd"));
    SerEd->setMaxLength(50);
    // The label and the row are made without a parent; they get one when the row is added to the
    // form layout, which then owns the row.
    const auto unit = [](QWidget *field, const QString &text) {
        auto *row = new QHBoxLayout;
        row->addWidget(field);
        row->addWidget(new QLabel(text));
        row->addStretch();
        return row;
    };
    auto *cellForm = new QFormLayout(cellGroup);
    cellForm->addRow(QStringLiteral("Cell type"), CellTypeEd);
    cellForm->addRow(QStringLiteral("Number of channels"), count);
    cellForm->addRow(QStringLiteral("Material"), MatCB);
    cellForm->addRow(QStringLiteral("Channel depth"), unit(DepthEd, QStringLiteral("mm")));
    cellForm->addRow(QStringLiteral("Centerpiece thickness"), unit(ThickEd, QStringLiteral("mm")));
    cellForm->addRow(QStringLiteral("Maximum rotor speed"), unit(RpmEd, QStringLiteral("rpm")));
    cellForm->addRow(QStringLiteral("Serial number"), SerEd);

    // The channel tabs and their fields.
    auto *channelGroup = new QGroupBox(QStringLiteral("Channels"), this);
    ChanTabs = new QTabBar(channelGroup);
    ChanTabs->setObjectName(QStringLiteral("ChanTabs"));
    ChanTabs->setExpanding(false);
    TopEd = NumberField(QStringLiteral("TopEd"), channelGroup);
    BotEd = NumberField(QStringLiteral("BotEd"), channelGroup);
    OffEd = NumberField(QStringLiteral("OffEd"), channelGroup);
    WidEd = NumberField(QStringLiteral("WidEd"), channelGroup);
    FEd = NumberField(QStringLiteral("FEd"), channelGroup);
    AEd = NumberField(QStringLiteral("AEd"), channelGroup);
    REd = NumberField(QStringLiteral("REd"), channelGroup);
    auto *channelForm = new QFormLayout;
    channelForm->addRow(QStringLiteral("Top"), unit(TopEd, QStringLiteral("cm from rotor center")));
    channelForm->addRow(QStringLiteral("Bottom"), unit(BotEd, QStringLiteral("cm from rotor center")));
    channelForm->addRow(QStringLiteral("Sector offset"), unit(OffEd, QStringLiteral("degrees to center")));
    channelForm->addRow(QStringLiteral("Sector width"), unit(WidEd, QStringLiteral("degrees")));
    auto *angles = new QGroupBox(QStringLiteral("Data acquisition angles (0.05 to 5)"), channelGroup);
    auto *angleForm = new QFormLayout(angles);
    angleForm->addRow(QStringLiteral("Fluorescence"), unit(FEd, QStringLiteral("degrees")));
    angleForm->addRow(QStringLiteral("Absorbance"), unit(AEd, QStringLiteral("degrees")));
    angleForm->addRow(QStringLiteral("Reference"), unit(REd, QStringLiteral("degrees")));
    auto *channelLayout = new QVBoxLayout(channelGroup);
    channelLayout->addWidget(ChanTabs);
    channelLayout->addLayout(channelForm);
    channelLayout->addWidget(angles);

    // Pictures and XML.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(132, 132);
    Image1->setScaledContents(true);
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setFixedSize(32, 32);
    auto *pictures = new QGridLayout;
    pictures->addWidget(new QLabel(QStringLiteral("Rotor edge")), 0, 0, Qt::AlignHCenter);
    pictures->addWidget(Image1, 1, 0);
    pictures->addWidget(new QLabel(QStringLiteral("Center of rotor")), 2, 0, Qt::AlignHCenter);
    pictures->addWidget(Image2, 1, 1, Qt::AlignTop);
    tree = new QTreeWidget(this);
    tree->setObjectName(QStringLiteral("tree"));
    tree->setHeaderLabel(QStringLiteral("XML"));
    tree->setMinimumWidth(240);
    RichEdit1 = new QPlainTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit1->hide();

    // Buttons.
    const auto button = [this](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        // In a dialog, push buttons are auto-default, and Return in a text field would press one
        // of them. Turning that off keeps Return in a field from starting a save or a delete.
        b->setAutoDefault(false);
        return b;
    };
    NewBtn = button(QStringLiteral("NewBtn"), QStringLiteral("Create new cell"));
    CopyBtn = button(QStringLiteral("CopyBtn"), QStringLiteral("Copy cell"));
    CreateFromXML = button(QStringLiteral("CreateFromXML"), QStringLiteral("Create from  XML..."));
    DelBtn = button(QStringLiteral("DelBtn"), QStringLiteral("Delete cell"));
    SaveBtn = button(QStringLiteral("SaveBtn"), QStringLiteral("Save changes"));
    WriteBtn = button(QStringLiteral("WriteBtn"), QStringLiteral("Save  XML"));
    PrntBtn = button(QStringLiteral("PrntBtn"), QStringLiteral("Print  XML"));
    EmailBtn = button(QStringLiteral("EmailBtn"), QStringLiteral("Email  XML"));
    EditImageBtn = button(QStringLiteral("EditImageBtn"), QStringLiteral("Edit image..."));
    OKBtn = button(QStringLiteral("OKBtn"), QStringLiteral("OK"));
    auto *buttons = new QGridLayout;
    QPushButton *all[] = {NewBtn, CopyBtn, CreateFromXML, DelBtn, SaveBtn, WriteBtn, PrntBtn, EmailBtn, EditImageBtn, OKBtn};
    // Five buttons to a row: index 7 lands in row 1, column 2. The bound 10 must follow the length
    // of the array.
    for (int i = 0; i < 10; ++i)
        buttons->addWidget(all[i], i / 5, i % 5);

    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Select Cell")));
    left->addWidget(DBGrid2);
    left->addLayout(navigator);
    left->addWidget(new QLabel(QStringLiteral("Channels")));
    left->addWidget(DBGrid1);
    auto *fields = new QHBoxLayout;
    fields->addWidget(cellGroup);
    fields->addWidget(channelGroup);
    left->addLayout(fields);
    auto *right = new QVBoxLayout;
    right->addLayout(pictures);
    right->addWidget(tree, 1);
    auto *top = new QHBoxLayout;
    top->addLayout(left, 3);
    top->addLayout(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    resize(1180, 760);

    for (QLineEdit *edit : NumberFields()) {
        edit->installEventFilter(this);
        if (TLimits limits{}; LimitsOf(edit->objectName(), limits))
            TNumberEdit::ShowRange(edit, limits.Min, limits.Max, limits.IntegerOnly);
    }
    // The signal gives only the new index, so FTab remembers the tab being left. TabChanging has
    // to run before ShowChannel, because the fields still hold the old channel's values and
    // ShowChannel overwrites them. The FBusy test ignores the index changes that BuildTabs causes
    // while it removes and adds tabs.
    connect(ChanTabs, &QTabBar::currentChanged, this, [this](int index) {
        if (FBusy)
            return;
        TabChanging(FTab);
        FTab = index;
        ShowChannel(index);
    });
    connect(UpBtn, &QToolButton::clicked, this, [this] { UpDown1Click(true); });
    connect(DownBtn, &QToolButton::clicked, this, [this] { UpDown1Click(false); });
    connect(NewBtn, &QPushButton::clicked, this, &TCreateNewCellFrm::NewBtnClick);
    connect(CopyBtn, &QPushButton::clicked, this, &TCreateNewCellFrm::CopyBtnClick);
    connect(CreateFromXML, &QPushButton::clicked, this, &TCreateNewCellFrm::CreateFromXMLClick);
    connect(DelBtn, &QPushButton::clicked, this, &TCreateNewCellFrm::DelBtnClick);
    connect(SaveBtn, &QPushButton::clicked, this, &TCreateNewCellFrm::SaveBtnClick);
    connect(WriteBtn, &QPushButton::clicked, this, [this] { WriteBtnClick(); });
    connect(PrntBtn, &QPushButton::clicked, this, &TCreateNewCellFrm::PrntBtnClick);
    connect(EmailBtn, &QPushButton::clicked, this, &TCreateNewCellFrm::EmailBtnClick);
    connect(EditImageBtn, &QPushButton::clicked, this, &TCreateNewCellFrm::EditImageBtnClick);
    // OK only closes the dialog and writes nothing to the tables; storing is left to the other
    // buttons.
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
}

TCreateNewCellFrm::~TCreateNewCellFrm() = default;

// The fields that get the event filter and range checking. A number field missing from this list
// would take any text and never set FChannelChanged.
QList<QLineEdit *> TCreateNewCellFrm::NumberFields() const
{
    return {NumChanEd, DepthEd, ThickEd, RpmEd, TopEd, BotEd, OffEd, WidEd, FEd, AEd, REd};
}

// Loads on the first show only. Spontaneous events come from the window system, for example when a
// minimized window is restored, and reloading then would discard edits. The materials are read
// before the row, so that FillFields can find the cell's material in the list; -1 matches no
// stored id and selects the first row.
void TCreateNewCellFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous() || FShown)
        return;
    FShown = true;
    FillMaterials();
    RefreshGrid(-1);
    LoadGridRow();
}

// Collects each material once, in order of type id. MatchFixedString ignores case, so of "Epon"
// and "EPON" only the spelling met first is listed. Clearing the box also clears its edit text, so
// a caller must have read that text before and fill it again afterwards, as SaveBtnClick does
// through SelectType.
void TCreateNewCellFrm::FillMaterials()
{
    MatCB->clear();
    QSqlQuery q(XLMTables ? XLMTables->Mdb() : QSqlDatabase());
    if (q.exec(QStringLiteral("SELECT Material FROM CellTypes ORDER BY CellTypeID")))
        while (q.next())
            if (MatCB->findText(q.value(0).toString(), Qt::MatchFixedString) < 0 && !q.value(0).toString().isEmpty())
                MatCB->addItem(q.value(0).toString());
}

// Runs the query again and selects the row whose id is selectID, or the first row if there is
// none: with ids 1, 2 and 4, asking for 4 selects row 2. The headers are matched to the columns by
// position, and column 0 must stay CellTypeID, since LoadGridRow and NewBtnClick read the id from
// it. It doesn't load the selected row.
void TCreateNewCellFrm::RefreshGrid(int selectID)
{
    CellTable->setQuery(QStringLiteral("SELECT CellTypeID, CellName, NumberOfChannels, Material, ChannelDepth, Thickness, "
                                       "MaximumSpeed, SerialNumber FROM CellTypes ORDER BY CellTypeID"),
                        XLMTables ? XLMTables->Mdb() : QSqlDatabase());
    const char *headers[] = {"ID", "Type", "# Chan", "Material", "ChannelDepth (mm)", "Centerpiece thickness (mm)",
                             "Rpm max", "SerialNumber"};
    for (int i = 0; i < 8; ++i)
        CellTable->setHeaderData(i, Qt::Horizontal, QString::fromLatin1(headers[i]));
    int row = 0;
    for (int r = 0; r < CellTable->rowCount(); ++r)
        if (CellTable->index(r, 0).data().toInt() == selectID)
            row = r;
    if (CellTable->rowCount() > 0)
        DBGrid2->setCurrentIndex(CellTable->index(row, 0));
}

// When the grid has rows but not this id, the first row is selected and loaded instead and the
// result is false.
bool TCreateNewCellFrm::SelectType(int cellTypeID)
{
    RefreshGrid(cellTypeID);
    LoadGridRow();
    return FCellTypeID == cellTypeID;
}

// Makes the selected row the working type, replacing whatever was in FCell and the fields without
// asking. BuildTabs needs the channels already read, and ShowChannel needs the tabs at the first
// one. FChannelChanged is cleared at the end because the fields then match the record.
void TCreateNewCellFrm::LoadGridRow()
{
    const QModelIndex current = DBGrid2->currentIndex();
    if (!current.isValid())
        return;
    FBusy = true;
    FCellTypeID = CellTable->index(current.row(), 0).data().toInt();
    const bool read = FCell->ReadCellType(FCellTypeID);
    // The record holds the count twice, as a stored number and as the channels it really has. The
    // real one wins, here and before the writes in this dialog.
    FCell->NumberOfChannels = FCell->GetNumberOfChannels();
    FillFields();
    DrawPictures();
    ShowXML();
    FBusy = false;
    QSqlQuery q(XLMTables ? XLMTables->Mdb() : QSqlDatabase());
    q.prepare(QStringLiteral("SELECT ChannelNumber, Top, Bottom, SectorOffset, SectorWidth, FluorescenceDataAngle, "
                             "AbsorbanceDataAngle, TurbidityDataAngle FROM Channels WHERE CellTypeID = ? ORDER BY ChannelNumber"));
    q.addBindValue(FCellTypeID);
    q.exec();
    ChannelTable->setQuery(std::move(q));
    BuildTabs();
    ShowChannel(0);
    FChannelChanged = false;
    // A failed read is reported last, after the fields have been filled and FBusy released; the
    // dialog then closes as cancelled.
    if (!read) {
        TPrompt::Current().Message(TPrompt::Critical, QStringLiteral("Error- Form will close"),
                                   QStringLiteral("Error reading cell type: ") + QString::number(FCellTypeID));
        reject();
    }
}

void TCreateNewCellFrm::FillFields()
{
    CellTypeEd->setText(FCell->CellName);
    NumChanEd->setText(QString::number(FCell->GetNumberOfChannels()));
    const int material = MatCB->findText(FCell->Material, Qt::MatchFixedString);
    // findText gives -1 for a material that isn't listed, and selecting -1 empties the text. The
    // text is therefore set afterwards, which also shows the cell's own spelling when the list has
    // another case.
    MatCB->setCurrentIndex(material);
    MatCB->setEditText(FCell->Material);
    ThickEd->setText(Number(FCell->Thickness));
    DepthEd->setText(Number(FCell->ChannelDepth));
    RpmEd->setText(QString::number(FCell->MaximumSpeed));
    SerEd->setText(FCell->SerialNumber);
}

// Makes one tab for each channel of FCell and goes back to the first without running the tab
// handler, so the caller must follow with ShowChannel(0). FBusy is a plain flag, not a counter: it
// is false on return, so a caller that had set it would lose its guard here.
void TCreateNewCellFrm::BuildTabs()
{
    FBusy = true;
    while (ChanTabs->count() > 0)
        ChanTabs->removeTab(0);
    for (int i = 0; i < FCell->GetNumberOfChannels(); ++i)
        ChanTabs->addTab(QStringLiteral("Channel ") + Utility::CellIndexToLetter(i));
    ChanTabs->setCurrentIndex(0);
    FTab = 0;
    FBusy = false;
}

// Copies a channel from FCell into the fields. If GetChannel gives null the fields are disabled
// and keep their old text. FChannelChanged is left alone, so callers decide whether edits are
// still pending.
void TCreateNewCellFrm::ShowChannel(int index)
{
    const ChannelData *c = FCell->GetChannel(index);
    FBusy = true;
    for (QLineEdit *edit : {TopEd, BotEd, OffEd, WidEd, FEd, AEd, REd})
        edit->setEnabled(c != nullptr);
    if (c) {
        TopEd->setText(Number(c->GetTop()));
        BotEd->setText(Number(c->GetBottom()));
        OffEd->setText(Number(c->GetSectorOffset()));
        WidEd->setText(Number(c->GetSectorWidth()));
        FEd->setText(Number(c->GetFluorescenceDataAngle()));
        AEd->setText(Number(c->GetAbsorbanceDataAngle()));
        // The field captioned Reference carries the turbidity angle, and ApplyChannelFields writes
        // it back to the same place.
        REd->setText(Number(c->GetTurbidityDataAngle()));
    }
    FBusy = false;
}

// The reverse of ShowChannel. The range check on leaving a field sees one value at a time, so the
// order of top and bottom can only be tested here: 6.5 and 6.5 are each in range but are refused
// together. The test comes before the first setter, so a refusal leaves the channel unchanged.
// With no channel there is nothing to apply, and the result is true.
bool TCreateNewCellFrm::ApplyChannelFields(int index)
{
    ChannelData *c = FCell->GetChannel(index);
    if (!c)
        return true;
    const double top = ToNumber(TopEd->text());
    const double bottom = ToNumber(BotEd->text());
    if (top >= bottom) {
        TPrompt::Error(QStringLiteral("The top of channel ") + Utility::CellIndexToLetter(index)
                           + QStringLiteral(" must lie nearer the center of rotation than its bottom."),
                       windowTitle());
        return false;
    }
    c->SetTop(top);
    c->SetBottom(bottom);
    c->SetSectorOffset(ToNumber(OffEd->text()));
    c->SetSectorWidth(ToNumber(WidEd->text()));
    c->SetFluorescenceDataAngle(ToNumber(FEd->text()));
    c->SetAbsorbanceDataAngle(ToNumber(AEd->text()));
    c->SetTurbidityDataAngle(ToNumber(REd->text()));
    return true;
}

// Yes puts the values into the working record only; the tables are not touched until a save. The
// pictures and the XML are made again at once because both are drawn from that record.
void TCreateNewCellFrm::TabChanging(int from)
{
    if (!FChannelChanged)
        return;
    const bool yes = TPrompt::Current().Message(TPrompt::Question, QStringLiteral("Channel values have changed"),
                                                QStringLiteral("Do you want to save the changes"),
                                                QMessageBox::Yes | QMessageBox::No)
                     == QMessageBox::Yes;
    if (yes && ApplyChannelFields(from)) {
        DrawPictures();
        ShowXML();
        FChannelChanged = false;
    }
}

// Takes the cell's own fields, not those of the channel. The channel count isn't read from
// NumChanEd but from the channels FCell has, so a number typed and then declined never gets into
// the record. The speed is cut to a whole number.
void TCreateNewCellFrm::ApplyCellFields()
{
    FCell->CellName = CellTypeEd->text();
    FCell->Material = MatCB->currentText().trimmed();
    FCell->Thickness = ToNumber(ThickEd->text());
    FCell->ChannelDepth = ToNumber(DepthEd->text());
    FCell->MaximumSpeed = static_cast<int>(ToNumber(RpmEd->text()));
    FCell->SerialNumber = SerEd->text();
    FCell->NumberOfChannels = FCell->GetNumberOfChannels();
}

// Both pictures are drawn from FCell. The images are filled first because a new QImage has
// undefined pixels. FSmallPicture is also the image that gets saved and edited, so a picture
// changed in the image editor lasts only until the next call, such as the reload after a save.
void TCreateNewCellFrm::DrawPictures()
{
    QImage big(132, 132, QImage::Format_RGB32);
    big.fill(palette().color(QPalette::Window));
    FDraw->DrawCellNumbered(FCell, big, false);
    Image1->setPixmap(QPixmap::fromImage(big));
    FSmallPicture = QImage(32, 32, QImage::Format_RGB32);
    FSmallPicture.fill(palette().color(QPalette::Window));
    FDraw->DrawCell(FCell, FSmallPicture, false);
    Image2->setPixmap(QPixmap::fromImage(FSmallPicture));
}

// FXml is the text that the save and print buttons put out. It reflects FCell at the last call, so
// code that changes the record has to call this to keep them in step; values still only in the
// fields are not in it.
void TCreateNewCellFrm::ShowXML()
{
    FXml.clear();
    FCell->WriteXML(FXml);
    RichEdit1->setPlainText(FXml.join(QLatin1Char('\n')));
    QDomDocument document;
    document.setContent(FXml.join(QLatin1Char('\n')));
    Utility::ShowXMLTree(tree, document);
    if (tree->topLevelItemCount() > 0)
        tree->topLevelItem(0)->setExpanded(true);
}

// --- Number fields ---

bool TCreateNewCellFrm::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (edit && NumberFields().contains(edit)) {
        if (event->type() == QEvent::FocusIn)
            FieldEnter(edit);
        else if (event->type() == QEvent::FocusOut)
            FieldExit(edit);
        else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Return counts as leaving the field. FieldExit clears FEditing, so the focus change
            // that follows doesn't check the same entry twice. Returning true keeps the key from
            // the line edit and the dialog.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                FieldExit(edit);
                focusNextChild();
                return true;
            }
        }
    }
    // Focus events and other keys go on to the line edit, which needs them for its cursor and
    // text.
    return QDialog::eventFilter(watched, event);
}

// One TNumberEdit serves all the number fields, attached to whichever has the focus; FEditing
// records which one that is, so that FieldExit acts only for it.
void TCreateNewCellFrm::FieldEnter(QLineEdit *edit)
{
    if (FBusy)
        return;
    TLimits limits{};
    if (!LimitsOf(edit->objectName(), limits))
        return;
    FEditing = edit;
    FNumber->Attach(edit, limits.Min, limits.Max, limits.IntegerOnly);
}

void TCreateNewCellFrm::FieldExit(QLineEdit *edit)
{
    if (FBusy || FEditing != edit)
        return;
    // Cleared before any question is shown: a message box takes the focus, and the resulting
    // focus-out event would otherwise run this method a second time for the same field.
    FEditing = nullptr;
    const QString atEntry = FNumber->SavedText;
    FNumber->Exit(); // an empty or out-of-range text goes back to the one at entry
    // Compared after Exit, so a rejected entry isn't a change: with 5.8 in TopEd, typing 9 is put
    // back to 5.8 and nothing is marked.
    if (edit->text() == atEntry)
        return;
    FNumber->SavedText = edit->text();
    if (edit == NumChanEd) {
        const bool yes = TPrompt::Current().Message(TPrompt::Question, QStringLiteral("Number of channels will be changed"),
                                                    QStringLiteral("Do you want to change the number of channels?"),
                                                    QMessageBox::Yes | QMessageBox::No)
                         == QMessageBox::Yes;
        if (yes) {
            ChangeChannelCount(NumChanEd->text().toInt());
            // Changing the count shows the first channel afresh from FCell, so no typed channel
            // values are left to apply.
            FChannelChanged = false;
        } else {
            FChannelChanged = true;
        }
    } else {
        // Set for the cell's numbers, such as the thickness, as well as the channel's.
        // ApplyCellFields reads the cell's fields at a save whatever this flag says.
        FChannelChanged = true;
    }
}

// Adds or removes channels at the end, so those that remain keep their index and values. Going
// from 6 to 4 gives d = -2 and deletes index 5, then index 4; going from 2 to 6 adds four. Only
// the working record changes, and the screen is rebuilt from it, starting at the first channel. An
// unchanged count returns early and leaves the tabs alone.
void TCreateNewCellFrm::ChangeChannelCount(int n)
{
    n = std::clamp(n, 1, CellData::MaxChannelCount);
    const int d = n - FCell->GetNumberOfChannels();
    if (d == 0)
        return;
    if (d < 0)
        for (int i = 0; i < -d; ++i)
            FCell->DeleteChannel(FCell->GetNumberOfChannels() - 1);
    else
        for (int i = 0; i < d; ++i)
            FCell->AddChannel();
    FCell->NumberOfChannels = FCell->GetNumberOfChannels();
    NumChanEd->setText(QString::number(n));
    BuildTabs();
    ShowChannel(0);
    DrawPictures();
    ShowXML();
}

void TCreateNewCellFrm::UpDown1Click(bool up)
{
    // Never below one channel.
    const int n = NumChanEd->text().toInt() + (up ? 1 : -1);
    // A step past either end is ignored. Text that isn't a number reads as 0, so up gives 1 and
    // down gives -1, which is dropped. Unlike a typed count, a step is applied without a question.
    if (n < 1 || n > CellData::MaxChannelCount)
        return;
    NumChanEd->setText(QString::number(n));
    ChangeChannelCount(n);
}

// --- Storing ---

int TCreateNewCellFrm::NextFreeID() const
{
    // Gaps are not reused: ids 1, 2 and 8 give 9. In an empty table MAX is null, which reads as 0
    // and gives 1.
    return Single(QStringLiteral("SELECT MAX(CellTypeID) FROM CellTypes")).toInt() + 1;
}

// Reads the name from the table, so a name typed but not saved has no effect on whether a type is
// protected. It is empty when there is no such type.
QString TCreateNewCellFrm::StoredName(int cellTypeID) const
{
    return Single(QStringLiteral("SELECT CellName FROM CellTypes WHERE CellTypeID = ?"), {cellTypeID}).toString();
}

void TCreateNewCellFrm::SaveBtnClick()
{
    if (TPrompt::Current().Message(TPrompt::Question, QStringLiteral("Save the data for this cell?"),
                                   QStringLiteral("Save changes"), QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // The fields of the tab being shown belong to the save.
    if (FChannelChanged) {
        // A refused top and bottom stops the save before anything is written, and the typed values
        // stay in the fields for correction.
        if (!ApplyChannelFields(ChanTabs->currentIndex()))
            return;
        FChannelChanged = false;
    }
    ApplyCellFields();
    if (!FCell->WriteCellType(FCellTypeID)) {
        TPrompt::Error(QStringLiteral("Cell type ") + QString::number(FCellTypeID) + QStringLiteral(" could not be stored."),
                       windowTitle());
        return;
    }
    // The new material can be listed only after the write. Refilling empties the box, and
    // SelectType then restores its text along with everything else.
    FillMaterials();
    SelectType(FCellTypeID);
}

void TCreateNewCellFrm::NewBtnClick()
{
    // A copy of the grid's type under the next free id, then edited.
    const QModelIndex current = DBGrid2->currentIndex();
    const int source = current.isValid() ? CellTable->index(current.row(), 0).data().toInt() : FCellTypeID;
    // A separate record is read from the table, so unsaved edits in FCell don't get into the new
    // type. CopyBtnClick differs in writing FCell itself.
    CellData cell;
    cell.ReadCellType(source);
    cell.NumberOfChannels = cell.GetNumberOfChannels();
    const int id = NextFreeID();
    if (!cell.WriteCellType(id)) {
        TPrompt::Error(QStringLiteral("The new cell type could not be stored."), windowTitle());
        return;
    }
    SelectType(id);
}

void TCreateNewCellFrm::CopyBtnClick()
{
    // The working record as shown, under the highest id + 1; the copy is then edited.
    ApplyCellFields();
    const int id = NextFreeID();
    // Only the new id is written, so the type the copy came from keeps its stored values even if
    // its fields were edited. SelectType then makes the copy the working type.
    if (!FCell->WriteCellType(id)) {
        TPrompt::Error(QStringLiteral("The copy could not be stored."), windowTitle());
        return;
    }
    SelectType(id);
}

void TCreateNewCellFrm::CreateFromXMLClick()
{
    const QString name = TPrompt::Current().OpenFileName(
        this, QStringLiteral("Create from XML"),
        Utility::XMLFolder() + QStringLiteral("CellType") + QString::number(FCellTypeID) + QStringLiteral(".XML"),
        QStringLiteral("XML (*.XML *.xml)"));
    if (name.isEmpty())
        return;
    QDomDocument document;
    // The file is read into a record of its own, so a file that can't be parsed or is refused
    // leaves the working type as it was.
    CellData cell;
    if (!Utility::LoadXMLFile(document, name) || !cell.ReadXML(document.documentElement())) {
        TPrompt::Current().Message(TPrompt::Critical, QStringLiteral("Error"), QStringLiteral("Cannot parse this file as a cell"));
        return;
    }
    // The id comes from the file, not from NextFreeID. A free id is stored at once, an existing
    // one needs a Yes, and an existing protected one is refused before the question. Existence is
    // asked separately because an empty stored name could also belong to a type without a name.
    const int id = cell.GetCellTypeID();
    const QString stored = StoredName(id);
    const bool exists = Single(QStringLiteral("SELECT CellTypeID FROM CellTypes WHERE CellTypeID = ?"), {id}).isValid();
    if (exists && IsProtectedType(id, stored)) {
        TPrompt::Error(QStringLiteral("Cell type ") + QString::number(id) + QStringLiteral(" (") + stored
                           + QStringLiteral(") is needed by the program and is not replaced."),
                       windowTitle());
        return;
    }
    if (exists && !TPrompt::YesNo(QStringLiteral("Cell type ") + QString::number(id) + QStringLiteral(" (") + stored
                                      + QStringLiteral(") exists. Replace it with the cell of this file?"),
                                  QStringLiteral("Replace cell type?")))
        return;
    cell.NumberOfChannels = cell.GetNumberOfChannels();
    if (!cell.WriteCellType(id)) {
        TPrompt::Error(QStringLiteral("Cell type ") + QString::number(id) + QStringLiteral(" could not be stored."), windowTitle());
        return;
    }
    FillMaterials();
    SelectType(id);
}

void TCreateNewCellFrm::DelBtnClick()
{
    // A type that any setup's cell refers to must stay, or that cell would point to a type that no
    // longer exists. The message names the setup of the cell with the lowest CellID.
    const QVariant setup = Single(QStringLiteral("SELECT Cells.SetupID FROM Cells Cells WHERE Cells.CellTypeID = ? ORDER BY CellID"),
                                  {FCellTypeID});
    if (setup.isValid()) {
        TPrompt::Current().Message(TPrompt::Warning, QStringLiteral("Cannot delete this cell"),
                                   QStringLiteral("CellType ") + QString::number(FCellTypeID)
                                       + QStringLiteral(" has been used in Setup #: ") + setup.toString());
        return;
    }
    if (IsProtectedType(FCellTypeID, StoredName(FCellTypeID))) {
        TPrompt::Current().Message(TPrompt::Warning, QStringLiteral("Cannot delete this cell"),
                                   QStringLiteral("CellType ") + QString::number(FCellTypeID)
                                       + QStringLiteral(" is needed by the program."));
        return;
    }
    if (!TPrompt::YesNo(QStringLiteral("Are you sure you want to delete cell type: ") + QString::number(FCellTypeID),
                        QStringLiteral("Delete this cell?")))
        return;
    FCell->DeleteCellType(FCellTypeID);
    // The deleted id can't be selected again, so -1 brings up the first remaining row, and loading
    // it replaces the deleted type in FCell.
    RefreshGrid(-1);
    LoadGridRow();
}

// --- XML out ---

QString TCreateNewCellFrm::WriteBtnClick()
{
    // Returns the name of the XML file written, or an empty string after a cancel or a failure;
    // EmailBtnClick relies on this to decide whether there is something to attach.
    const QString proposed = QDir(TExperiment::CurrentDataFolder())
                                 .filePath(QStringLiteral("CellType") + QString::number(FCellTypeID) + QStringLiteral(".XML"));
    const QString name = TPrompt::Current().SaveFileName(this, QStringLiteral("Save XML"), proposed,
                                                         QStringLiteral("XML (*.XML *.xml)"));
    if (name.isEmpty())
        return QString();
    // The header goes into a copy, so FXml stays as it is shown and printed.
    QStringList lines = FXml;
    Utility::EnsureXMLHeader(lines);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so an existing
    // file survives a failed write. The length is compared in bytes of the UTF-8 text, not in
    // characters.
    QSaveFile file(name);
    const QByteArray text = (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        TPrompt::Error(QStringLiteral("The XML could not be saved to ") + name, windowTitle());
        return QString();
    }
    if (TPrompt::Current().Message(TPrompt::Question,
                                   QStringLiteral("Image will be saved as CellType") + QString::number(FCellTypeID)
                                       + QStringLiteral(".bmp"),
                                   QStringLiteral("Do you want to save the image?"), QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes) {
        // The picture goes beside the XML but is named after the type id, whatever name was
        // chosen: with type 12 saved as Mine.XML, it is CellType12.bmp in the same folder. If it
        // can't be saved that is reported, and the XML's name is still returned.
        const QString picture = QFileInfo(name).absolutePath() + QStringLiteral("/CellType") + QString::number(FCellTypeID)
                                + QStringLiteral(".bmp");
        if (!FSmallPicture.scaled(32, 32).save(picture, "BMP"))
            TPrompt::Error(QStringLiteral("The picture could not be saved to ") + picture, windowTitle());
    }
    return name;
}

void TCreateNewCellFrm::PrntBtnClick()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (TPrompt::Current().Exec(&dialog) != QDialog::Accepted)
        return;
    printer.setDocName(QStringLiteral("CellType") + QString::number(FCellTypeID) + QStringLiteral(".XML"));
    QTextDocument document;
    // Set as plain text, so the tags are printed as written and not interpreted as markup.
    document.setPlainText(FXml.join(QLatin1Char('\n')));
    document.print(&printer);
}

void TCreateNewCellFrm::EmailBtnClick()
{
    // The XML is saved first, with its own file dialog. A cancel there doesn't stop the mail: the
    // user is told, and the mail opens without an attachment.
    const QString file = WriteBtnClick();
    TEmailFrm mail(this);
    mail.SetSubject(QStringLiteral("XML for Cell type ") + QString::number(FCellTypeID));
    // Only a file that was written is attached.
    if (!file.isEmpty() && QFile::exists(file)) {
        mail.AddBodyLine(QStringLiteral("The XML File is attached"));
        mail.AddAttachment(QFileInfo(file).absoluteFilePath());
    } else {
        TPrompt::Info(QStringLiteral("The XML was not saved, so no file is attached."), windowTitle());
    }
    TPrompt::Current().Exec(&mail);
}

void TCreateNewCellFrm::EditImageBtnClick()
{
    TDoodleForm editor(this);
    editor.SetPicture(FSmallPicture);
    editor.OpenFileName = QStringLiteral("CellType") + QString::number(FCellTypeID) + QStringLiteral(".bmp");
    editor.PenWidth = 4;
    editor.Scaled = true;
    TPrompt::Current().Exec(&editor);
    Image1->setPixmap(QPixmap::fromImage(editor.Picture()));
    // The editor's actual picture is preferred, and the displayed one stands in when that is null.
    // The image is kept at the size the editor gives, so it is scaled to 32 by 32 here for the
    // label and again when WriteBtnClick saves it.
    FSmallPicture = editor.ActualPicture().isNull() ? editor.Picture() : editor.ActualPicture();
    Image2->setPixmap(QPixmap::fromImage(FSmallPicture.scaled(32, 32)));
}
