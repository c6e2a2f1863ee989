/*
 * Shows the rows of the RotorTypes table one at a time for editing, beside a picture of the rotor
 * with its numbered holes. The constructor only builds the widgets; the first show fills the list
 * and picks the rotor type to start with. FRotorTypeID is the shared state: whoever changes it
 * calls LayoutRotor next, which points the record fields at that row and redraws the picture.
 * Storing an edit refills the list, since its texts are made from the same columns, and OK closes
 * the window only after a successful store.
 */
#include "setup/Rotortypedb.h"
#include "core/Datamod.h"
#include "setup/Drawcell.h"
#include "setup/RecordFields.h"
#include "setup/Rotordata.h"
#include "setup/Rotordatafrm.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int PictureSize = 300;
// Two pixels more than the 32-pixel marker that it carries as an icon.
constexpr int ButtonSize = 34;

// Makes the plain grey disc that stands for a hole, the same for each one because a rotor type has
// no cells assigned. The outline runs from 1.5 to 30.5 and its pen is 1 wide, so it covers 1 to 31
// and is not cut off at the edge of the 32-pixel picture.
QPixmap Marker()
{
    QPixmap disc(32, 32);
    // A new pixmap starts with undefined content, so it is cleared before painting.
    disc.fill(Qt::transparent);
    QPainter p(&disc);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(192, 192, 192));
    p.drawEllipse(QRectF(1.5, 1.5, 29, 29));
    return disc;
}

} // namespace

// Builds the widgets and connects them; the rotor list stays empty until showEvent fills it.
TRotorType::TRotorType(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RotorType"));
    setWindowTitle(QStringLiteral("Rotor Types"));
    auto *group = new QGroupBox(QStringLiteral("Rotor type"), this);
    RotCB = new QComboBox(group);
    RotCB->setObjectName(QStringLiteral("RotCB"));
    RotCB->setMinimumWidth(260);
    RotorSelImage = new QLabel(group);
    RotorSelImage->setObjectName(QStringLiteral("RotorSelImage"));
    RotorSelImage->setFixedSize(32, 32);
    auto *select = new QHBoxLayout;
    select->addWidget(RotCB, 1);
    select->addWidget(RotorSelImage);

    Fields = new TRecordFields(QStringLiteral("RotorTypes"), this);
    Fields->Title = QStringLiteral("Rotor Types");
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Select rotor type"), select);
    using R = TRecordFields::TRow;
    Fields->AddRow(form, QStringLiteral("Rotor type"), R{QStringLiteral("TypeEd"), QStringLiteral("Type"), TRecordFields::Text}, group);
    Fields->AddRow(form, QStringLiteral("Serial number"),
                   R{QStringLiteral("SerialEd"), QStringLiteral("SerialNumber"), TRecordFields::Text}, group);
    Fields->AddRow(form, QStringLiteral("Top rotor speed (rpm)"),
                   R{QStringLiteral("TopSpeedEd"), QStringLiteral("TopSpeed"), TRecordFields::Integer, 1000, 60000,
                     QStringLiteral("Top rotor speed")},
                   group);
    Fields->AddRow(form, QStringLiteral("Material"),
                   R{QStringLiteral("MaterialEd"), QStringLiteral("Material"), TRecordFields::Text}, group);
    Fields->AddRow(form, QStringLiteral("Magnet offset (degrees)"),
                   R{QStringLiteral("MagnetOffsetEd"), QStringLiteral("MagnetOffset"), TRecordFields::Float, -360, 360,
                     QStringLiteral("Magnet offset")},
                   group);
    Fields->AddRow(form, QStringLiteral("Cell center (cm)"),
                   R{QStringLiteral("CellCenterEd"), QStringLiteral("CellCenter"), TRecordFields::Float, 0.1, 20,
                     QStringLiteral("Cell center")},
                   group);
    // The hole count is a label and not one of the record fields, so it can be seen here but not
    // typed over.
    HolesTxt = new QLabel(group);
    HolesTxt->setObjectName(QStringLiteral("HolesTxt"));
    form->addRow(QString(), HolesTxt);
    group->setLayout(form);

    auto *rotorPanel = new QWidget(this);
    rotorPanel->setObjectName(QStringLiteral("RotorPanel"));
    RotorImage = new QLabel(rotorPanel);
    RotorImage->setObjectName(QStringLiteral("RotorImage"));
    // The size is fixed because the hole buttons are placed by coordinates worked out from
    // PictureSize, without a layout.
    RotorImage->setFixedSize(PictureSize, PictureSize);
    auto *panelLayout = new QVBoxLayout(rotorPanel);
    panelLayout->addWidget(RotorImage);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    // Both settings are needed to keep Enter in a field from pressing OK: a dialog may otherwise
    // promote an auto-default button to its default one.
    OKBtn->setDefault(false);
    OKBtn->setAutoDefault(false);
    auto *top = new QHBoxLayout;
    top->addWidget(group, 1, Qt::AlignTop);
    top->addWidget(rotorPanel);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(OKBtn);
    bottom->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);

    // The activated signal comes only from the user's choice, so the setCurrentIndex calls in this
    // class do not start another LayoutRotor.
    connect(RotCB, qOverload<int>(&QComboBox::activated), this, &TRotorType::RotCBSelect);
    connect(OKBtn, &QPushButton::clicked, this, &TRotorType::OKBtnClick);
    // The index is looked up before FillList clears the list. It still fits afterwards as long as
    // the same rows come back, because they are ordered by RotorTypeID.
    Fields->OnStored = [this] {
        const int index = RotCB->findData(FRotorTypeID);
        FillList();
        RotCB->setCurrentIndex(index);
    };
}

