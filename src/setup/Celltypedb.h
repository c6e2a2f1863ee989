#pragma once
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class TDrawCell;
class TRecordFields;

// "Centerpiece description": one stored cell type (centerpiece), the geometry
// of each of its channels and its automatic-gain settings, with a drawing of
// the cell. Every field is checked and stored as soon as it is left; a
// missing channel row or AutoGain row is made with defaults when first needed.
class TCellType : public QDialog
{
    Q_OBJECT
public:
    explicit TCellType(QWidget *parent = nullptr);
    ~TCellType() override;

    void ShowCellType(int cellTypeID);
    int CellTypeID() const { return FCellTypeID; }
    int Channel() const { return FChannel; }

    QComboBox *CpCB = nullptr;
    QLabel *CellTypeTxt = nullptr;
    QLabel *CellImage = nullptr;
    QSpinBox *ChUD = nullptr;
    QLabel *ChTxt = nullptr;
    QTreeWidget *TV = nullptr;
    QPushButton *BitBtn1 = nullptr; // OK
    TRecordFields *CellFields = nullptr;
    TRecordFields *ChannelFields = nullptr;
    TRecordFields *AutoGainFields = nullptr;

public Q_SLOTS:
    void CpCBSelect(int index);
    void TVChange(QTreeWidgetItem *node);
    void ChUDClick(int position);
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FillList();
    void Redraw();
    int ChannelCount() const;

    TDrawCell *FDraw = nullptr; // owned
    int FCellTypeID = 0;
    int FChannel = 0;
    int FAutoGainID = 0;
    bool FShown = false;
    bool FBuilding = false;
};
