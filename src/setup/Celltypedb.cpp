/*
 * Edits one centerpiece type across three database tables, with one TRecordFields object for the
 * row shown from each: CellTypes, Channels and AutoGain. ShowCellType is the hub: it sets the
 * keys, makes a missing AutoGain row, rebuilds the channel tree and hands over to TVChange, which
 * makes missing channel rows and shows the chosen one. Each field set gets its key before ShowRow.
 * FBuilding mutes the tree and the spin box while they are refilled, so that refilling isn't taken
 * for a user's choice.
 */
#include "setup/Celltypedb.h"
#include "core/Datamod.h"
#include "core/ErrorLog.h"
#include "core/Prompt.h"
#include "core/Utility.h"
#include "setup/Channeldata.h"
#include "setup/Drawcell.h"
#include "setup/RecordFields.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Gives the first column of the first row. No database, a failed query and an empty result all
// give an invalid QVariant, so isValid() tests for a row and toInt() falls back to 0. The values
// bind to the question marks in list order.
QVariant Single(const QString &sql, const QVariantList &binds)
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

} // namespace

TCellType::TCellType(QWidget *parent) : QDialog(parent), FDraw(new TDrawCell(this))
{
    setObjectName(QStringLiteral("CellType"));
    setWindowTitle(QStringLiteral("Centerpiece description"));
    // CustomizeWindowHint drops the default title bar buttons; only the title and the minimize
    // button are asked for again, so the window has no close button beside its OK.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
    using R = TRecordFields::TRow;
    const auto F = TRecordFields::Float;

    // Cell properties.
    auto *left = new QGroupBox(QStringLiteral("Cell properties"), this);
    CpCB = new QComboBox(left);
    CpCB->setObjectName(QStringLiteral("CpCB"));
    CpCB->setMinimumWidth(280);
    CellTypeTxt = new QLabel(left);
    CellTypeTxt->setObjectName(QStringLiteral("CellTypeTxt"));
    CellImage = new QLabel(left);
    CellImage->setObjectName(QStringLiteral("CellImage"));
    CellImage->setFixedSize(132, 132);
    CellFields = new TRecordFields(QStringLiteral("CellTypes"), this);
    CellFields->Title = windowTitle();
    auto *cellForm = new QFormLayout;
    cellForm->addRow(QStringLiteral("Select cell type"), CpCB);
    cellForm->addRow(QStringLiteral("Cell type:"), CellTypeTxt);
    cellForm->addRow(QString(), CellImage);
    CellFields->AddRow(cellForm, QStringLiteral("Material: "), R{QStringLiteral("DBEdit3"), QStringLiteral("Material")}, left);
    CellFields->AddRow(cellForm, QStringLiteral("Maximum rotor speed (rpm): "),
                       R{QStringLiteral("MaxSpeedEd"), QStringLiteral("MaximumSpeed"), TRecordFields::Integer, 1000, 60000,
                         QStringLiteral("Maximum rotor speed")},
                       left);
    CellFields->AddRow(cellForm, QStringLiteral("Centerpiece thickness (mm): "),
                       R{QStringLiteral("ThickEd"), QStringLiteral("Thickness"), F, 0.01, 18, QStringLiteral("Centerpiece thickness")},
                       left);
    CellFields->AddRow(cellForm, QStringLiteral("Optical channel depth (mm): "),
                       R{QStringLiteral("DepthEd"), QStringLiteral("ChannelDepth"), F, 0.01, 18,
                         QStringLiteral("Optical channel depth")},
                       left);
    CellFields->AddRow(cellForm, QStringLiteral("Typical use: "), R{QStringLiteral("NameEd"), QStringLiteral("CellName")}, left);
    CellFields->AddRow(cellForm, QStringLiteral("Serial number:"), R{QStringLiteral("SerialEd"), QStringLiteral("SerialNumber")},
                       left);

    auto *agc = new QGroupBox(QStringLiteral("Autogain settings"), left);
    ChUD = new QSpinBox(agc);
    ChUD->setObjectName(QStringLiteral("ChUD"));
    ChTxt = new QLabel(QStringLiteral("A"), agc);
    ChTxt->setObjectName(QStringLiteral("ChTxt"));
    auto *channelRow = new QHBoxLayout;
    channelRow->addWidget(ChUD);
    channelRow->addWidget(ChTxt);
    channelRow->addStretch();
    AutoGainFields = new TRecordFields(QStringLiteral("AutoGain"), this);
    AutoGainFields->Title = windowTitle();
    auto *agcForm = new QFormLayout(agc);
    agcForm->addRow(QStringLiteral("Channel to use"), channelRow);
    AutoGainFields->AddRow(agcForm, QStringLiteral("Radial position (cm)"),
                           R{QStringLiteral("DBEdit14"), QStringLiteral("Radius"), F, 5.6, 7.3, QStringLiteral("Radial position")},
                           agc);
    cellForm->addRow(agc);
    left->setLayout(cellForm);

    // Channel properties.
    auto *right = new QGroupBox(QStringLiteral("Channel properties"), this);
    TV = new QTreeWidget(right);
    TV->setObjectName(QStringLiteral("TV"));
    TV->setHeaderHidden(true);
    TV->setMinimumHeight(120);
    ChannelFields = new TRecordFields(QStringLiteral("Channels"), this);
    ChannelFields->Title = windowTitle();
    auto *distance = new QGroupBox(QStringLiteral("Distance from center of rotation"), right);
    auto *distanceForm = new QFormLayout(distance);
    distanceForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    ChannelFields->AddRow(distanceForm, QStringLiteral("Channel top (cm):"),
                          R{QStringLiteral("TopEd"), QStringLiteral("Top"), F, 5.6, 7.3, QStringLiteral("Channel top")}, distance);
    ChannelFields->AddRow(distanceForm, QStringLiteral("Channel bottom (cm):"),
                          R{QStringLiteral("BotEd"), QStringLiteral("Bottom"), F, 5.6, 7.3, QStringLiteral("Channel bottom")},
                          distance);
    ChannelFields->AddRow(distanceForm, QStringLiteral("Offset from cell center (degrees):"),
                          R{QStringLiteral("OffEd"), QStringLiteral("SectorOffset"), F, -6, 6, QStringLiteral("Offset from cell center")},
                          distance);
    ChannelFields->AddRow(distanceForm, QStringLiteral("Width of channel (degrees):"),
                          R{QStringLiteral("WidEd"), QStringLiteral("SectorWidth"), F, 0.01, 10, QStringLiteral("Width of channel")},
                          distance);
    auto *angles = new QGroupBox(QStringLiteral("Data aquisition angle (degrees)"), right);
    auto *angleForm = new QFormLayout(angles);
    angleForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    ChannelFields->AddRow(angleForm, QStringLiteral("Fluorescence"),
                          R{QStringLiteral("FEd"), QStringLiteral("FluorescenceDataAngle"), F, 0.05, 5}, angles);
    ChannelFields->AddRow(angleForm, QStringLiteral("Absorbance"),
                          R{QStringLiteral("AEd"), QStringLiteral("AbsorbanceDataAngle"), F, 0.05, 5}, angles);
    ChannelFields->AddRow(angleForm, QStringLiteral("Turbidity"),
                          R{QStringLiteral("REd"), QStringLiteral("TurbidityDataAngle"), F, 0.05, 5}, angles);
    // Yields an empty text for a valid pair and the message otherwise. Equal radii fail too, as
    // 6.5 is not less than 6.5. A value that is no number counts as 0.
    ChannelFields->AddRule([](const QVariantMap &v) {
        return v.value(QStringLiteral("Top")).toDouble() < v.value(QStringLiteral("Bottom")).toDouble()
                   ? QString()
                   : QStringLiteral("The channel top must lie nearer the center of rotation than its bottom.");
    });
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->addWidget(TV);
    rightLayout->addWidget(distance);
    rightLayout->addWidget(angles);
    rightLayout->addStretch();

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Push buttons in a QDialog are auto-default, so without this Enter in a field could press OK
    // and close the window.
    BitBtn1->setAutoDefault(false);
    auto *panels = new QHBoxLayout;
    panels->addWidget(left, 1);
    panels->addWidget(right, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BitBtn1);
    bottom->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(panels);
    layout->addLayout(bottom);

    // activated comes only from the user's choice, not from setCurrentIndex, so FillList and the
    // OnStored handler can rebuild the list without loading a type again.
    connect(CpCB, qOverload<int>(&QComboBox::activated), this, &TCellType::CpCBSelect);
    connect(TV, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) {
        if (!FBuilding)
            TVChange(node);
    });
    // setRange and setValue can emit valueChanged as well; without the guard, merely showing a
    // type could write to its AutoGain row.
    connect(ChUD, qOverload<int>(&QSpinBox::valueChanged), this, [this](int position) {
        if (!FBuilding)
            ChUDClick(position);
    });
    connect(BitBtn1, &QPushButton::clicked, this, &TCellType::BitBtn1Click);
    // The list text is made of stored cell fields, so it is rebuilt after a store. clear() loses
    // the selection; the saved index still points to the same type because FillList sorts by
    // CellTypeID.
    CellFields->OnStored = [this] {
        const int index = CpCB->currentIndex();
        FillList();
        CpCB->setCurrentIndex(index);
        Redraw();
    };
    ChannelFields->OnStored = [this] { Redraw(); };
}

