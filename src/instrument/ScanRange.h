#pragma once
#include <QObject>

// The radial range of a channel, in cm.
class TScanRange : public QObject
{
    Q_OBJECT
public:
    explicit TScanRange(QObject *owner = nullptr) : QObject(owner) {}
    double Bottom = 0.0;
    double Top = 0.0;
};
