#pragma once
#include <QDialog>

class QCheckBox;
class QPushButton;

// "Save current settings": asks whether the cell set-up window's changes are
// to be saved, and how the gains and the all-cells scan mode go with them.
class TSaveSettings : public QDialog
{
    Q_OBJECT
public:
    explicit TSaveSettings(QWidget *parent = nullptr);

    void FormShow();

    QCheckBox *SaveAllCB = nullptr;
    QCheckBox *AllCB = nullptr;
    QPushButton *BitBtn1 = nullptr; // Yes
    QPushButton *BitBtn2 = nullptr; // No

protected:
    void showEvent(QShowEvent *event) override;
};
