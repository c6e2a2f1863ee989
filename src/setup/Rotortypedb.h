#pragma once
#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TRecordFields;

// "Rotor Types": every rotor type of the table RotorTypes, the chosen one's
// rotor with a marker per hole, and its fields, each stored as soon as it is
// left. Types are neither added nor deleted here, and the hole count is fixed.
class TRotorType : public QDialog
{
    Q_OBJECT
public:
    explicit TRotorType(QWidget *parent = nullptr);
    ~TRotorType() override;

    int RotorTypeID() const { return FRotorTypeID; }
    void LayoutRotor();

    QComboBox *RotCB = nullptr;
    QLabel *RotorSelImage = nullptr;
    QLabel *HolesTxt = nullptr;
    QLabel *RotorImage = nullptr;
    QList<QToolButton *> HoleButtons;
    QList<QLabel *> HoleLabels;
    QPushButton *OKBtn = nullptr;
    TRecordFields *Fields = nullptr;

public Q_SLOTS:
    void RotCBSelect(int index);
    void OKBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FillList();

    int FRotorTypeID = 1;
    int FHoles = 0;
    bool FShown = false;
};
