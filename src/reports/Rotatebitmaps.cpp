/*
 * A dialog that opens a picture, shows it beside a turned copy and saves that copy. The text on
 * the AngleTxt button is the angle's only store: RotateShown reads it, converts it to radians and
 * rebuilds Destination from Source. Opening a file and entering an angle both end there, so each
 * turn starts from the unturned picture and losses don't add up. Saving writes the last
 * Destination.
 */
#include "reports/Rotatebitmaps.h"

#include "core/Enternumber.h"
#include "core/Prompt.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Builds a file dialog filter in Qt's form, where two semicolons part the entries: bmp and png
// give "Pictures (*.bmp *.png);;All files (*)".
QString ImageFilter(const QList<QByteArray> &formats)
{
    QStringList patterns;
    for (const QByteArray &f : formats)
        patterns << QStringLiteral("*.") + QString::fromLatin1(f);
    return QStringLiteral("Pictures (%1);;All files (*)").arg(patterns.join(QLatin1Char(' ')));
}

QLabel *Picture(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumSize(200, 200);
    label->setFrameShape(QFrame::Box);
    return label;
}

}

// Works backwards: for each target pixel it computes which source pixel lands there, so the result
// has no holes. The target keeps the source's size, so corners turned outside it are cut off. A
// null picture gives a null result.
QImage TRotateBitmaps::Rotate(const QImage &source, double angle)
{
    if (source.isNull())
        return QImage();
    const QImage src = source.convertToFormat(QImage::Format_RGB888);
    const int w = src.width();
    const int h = src.height();
    // The new image's pixels are uninitialised, so both branches in the loop have to write one.
    QImage dst(w, h, QImage::Format_RGB888);
    // Areas the source doesn't cover take the colour of its top left pixel.
    const QRgb background = src.pixel(0, 0);
    const double s = std::sin(angle);
    const double c = std::cos(angle);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = w - 1; x >= 0; --x) {
            // Doubled distances of the pixel's centre from the picture's
            // centre, so that odd sizes turn about their middle pixel.
            const double xx = 2 * x + 1 - w;
            const double yy = 2 * y + 1 - h;
            const double xr = xx * c - yy * s;
            const double yr = xx * s + yy * c;
            // Undoes the doubling and shift to get a source column. At angle 0 with w = 4, x = 3
            // gives xx = 3 and sx = (3 - 1 + 4) * 0.5 = 3, the same column. A half left over is
            // dropped by int() below.
            const double sx = (std::ceil(xr) - 1 + w) * 0.5;
            const double sy = (std::ceil(yr) - 1 + h) * 0.5;
            // Keeps the source coordinates inside the picture, as pixel() needs valid ones.
            if (sx >= 0 && sx <= w - 1 && sy >= 0 && sy <= h - 1)
                dst.setPixel(x, y, src.pixel(int(sx), int(sy)));
            else
                dst.setPixel(x, y, background);
        }
    }
    return dst;
}

// Turns the degrees shown into radians for Rotate. Text that is no number in either locale gives
// 0, which leaves the picture unturned.
double TRotateBitmaps::AngleOf(const QString &degrees)
{
    // The number entry gives the text in the user's locale ("12,5" with a
    // decimal comma); the first text is "180" in any locale.
    QLocale locale;
    // Without this, a locale that groups with points would read "1.234" as 1234. Rejected here, it
    // reaches the C locale below and is read as 1.234.
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    double value = locale.toDouble(degrees.trimmed(), &ok);
    if (!ok)
        value = QLocale::c().toDouble(degrees.trimmed(), &ok);
    // The factor is pi / 180. The sign is reversed because Rotate looks up the source for each
    // target: 90 becomes about -1.5708, the target's right side then samples the source's top, and
    // the picture turns clockwise.
    return ok ? -value * 0.017453292519943295 : 0.0;
}

