/*
 * Turns the channel geometry of a cell into pixels and paints it, or loads a ready picture of the
 * cell type instead. The drawing calls first fill the object's own Cell; the painting steps then
 * work from that copy, not from the caller's object. XOf and YOf supply the coordinates, and
 * SetCorners leaves the current channel's corners in Corners for PaintSectors. Drawing overwrites
 * both Cell and Corners, so one object can serve only one drawing at a time. The rotor picture is
 * separate and uses none of this state.
 */
#include "setup/Drawcell.h"
#include "core/Utility.h"
#include "setup/Celldata.h"
#include "setup/Channeldata.h"
#include "setup/Rotordata.h"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>

namespace {

// Shared by all TDrawCell objects; empty selects the XML folder.
QString GPictureFolder;

// The arc constant of the mapping (kept as the pictures were always drawn).
constexpr double ArcConstant = 6.283184;
constexpr double PictureSpan = 2.54; // cm shown in each direction

const QColor Cream(255, 251, 240);
const QColor Grey(128, 128, 128);

bool Named(const CellData *cell, const char *name)
{
    return cell && cell->CellName == QLatin1String(name);
}

// A width of 300 gives 300 / 100 + 5 = 8 points, and 8 * 96 / 72 = 10.67 rounds to 11 pixels.
// Setting pixels keeps the text size independent of the screen's resolution.
QFont LetterFont(int width)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // Point sizes at the 96 dpi the pictures are made for.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(TDrawCell::LetterFontSize(width) * 96.0 / 72.0))));
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

} // namespace

TDrawCell::TDrawCell(QObject *owner) : QObject(owner), Cell(new CellData(this))
{
    Materials = {{QStringLiteral("Aluminum"), QColor(192, 192, 192)},
                 {QStringLiteral("Charcoal-Epon"), QColor(128, 128, 128)},
                 {QStringLiteral("Al-Epon"), QColor(192, 192, 192)},
                 {QStringLiteral("Unknown"), QColor(160, 160, 164)},
                 {QStringLiteral("Nothing"), QColor(128, 128, 128)},
                 {QStringLiteral("Delrin"), QColor(128, 128, 128)},
                 {QStringLiteral("Kel-F"), QColor(255, 251, 240)}};
    if (TheRotorData) {
        bool ok = false;
        // The rotor's value replaces the default only if it converts to a number above zero. It is
        // read once, so a later change of TheRotorData does not reach this object.
        const double centre = TheRotorData->CellCenter.toDouble(&ok);
        if (ok && centre > 0)
            CellCenter = centre;
    }
}

TDrawCell::~TDrawCell() = default;

QString TDrawCell::PictureFolder()
{
    return GPictureFolder.isEmpty() ? Utility::XMLFolder() : GPictureFolder;
}

void TDrawCell::SetPictureFolder(const QString &folder)
{
    GPictureFolder = folder;
    // File names are appended directly to the folder, so it must end in a slash.
    if (!GPictureFolder.isEmpty() && !GPictureFolder.endsWith(QLatin1Char('/')))
        GPictureFolder += QLatin1Char('/');
}

QColor TDrawCell::MaterialColor(const QString &material) const
{
    for (const auto &entry : Materials)
        if (entry.first.compare(material, Qt::CaseInsensitive) == 0)
            return entry.second;
    return Grey;
}

int TDrawCell::XOf(double degrees, int width, bool flip) const
{
    // The angle becomes an arc length at the radius CellCenter, then pixels. With 6.5 cm, 2
    // degrees and a width of 300 this is 0.2269 cm or 26 pixels, giving x = 175, or 123 when
    // flipped. trunc rounds towards zero, so equal angles on both sides get equal distances.
    const int d = static_cast<int>(std::trunc(ArcConstant * CellCenter * degrees / 360.0 * width / PictureSpan));
    return flip ? (width / 2 - 1) - d : (width / 2 - 1) + d;
}

int TDrawCell::YOf(double radius, int height, bool flip) const
{
    // Smaller radii lie lower in the picture. With CellCenter 6.5, a radius of 6.0 at height 300
    // gives 59 pixels, so y = 209, or 91 when flipped.
    const int d = static_cast<int>(std::trunc((CellCenter - radius) * height / PictureSpan));
    return flip ? height / 2 - d : height / 2 + d;
}

