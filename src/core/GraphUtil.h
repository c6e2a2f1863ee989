#pragma once
#include <QImage>
#include <QObject>

// Rotation of a picture about a point, pixel by pixel: every target pixel
// takes the source pixel its centre rotates back onto, or the colour of the
// source's pixel (0, 0) when that falls outside.
class TGraphUtil : public QObject
{
    Q_OBJECT
public:
    explicit TGraphUtil(QObject *owner = nullptr);

    // About the middle (width / 2, height / 2, whole pixels). Angle in radians.
    static void RotateBitmap(QImage &source, QImage &target, double angle);
    // The source is itself converted to 24 bits when it is not; the target
    // gets its size and format.
    static void RotateBitmapAbout(QImage &source, QImage &target, double angle, double centreX, double centreY);
};