TRotateBitmaps::TRotateBitmaps(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RotateBitmaps"));
    setWindowTitle(QStringLiteral("Rotate an image"));

    OriginalImage = Picture(this, QStringLiteral("OriginalImage"));
    RotatedImage = Picture(this, QStringLiteral("RotatedImage"));
    SpeedButton1 = new QPushButton(QStringLiteral("Open file:"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton2 = new QPushButton(QStringLiteral("Save file:"), this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    AngleTxt = new QToolButton(this);
    AngleTxt->setObjectName(QStringLiteral("AngleTxt"));
    AngleTxt->setText(QStringLiteral("180"));
    AngleTxt->setAutoRaise(true);
    auto *amount = new QToolButton(this);
    amount->setObjectName(QStringLiteral("StaticText4"));
    amount->setText(QStringLiteral("Amount to rotate:"));
    amount->setAutoRaise(true);
    auto *degrees = new QToolButton(this);
    degrees->setText(QStringLiteral("degrees"));
    degrees->setAutoRaise(true);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));

    auto *angle = new QHBoxLayout;
    angle->addWidget(amount);
    angle->addWidget(AngleTxt);
    angle->addWidget(degrees);
    angle->addStretch();
    auto *pictures = new QGridLayout;
    pictures->addWidget(SpeedButton1, 0, 0, Qt::AlignLeft);
    pictures->addWidget(SpeedButton2, 0, 1, Qt::AlignLeft);
    // A large picture scrolls rather than growing the window past the screen.
    for (QLabel *picture : {OriginalImage, RotatedImage}) {
        auto *scroll = new QScrollArea(this);
        // The scroll area takes over the label as its child, replacing the dialog as parent.
        scroll->setWidget(picture);
        scroll->setWidgetResizable(true);
        scroll->setMinimumSize(240, 240);
        pictures->addWidget(scroll, 1, picture == OriginalImage ? 0 : 1);
    }
    auto *bottom = new QHBoxLayout;
    bottom->addLayout(angle);
    bottom->addStretch();
    bottom->addWidget(OKBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(pictures, 1);
    layout->addLayout(bottom);

    connect(SpeedButton1, &QPushButton::clicked, this, &TRotateBitmaps::SpeedButton1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &TRotateBitmaps::SpeedButton2Click);
    // The number and the words on either side of it open the same angle entry.
    for (QToolButton *b : {AngleTxt, amount, degrees})
        connect(b, &QToolButton::clicked, this, &TRotateBitmaps::StaticText4Click);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
}

void TRotateBitmaps::RotateShown()
{
    // Before a picture is opened Source is null, so Destination is too and the label is cleared.
    Destination = Rotate(Source, AngleOf(AngleTxt->text()));
    RotatedImage->setPixmap(Destination.isNull() ? QPixmap() : QPixmap::fromImage(Destination));
}

void TRotateBitmaps::SpeedButton1Click()
{
    const QString name = TPrompt::Current().OpenFileName(this, QStringLiteral("Open picture"), QString(),
                                                         ImageFilter(QImageReader::supportedImageFormats()));
    if (!name.isEmpty()) {
        // Loaded into a local first, so an unreadable file leaves the picture already open in
        // place.
        QImage picture(name);
        if (picture.isNull()) {
            TPrompt::Error(QStringLiteral("Cannot read the picture ") + name);
        } else {
            Source = picture.convertToFormat(QImage::Format_RGB888);
            OriginalImage->setPixmap(QPixmap::fromImage(Source));
        }
    }
    RotateShown();
}

void TRotateBitmaps::SpeedButton2Click()
{
    // There is nothing to save until a picture has been opened and turned.
    if (Destination.isNull())
        return;
    const QString name = TPrompt::Current().SaveFileName(this, QStringLiteral("Save picture"), QString(),
                                                         ImageFilter(QImageWriter::supportedImageFormats()));
    if (name.isEmpty())
        return;
    if (!Destination.save(name))
        TPrompt::Error(QStringLiteral("Cannot write the picture ") + name);
}

// Asks for an angle from -360 to 360, fractions allowed, starting with the one shown. Cancelling
// leaves both angle and picture as they were.
void TRotateBitmaps::StaticText4Click()
{
    TNumberEntry entry(this);
    entry.setWindowTitle(QStringLiteral("Enter number of degrees to rotate image"));
    entry.Min = -360;
    entry.Max = 360;
    entry.IntegerOnly = false;
    entry.ValueText = AngleTxt->text();
    if (TPrompt::Current().Exec(&entry) != QDialog::Accepted)
        return;
    // Has to come before RotateShown, which reads the angle back from this button.
    AngleTxt->setText(entry.Value->text());
    // The picture shown follows the angle shown.
    RotateShown();
}