TCellType::~TCellType() = default;

void TCellType::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The window can be minimized, and restoring it can send a spontaneous show event; reloading
    // then would jump back to the first type.
    if (event->spontaneous() || FShown)
        return;
    FShown = true;
    FillList();
    CpCB->setCurrentIndex(0);
    if (CpCB->count() > 0)
        ShowCellType(CpCB->itemData(0).toInt());
}

// Each item carries its CellTypeID as data, which is how an index is turned back into a type. Two
// channels, material Epon and name Velocity read "2 channel Epon Velocity".
void TCellType::FillList()
{
    CpCB->clear();
    if (!XLMTables)
        return;
    QSqlQuery q(XLMTables->Mdb());
    if (q.exec(QStringLiteral("SELECT CellTypeID, NumberOfChannels, Material, CellName FROM CellTypes ORDER BY CellTypeID")))
        while (q.next())
            CpCB->addItem(q.value(1).toString() + QStringLiteral(" channel ") + q.value(2).toString() + QLatin1Char(' ')
                              + q.value(3).toString(),
                          q.value(0).toInt());
}

int TCellType::ChannelCount() const
{
    return Single(QStringLiteral("SELECT NumberOfChannels FROM CellTypes WHERE CellTypeID = ?"), {FCellTypeID}).toInt();
}