void TDrawCell::Prepare(QImage &bitmap)
{
    // QPainter cannot paint on indexed images, so formats other than these two are converted; an
    // ARGB32 picture keeps its alpha channel.
    if (bitmap.isNull()) {
        bitmap = QImage(32, 32, QImage::Format_RGB32);
        bitmap.fill(Qt::white);
    } else if (bitmap.format() != QImage::Format_RGB32 && bitmap.format() != QImage::Format_ARGB32) {
        bitmap = bitmap.convertToFormat(QImage::Format_RGB32);
    }
}

void TDrawCell::DrawCell(const CellData *cell, QImage &bitmap, bool rotate)
{
    Cell->CopyFrom(cell);
    Paint(bitmap, rotate, false);
}

void TDrawCell::DrawCellNumbered(const CellData *cell, QImage &bitmap, bool rotate)
{
    Cell->CopyFrom(cell);
    Paint(bitmap, rotate, true);
}

void TDrawCell::DrawCellTypeId(int cellTypeID, QImage &bitmap, bool rotate)
{
    Cell->ReadCellType(cellTypeID);
    Paint(bitmap, rotate, true);
}

void TDrawCell::Paint(QImage &bitmap, bool rotate, bool lettered)
{
    Prepare(bitmap);
    PaintHole(bitmap);
    PaintTopMark(bitmap);
    // Only the hole and the mark are turned as pixels. The sectors follow afterwards with mirrored
    // coordinates, so their letters stay upright instead of standing on their heads.
    if (rotate)
        RotatePicture(bitmap);
    PaintSectors(bitmap, rotate, true, lettered);
}

void TDrawCell::PaintHole(QImage &bitmap)
{
    const int w = bitmap.width();
    const int h = bitmap.height();
    QPainter p(&bitmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 0));
    // A counterweight is red whatever its material.
    p.setBrush(Named(Cell, "Counterweight") ? QColor(255, 0, 0) : MaterialColor(Cell->Material));
    // The hole spans pixels 1 .. W-1 and 1 .. H-1.
    p.drawEllipse(QRect(1, 1, w - 2, h - 2));
}

void TDrawCell::PaintTopMark(QImage &bitmap)
{
    if (Named(Cell, "Counterweight") || Named(Cell, "Unknown") || Named(Cell, "Blank"))
        return;
    const int w = bitmap.width();
    const int h = bitmap.height();
    // At a width and height of 300 the mark is 20 pixels wide, columns 140 to 159, and 10 high,
    // rows 2 to 11. At 32 the minimum of 2 applies.
    const int hw = std::max(2, w / 32 + 1);
    const int hh = std::max(2, h / 32 + 1);
    QPainter p(&bitmap);
    // Left and top inclusive, right and bottom exclusive.
    p.fillRect(QRect(QPoint(w / 2 - hw, 2), QPoint(w / 2 + hw - 1, hh + 1)), Qt::black);
}

void TDrawCell::SetCorners(int channel, int width, int height, bool flip)
{
    const ChannelData *c = Cell->GetChannel(channel);
    const double o = c->GetSectorOffset();
    const double w = c->GetSectorWidth();
    const int top = YOf(c->GetTop(), height, flip);
    const int bottom = YOf(c->GetBottom(), height, flip);
    // The angle is negated: offset 10 and width 2 put the edges at -11 and -9 degrees, left of the
    // centre unless flipped. The corners go round the shape in order, so the polygon does not
    // cross itself.
    Corners[0] = QPoint(XOf(-(o + w / 2), width, flip), top);
    Corners[1] = QPoint(XOf(-(o - w / 2), width, flip), top);
    Corners[2] = QPoint(XOf(-(o - w / 2), width, flip), bottom);
    Corners[3] = QPoint(XOf(-(o + w / 2), width, flip), bottom);
}

