#pragma once
#include <QDialog>

class QCheckBox;
class QPushButton;
class QTimer;

// "Machine flags": the state flags of the drive model and of its temperature
// and vacuum systems as check boxes, refreshed every 500 ms while shown. It
// frees itself when closed.
class TMachineFlagFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TMachineFlagFrm(QWidget *owner = nullptr);
    ~TMachineFlagFrm() override;

    // The flags in the order of the boxes; each box's text and objectName is its flag's name.
    static const QStringList FlagNames;
    static constexpr int FlagCount = 12;

    void Timer1Timer();
    void OKBtnClick();

    QCheckBox *Boxes[FlagCount];
    QPushButton *OKBtn;
    QTimer *Timer1;

protected:
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;

private:
    void Closing();
    bool FClosed = false;
};
