#pragma once
// Whether a window of that object name is still alive: a window its opener
// should have deleted is found here.
#include <QApplication>
#include <QString>
#include <QWidget>

inline bool WidgetAlive(const QString &name)
{
    for (QWidget *widget : QApplication::allWidgets())
        if (widget->objectName() == name)
            return true;
    return false;
}
