#pragma once
#include <QDialog>

class QLabel;
class QPushButton;
class QSlider;

// Changes the main window's display update interval: a track bar from 0.5
// to 5 seconds in steps of 0.1 s.
class TUpdateTime : public QDialog
{
    Q_OBJECT
public:
    explicit TUpdateTime(QWidget *parent = nullptr);

    // Interval in milliseconds; the track bar holds tenths of a second.
    void SetInterval(int ms);
    int GetInterval() const;

    QSlider *TrackBar1 = nullptr;
    QLabel *IntervalText = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

public Q_SLOTS:
    void TrackBar1Change();

protected:
    void showEvent(QShowEvent *event) override;
};
