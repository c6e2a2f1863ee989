#pragma once
// Where dark runs start down one column of a widget as drawn: a bullet or a
// row of text each, read from the picture rather than from the widget's state.
#include <QImage>
#include <QList>
#include <QWidget>

inline QList<int> DarkRunStarts(QWidget &widget, int x)
{
    const QImage image = widget.grab().toImage();
    QList<int> starts;
    bool dark = false;
    for (int y = 0; y < image.height(); ++y) {
        const bool now = qGray(image.pixel(x, y)) < 128;
        if (now && !dark)
            starts << y;
        dark = now;
    }
    return starts;
}
