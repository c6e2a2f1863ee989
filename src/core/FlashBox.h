#pragma once
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class TPopupPlacement;

// "Information": a non-modal notice that closes by itself after 10 s. The
// two signs stand in for short animation clips.
class TFlashBox : public QDialog
{
    Q_OBJECT
public:
    explicit TFlashBox(QWidget *parent = nullptr);

    QLabel *Text;
    QPushButton *OKBtn;
    QLabel *InfoAVI; // "msoinfo"
    QLabel *ExcAVI;  // "msoexcalmation"
    QCheckBox *NoShow;
    QTimer *Timer1;
    TPopupPlacement *Placement; // above an open modal window

    // The callers' way of showing a notice: the message as caption, the
    // context as text, shown without waiting unless "Do not show again" is
    // ticked. Returns whether it was shown.
    bool Notify(const QString &caption, const QString &text);

    void OKBtnClick();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
};