TRotorType::~TRotorType() = default;

// The set-up runs once, on the first show made by the program; spontaneous events, such as
// restoring a minimised window, are passed over so that they do not reset the choice.
void TRotorType::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous() || FShown)
        return;
    FShown = true;
    FillList();
    // Starts with the rotor type in use, or type 1 when there is no rotor data. If the list lacks
    // that type, its first entry is taken instead; with an empty list the number stays as it is
    // and nothing is selected.
    FRotorTypeID = TheRotorData ? TheRotorData->GetRotorTypeID() : 1;
    if (RotCB->findData(FRotorTypeID) < 0 && RotCB->count() > 0)
        FRotorTypeID = RotCB->itemData(0).toInt();
    RotCB->setCurrentIndex(RotCB->findData(FRotorTypeID));
    LayoutRotor();
}

// Clearing the list loses the selection, so both callers set the index again afterwards. Without
// open tables the list stays empty. Type "A" with 8 holes of titanium reads "A: 8-hole titanium",
// and the RotorTypeID goes along as item data for findData.
void TRotorType::FillList()
{
    RotCB->clear();
    if (!XLMTables)
        return;
    QSqlQuery q(XLMTables->Mdb());
    if (q.exec(QStringLiteral("SELECT RotorTypeID, Type, NumberOfHoles, Material FROM RotorTypes ORDER BY RotorTypeID")))
        while (q.next())
            RotCB->addItem(q.value(1).toString() + QStringLiteral(": ") + q.value(2).toString() + QStringLiteral("-hole ")
                               + q.value(3).toString(),
                           q.value(0).toInt());
}

void TRotorType::RotCBSelect(int index)
{
    if (index < 0)
        return;
    // Changes nothing after a choice by the user, but keeps the list in step when the method is
    // called from code.
    RotCB->setCurrentIndex(index);
    FRotorTypeID = RotCB->itemData(index).toInt();
    LayoutRotor();
}

// Brings the fields, the texts and both pictures in line with FRotorTypeID. The hole widgets are
// made anew each time because their number and places depend on the rotor.
void TRotorType::LayoutRotor()
{
    qDeleteAll(HoleButtons);
    HoleButtons.clear();
    qDeleteAll(HoleLabels);
    HoleLabels.clear();
    // The key must be set before ShowRow, or the fields would show the row chosen earlier.
    Fields->SetKey(QStringLiteral("RotorTypeID"), {FRotorTypeID});
    Fields->ShowRow();
    // Reset first, so that a failed query or an absent row gives "0-hole" and no buttons, not the
    // count of the previous rotor.
    FHoles = 0;
    if (XLMTables) {
        QSqlQuery q(XLMTables->Mdb());
        q.prepare(QStringLiteral("SELECT NumberOfHoles FROM RotorTypes WHERE RotorTypeID = ?"));
        q.addBindValue(FRotorTypeID);
        if (q.exec() && q.next())
            FHoles = q.value(0).toInt();
    }
    HolesTxt->setText(QString::number(FHoles) + QStringLiteral("-hole"));
    RotorSelImage->setPixmap(QPixmap::fromImage(TDrawCell::RotorPicture(FRotorTypeID, FHoles, 32)));
    RotorImage->setPixmap(QPixmap::fromImage(TDrawCell::RotorPicture(FRotorTypeID, FHoles, PictureSize)));
    const QPixmap marker = Marker();
    const QPoint centre(PictureSize / 2, PictureSize / 2);
    for (int i = 0; i < FHoles; ++i) {
        auto *button = new QToolButton(RotorImage);
        button->setObjectName(QStringLiteral("Hole") + QString::number(i + 1));
        button->setAutoRaise(true);
        button->setFixedSize(ButtonSize, ButtonSize);
        button->setIcon(QIcon(marker));
        button->setIconSize(QSize(32, 32));
        button->setToolTip(QStringLiteral("Cell ") + QString::number(i + 1));
        // Uses the same placing rule as the set-up window, so a hole has the same place in both:
        // radius 150 - 34 = 116 for the buttons and 300 / 4 = 75 for the numbers. No click is
        // connected to these buttons; they only mark the holes.
        button->move(TRotorFrm::HoleButtonPosition(i, FHoles, centre, PictureSize / 2 - ButtonSize, ButtonSize));
        button->show();
        HoleButtons << button;
        auto *label = new QLabel(QString::number(i + 1), RotorImage);
        label->setStyleSheet(QStringLiteral("color: white; background: transparent; font-weight: bold;"));
        label->adjustSize();
        const QPoint at = TRotorFrm::HoleButtonPosition(i, FHoles, centre, PictureSize / 4, 0);
        label->move(at.x() - label->width() / 2, at.y() - label->height() / 2);
        label->show();
        HoleLabels << label;
    }
}

void TRotorType::OKBtnClick()
{
    // A field still being edited is stored first; a refused value keeps the window open.
    if (Fields->StoreRow())
        accept();
}
