// The rotor picture, its hole buttons and the assignment of cell types to
// holes, of the window "Rotor Setup".
#include "setup/Rotordatafrm.h"
#include "core/GraphUtil.h"
#include "core/Prompt.h"
#include "setup/Celldata.h"
#include "setup/Cellnoteonly.h"
#include "setup/Drawcell.h"

#include <QBitmap>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSqlQuery>
#include <QToolButton>
#include <cmath>

// Rebuilds the picture and its hole widgets from FRotorTypeID, FHoles and FCellTypes, so those
// must be set before the call. The old buttons are deleted at once, so this must not run from
// inside a hole button's own click.
void TRotorFrm::LayoutRotor()
{
    qDeleteAll(HoleButtons);
    HoleButtons.clear();
    qDeleteAll(HoleLabels);
    HoleLabels.clear();
    RotorImage->setPixmap(QPixmap::fromImage(TDrawCell::RotorPicture(FRotorTypeID, FHoles, PictureSize)));
    if (FHoles <= 0)
        return;
    const int R = PictureSize / 2;
    const int h = ButtonSize;
    const QPoint centre(R, R);
    for (int i = 0; i < FHoles; ++i) {
        auto *button = new QToolButton(RotorImage);
        // The hole count and the hole number are joined without a separator: hole 2 of a 4-hole
        // rotor is named "Cell42".
        button->setObjectName(QStringLiteral("Cell") + QString::number(FHoles) + QString::number(i + 1));
        button->setProperty("hole", i);
        button->setAutoRaise(true);
        button->setFixedSize(ButtonSize, ButtonSize);
        button->setIconSize(QSize(GlyphSize, GlyphSize));
        button->setCursor(Qt::PointingHandCursor);
        button->setToolTip(QStringLiteral("Cell ") + QString::number(i + 1));
        // With a 300-pixel picture and 34-pixel buttons the radius passed is 150 - 34 = 116.
        button->move(HoleButtonPosition(i, FHoles, centre, R - h, h));
        connect(button, &QToolButton::clicked, this, [this, i] { HoleButtonClick(i); });
        // The button has to be in the list before SetCellImage runs, because that method ignores a
        // hole outside HoleButtons and the icon would stay empty.
        HoleButtons << button;
        button->show();
        SetCellImage(i, FCellTypes.value(i, FUnknownType));

        auto *label = new QLabel(QString::number(i + 1), RotorImage);
        label->setStyleSheet(QStringLiteral("color: white; background: transparent; font-weight: bold;"));
        label->adjustSize();
        // A button height of 0 yields a bare point, 75 pixels from the centre. The label is then
        // centred on it by taking off half its own width and height.
        const QPoint at = HoleButtonPosition(i, FHoles, centre, PictureSize / 4, 0);
        label->move(at.x() - label->width() / 2, at.y() - label->height() / 2);
        label->show();
        HoleLabels << label;
    }
}

// Draws the glyph upright first, then turns it to suit the hole's place on the rotor and cuts away
// its background. It changes only the button; the caller keeps FCellTypes in step.
void TRotorFrm::SetCellImage(int hole, int cellTypeID)
{
    if (hole < 0 || hole >= HoleButtons.size())
        return;
    QImage first(GlyphSize, GlyphSize, QImage::Format_RGB32);
    first.fill(Qt::white);
    TDrawCell draw;
    if (TDrawCell::LoadReadyPicture(cellTypeID, first)) {
        CellData cell;
        cell.ReadCellType(cellTypeID);
        draw.DrawChannelLetters(&cell, first, false);
    } else {
        draw.DrawCellTypeId(cellTypeID, first, false);
    }
    QImage second;
    // Hole index 1 of 4 gives -2 * pi * 1 / 4, a quarter turn. The unknown type is left upright in
    // every hole.
    const double angle = cellTypeID == FUnknownType ? 0.0 : -2 * M_PI * hole / FHoles;
    TGraphUtil::RotateBitmap(first, second, angle);
    QPixmap glyph = QPixmap::fromImage(second);
    // The corner pixel of the unturned picture serves as the background colour, and each pixel of
    // exactly that colour becomes transparent, also inside the glyph.
    glyph.setMask(glyph.createMaskFromColor(QColor(first.pixel(0, 0)), Qt::MaskInColor));
    HoleButtons[hole]->setIcon(QIcon(glyph));
    HoleButtons[hole]->setToolTip(CellTypeText(cellTypeID));
}

// Takes the cell number counted from 1; a number outside the list gives the unknown type.
// FCurrentCellType is set first because CpCBSelect keeps it when the list has no such entry and
// findData returns -1.
void TRotorFrm::ShowCellTypeOfCell(int cellNumber)
{
    FCurrentCellType = FCellTypes.value(cellNumber - 1, FUnknownType);
    CpCBSelect(CpCB->findData(FCurrentCellType));
}

