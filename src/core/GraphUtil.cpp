/*
 * Rotates a picture by going through the target's pixels and computing where each comes from in
 * the source, which leaves no holes. The target keeps the source's size, so corners turned beyond
 * the edges are cut off.
 */
#include "core/GraphUtil.h"

#include <cmath>


TGraphUtil::TGraphUtil(QObject *owner) : QObject(owner) {}

void TGraphUtil::RotateBitmap(QImage &source, QImage &target, double angle)
{
    RotateBitmapAbout(source, target, angle, source.width() / 2, source.height() / 2);
}

void TGraphUtil::RotateBitmapAbout(QImage &source, QImage &target, double angle, double centreX, double centreY)
{
    if (source.isNull() || source.width() < 1 || source.height() < 1) {
        target = QImage();
        return;
    }
    // The copying below steps 3 bytes per pixel, so the format must be fixed before any scan line
    // is taken.
    if (source.format() != QImage::Format_RGB888)
        source = source.convertToFormat(QImage::Format_RGB888);
    const int width = source.width();
    const int height = source.height();
    // Built apart and assigned at the end, so that source and target may be one picture.
    QImage result(width, height, QImage::Format_RGB888);

    const uchar *background = source.constScanLine(0);
    const double s = std::sin(angle);
    const double c = std::cos(angle);
    const double cx = std::trunc(centreX);
    for (int y = height - 1; y >= 0; --y) {
        uchar *out = result.scanLine(y);
        // Doubled coordinates plus 1 put pixel centres on odd whole numbers. At angle 0 with
        // centreY 3, row 5 gives v = 5, and going back (5 - 1) * 0.5 + 3 is row 5 again.
        const double v = (y - centreY) * 2 + 1;
        for (int x = width - 1; x >= 0; --x) {
            const double u = (x - cx) * 2 + 1;
            const double ru = u * c - v * s;
            const double rv = u * s + v * c;
            const double sx = (std::ceil(ru) - 1) * 0.5 + centreX;
            const double sy = (std::ceil(rv) - 1) * 0.5 + centreY;
            const uchar *from = background;
            // Tested before the cast to int, which would turn -0.5 into a valid 0. With width 10,
            // 9 is the last column accepted and 9.5 takes the background.
            if (sx >= 0 && sx <= width - 1 && sy >= 0 && sy <= height - 1)
                from = source.constScanLine(static_cast<int>(sy)) + 3 * static_cast<int>(sx);
            uchar *to = out + 3 * x;
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
    target = result;
}