void TDrawCell::PaintSectors(QImage &bitmap, bool flip, bool sectors, bool letters)
{
    if (Named(Cell, "Blank") || Named(Cell, "Unknown"))
        return;
    const int w = bitmap.width();
    const int h = bitmap.height();
    QPainter p(&bitmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    const QFont font = LetterFont(w);
    const QFontMetrics metrics(font);
    for (int i = 0; i < Cell->GetNumberOfChannels(); ++i) {
        SetCorners(i, w, h, flip);
        if (sectors) {
            p.setPen(QPen(Qt::black, 0));
            p.setBrush(Named(Cell, "Calibration") ? QColor(0, 255, 0) : QColor(Qt::black));
            p.drawPolygon(QPolygon({Corners[0], Corners[1], Corners[2], Corners[3]}));
        }
        if (letters) {
            const ChannelData *c = Cell->GetChannel(i);
            // Centres the letter on the channel's middle radius. drawText expects the baseline, so
            // the ascent is added back below.
            const int y = YOf((c->GetBottom() + c->GetTop()) * 0.5, h, flip) - metrics.height() / 2;
            // Flipping swaps left and right, so the left edge is then found at corner 2 instead of
            // corner 0.
            const int x = flip ? Corners[2].x() : Corners[0].x();
            p.setFont(font);
            p.setPen(Cream);
            p.setBrush(Qt::NoBrush);
            p.drawText(QPoint(x, y + metrics.ascent()), Utility::CellIndexToLetter(i));
        }
    }
}

void TDrawCell::DrawChannelLetters(const CellData *cell, QImage &bitmap, bool flip)
{
    Cell->CopyFrom(cell);
    Prepare(bitmap);
    PaintSectors(bitmap, flip, false, true);
}

void TDrawCell::RotatePicture(QImage &bitmap)
{
    // An exact half turn: every pixel lands on a pixel, nothing is resampled.
    bitmap = bitmap.mirrored(true, true);
}

bool TDrawCell::LoadReadyPicture(int cellTypeID, QImage &bitmap)
{
    const QString name = QStringLiteral("CellType") + QString::number(cellTypeID);
    QImage picture(QStringLiteral(":/") + name);
    if (picture.isNull()) {
        const QString file = PictureFolder() + name + QStringLiteral(".bmp");
        if (QFile::exists(file))
            picture = QImage(file);
    }
    if (picture.isNull())
        return false;
    picture = picture.convertToFormat(QImage::Format_RGB32);
    // An empty bitmap takes the ready picture at its own size. When no picture is found, the
    // function has already returned with the bitmap unchanged.
    if (!bitmap.isNull() && picture.size() != bitmap.size())
        picture = picture.scaled(bitmap.size());
    bitmap = picture;
    return true;
}

bool TDrawCell::LoadCellTypeBitmap(int cellTypeID, QImage &bitmap, bool rotate)
{
    // A ready picture is turned as a whole, with any letters in it, unlike a drawn one.
    if (LoadReadyPicture(cellTypeID, bitmap)) {
        if (rotate)
            RotatePicture(bitmap);
    } else {
        DrawCellTypeId(cellTypeID, bitmap, rotate);
    }
    return true;
}

QImage TDrawCell::RotorPicture(int rotorTypeID, int holes, int size)
{
    const QString name = (size > 32 ? QStringLiteral("BigRotorType") : QStringLiteral("RotorType"))
                         + QString::number(rotorTypeID);
    QImage picture(QStringLiteral(":/") + name);
    if (!picture.isNull())
        return picture.convertToFormat(QImage::Format_RGB32).scaled(size, size);

    picture = QImage(size, size, QImage::Format_RGB32);
    picture.fill(QColor(240, 240, 240));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPointF centre(size / 2.0, size / 2.0);
    const double radius = size / 2.0 - 1;
    p.setPen(QPen(QColor(60, 60, 60), std::max(1.0, size / 150.0)));
    p.setBrush(QColor(110, 114, 120));
    p.drawEllipse(centre, radius, radius);
    p.setBrush(QColor(80, 84, 90));
    p.drawEllipse(centre, radius * 0.12, radius * 0.12);
    // The holes lie where the set-up window puts its hole buttons.
    const double ring = radius * 0.77;
    // At size 32 the radius is 15: up to 8 holes get 2.25 pixels each, while for more holes 1.65
    // is raised to 2.
    const double hole = std::max(2.0, radius * (holes > 8 ? 0.11 : 0.15));
    p.setBrush(QColor(40, 40, 44));
    for (int i = 0; i < holes; ++i) {
        // Subtracting a quarter turn puts hole 0 at the top. As y grows downwards, the holes run
        // clockwise: with 4 holes, hole 1 is on the right.
        const double a = 2 * M_PI * i / holes - M_PI / 2;
        p.drawEllipse(QPointF(centre.x() + ring * std::cos(a), centre.y() + ring * std::sin(a)), hole, hole);
    }
    return picture;
}