// Makes the chosen type current and shows its picture, its limits and the holes that have it. A
// negative index means "show FCurrentCellType as it stands", which ShowCellTypeOfCell and
// ClrAllBtnClick rely on.
void TRotorFrm::CpCBSelect(int index)
{
    if (index >= 0)
        FCurrentCellType = CpCB->itemData(index).toInt();
    CpCB->setCurrentIndex(CpCB->findData(FCurrentCellType));
    QImage picture(GlyphSize, GlyphSize, QImage::Format_RGB32);
    picture.fill(palette().color(QPalette::Window));
    TDrawCell draw;
    draw.LoadCellTypeBitmap(FCurrentCellType, picture, false);
    CellImage->setPixmap(QPixmap::fromImage(picture));
    QSqlQuery q = Query();
    if (Run(q, QStringLiteral("SELECT MaximumSpeed, Thickness, ChannelDepth FROM CellTypes WHERE CellTypeID = ?"),
            {FCurrentCellType})
        && q.next()) {
        MaxSpeedTxt->setText(q.value(0).toString() + QStringLiteral(" rpm"));
        ThicknessTxt->setText(q.value(1).toString() + QStringLiteral(" mm"));
        DepthTxt->setText(q.value(2).toString() + QStringLiteral(" mm"));
    }
    RefreshBoxes();
}

// Boxes are added when a rotor needs more than exist and are never removed, only hidden, so each
// box keeps its hole index for good. A ticked box means that its hole has the current cell type.
void TRotorFrm::RefreshBoxes()
{
    FRefreshing = true;
    auto *grid = static_cast<QGridLayout *>(CellGrp->layout());
    for (int i = CheckBoxes.size(); i < std::max(8, FHoles); ++i) {
        auto *box = new QCheckBox(QStringLiteral("Cell ") + QString::number(i + 1), CellGrp);
        box->setObjectName(QStringLiteral("CheckBox") + QString::number(i + 1));
        // Four boxes to a row: index 5, "Cell 6", goes to row 1, column 1.
        grid->addWidget(box, i / 4, i % 4);
        connect(box, &QCheckBox::clicked, this, [this, i] {
            if (!FRefreshing)
                CheckBoxClick(i);
        });
        CheckBoxes << box;
    }
    // One box per hole.
    for (int i = 0; i < CheckBoxes.size(); ++i) {
        CheckBoxes[i]->setVisible(i < FHoles);
        CheckBoxes[i]->setChecked(i < FHoles && FCellTypes.value(i) == FCurrentCellType);
    }
    FRefreshing = false;
}

// Needs at least FHoles entries in FCellTypes, which ChangeRotorType keeps up by resizing the list
// along with the hole count.
void TRotorFrm::CheckBoxClick(int hole)
{
    if (hole < 0 || hole >= FHoles)
        return;
    FCellTypes[hole] = CheckBoxes[hole]->isChecked() ? FCurrentCellType : FUnknownType;
    SetCellImage(hole, FCellTypes[hole]);
    FChanged = true;
}

void TRotorFrm::ChkAllBtnClick()
{
    for (int i = 0; i < FHoles; ++i) {
        FCellTypes[i] = FCurrentCellType;
        SetCellImage(i, FCurrentCellType);
    }
    RefreshBoxes();
    FChanged = true;
}

void TRotorFrm::ClrAllBtnClick()
{
    // The calibration cell goes with the others only when the operator says so.
    const int calibration = CalibrationHole();
    if (calibration >= 0
        && TPrompt::Current().Message(TPrompt::Question, QStringLiteral("Clear all cells"),
                                      QStringLiteral("This also clears the calibration cell (cell %1), and the setup MUST "
                                                     "have a Calibration cell before OK.\n\nClear all cells?")
                                          .arg(calibration + 1),
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               != QMessageBox::Yes)
        return;
    // Set before the list is searched, so that the unknown type is current even if it has no entry
    // there. The boxes of all holes then end up ticked, since each hole now has the current type.
    FCurrentCellType = FUnknownType;
    for (int i = 0; i < FHoles; ++i) {
        FCellTypes[i] = FUnknownType;
        SetCellImage(i, FUnknownType);
    }
    CpCBSelect(CpCB->findData(FUnknownType));
    FChanged = true;
}

void TRotorFrm::HoleButtonClick(int hole)
{
    TCellNote notes(this);
    notes.CellNumber = hole + 1;
    // The notes name the cell the picture shows, saved or not.
    notes.Notes->ShownCellTypes = FCellTypes;
    TPrompt::Current().Exec(&notes);
    raise();
    activateWindow();
}

// The choice counts only while FRotorChoice is set; otherwise the stored rotor type and cells stay
// untouched.
void TRotorFrm::RotCBSelect(int index)
{
    if (index >= 0 && FRotorChoice)
        ChangeRotorType(RotCB->itemData(index).toInt());
}

void TRotorFrm::ChangeRotorType(int rotorTypeID)
{
    // Kept in the window until the set-up is saved.
    FRotorTypeID = rotorTypeID;
    FHoles = Single(QStringLiteral("SELECT NumberOfHoles FROM RotorTypes WHERE RotorTypeID = ?"), {FRotorTypeID}).toInt();
    // Types already assigned are kept: going from 4 to 8 holes adds four unknown ones, while going
    // from 8 to 4 drops the last four for good. The lower bound of 0 guards against a negative
    // hole count.
    FCellTypes.resize(std::max(0, FHoles), FUnknownType);
    FChanged = true;
    ShowSetupTexts();
    UpdateEditState();
    SelectListItems();
    // Set after the calls above, so that ShowEditableState starts from an editable set-up whatever
    // they left in the flag.
    FEditable = true;
    ShowEditableState();
}
