#pragma once
#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QPushButton;

// "Copy solution components options": how the samples window copies the
// solution components of the selected sample. The caller reads the two
// choices after OK; Cancel means no copy.
class TCopyOptFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TCopyOptFrm(QWidget *parent = nullptr);

    // 0: append to the existing items; 1: first delete them.
    int Options() const;
    // 0: the other samples of this cell; 1: every other sample but the calibration cell's.
    int CopyTo() const;

    QGroupBox *OptsGrp = nullptr;
    QGroupBox *CopyToGrp = nullptr;
    QButtonGroup *OptsButtons = nullptr;
    QButtonGroup *CopyToButtons = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
};