void TCellType::ShowCellType(int cellTypeID)
{
    // Set first, since ChannelCount, TVChange and Redraw all work on this field rather than on the
    // argument.
    FCellTypeID = cellTypeID;
    CellTypeTxt->setText(QString::number(cellTypeID));
    CellFields->SetKey(QStringLiteral("CellTypeID"), {cellTypeID});
    CellFields->ShowRow();
    const int channels = ChannelCount();

    // The automatic-gain row, made when the type has none.
    QVariant id = Single(QStringLiteral("SELECT AutoGainID FROM AutoGain WHERE CellTypeID = ? ORDER BY AutoGainID"), {cellTypeID});
    // A new row starts at channel 0 with radius 6.5. If the insert fails, id stays invalid and
    // FAutoGainID becomes 0, which ChUDClick takes as nothing to update.
    if (!id.isValid() && XLMTables) {
        QSqlQuery q(XLMTables->Mdb());
        q.prepare(QStringLiteral("INSERT INTO AutoGain (CellTypeID, ChannelNumber, Radius) VALUES (?, 0, 6.5)"));
        q.addBindValue(cellTypeID);
        if (q.exec())
            id = q.lastInsertId();
        else
            AddError(QStringLiteral("CellType, adding the AutoGain row of cell type ") + QString::number(cellTypeID));
    }
    FAutoGainID = id.toInt();
    AutoGainFields->SetKey(QStringLiteral("AutoGainID"), {FAutoGainID});
    AutoGainFields->ShowRow();
    FBuilding = true;
    // Channels count from 0, so two channels give 0 to 1. The max keeps the range valid for a type
    // with none, when the box is disabled.
    ChUD->setRange(0, std::max(0, channels - 1));
    ChUD->setEnabled(channels > 0);
    // The spin box limits the value to its range: a stored channel 3 of a two-channel type shows
    // as 1, and the row stays as it is because FBuilding is on. For the same reason the letter is
    // set by hand below.
    ChUD->setValue(Single(QStringLiteral("SELECT ChannelNumber FROM AutoGain WHERE AutoGainID = ?"), {FAutoGainID}).toInt());
    ChTxt->setText(Utility::CellIndexToLetter(ChUD->value()));

    TV->clear();
    auto *root = new QTreeWidgetItem(TV, QStringList(QStringLiteral("Cell ")));
    for (int i = 0; i < channels; ++i)
        new QTreeWidgetItem(root, QStringList(QStringLiteral("Channel ") + Utility::CellIndexToLetter(i)));
    TV->expandAll();
    FBuilding = false;
    // With FBuilding off, this may already run TVChange; the direct call makes sure of it when
    // root was current before and no signal comes. A second run adds no rows, as it finds those of
    // the first.
    TV->setCurrentItem(root);
    TVChange(root);
    Redraw();
}

void TCellType::TVChange(QTreeWidgetItem *node)
{
    const QString text = node ? node->text(0) : QString();
    // The root reads "Cell " and the others "Channel ...", so two letters tell them apart. The
    // root stands for channel 0, and a negative index from the lookup becomes 0 too.
    FChannel = text.startsWith(QStringLiteral("Ce")) ? 0 : std::max(0, Utility::CellLetterToIndex(text));
    const int channels = ChannelCount();
    // Missing channel rows get the defaults; rows that exist stay as they are.
    for (int i = 0; i < channels; ++i)
        if (!Single(QStringLiteral("SELECT ChannelID FROM Channels WHERE CellTypeID = ? AND ChannelNumber = ?"), {FCellTypeID, i})
                 .isValid()) {
            // A fresh object for each missing row, so that each starts from the class defaults.
            // All channels are covered, not just the chosen one, so the key set below has a row to
            // find.
            ChannelData defaults;
            defaults.SetChannelNumber(i);
            defaults.WriteDB(FCellTypeID, i);
        }
    ChannelFields->SetKey(QStringLiteral("CellTypeID;ChannelNumber"), {FCellTypeID, FChannel});
    ChannelFields->ShowRow();
}

void TCellType::ChUDClick(int position)
{
    ChTxt->setText(Utility::CellIndexToLetter(position));
    if (!XLMTables || FAutoGainID == 0)
        return;
    QSqlQuery q(XLMTables->Mdb());
    q.prepare(QStringLiteral("UPDATE AutoGain SET ChannelNumber = ? WHERE AutoGainID = ?"));
    q.addBindValue(position);
    q.addBindValue(FAutoGainID);
    if (!q.exec())
        TPrompt::Error(QStringLiteral("The automatic-gain channel could not be stored."), windowTitle());
}

void TCellType::CpCBSelect(int index)
{
    if (index < 0)
        return;
    CpCB->setCurrentIndex(index);
    ShowCellType(CpCB->itemData(index).toInt());
}

void TCellType::Redraw()
{
    // 132 by 132 is the fixed size of CellImage; change both together, or the drawing is cut off
    // or leaves a gap. A new QImage holds undefined pixels, so it is filled before anything is
    // drawn.
    QImage picture(132, 132, QImage::Format_RGB32);
    picture.fill(palette().color(QPalette::Window));
    FDraw->DrawCellTypeId(FCellTypeID, picture, false);
    CellImage->setPixmap(QPixmap::fromImage(picture));
}

void TCellType::BitBtn1Click()
{
    // Pending edits first; a refused value keeps the window open.
    const bool cell = CellFields->StoreRow();
    // All three are stored before the results are tested; joined by && in one expression, the
    // first refusal would leave the later edits unstored.
    const bool channel = ChannelFields->StoreRow();
    const bool agc = AutoGainFields->StoreRow();
    if (cell && channel && agc)
        accept();
}
