#pragma once
#include <QDialog>
#include <QImage>
#include <memory>

class QComboBox;
class QLabel;
class QSpinBox;
class QSqlQueryModel;
class QTableView;
class QTextEdit;
class TDrawCell;

// "View cell ": a cell of the current rotor set-up, or another cell type,
// drawn as it is held during filling and as it sits in the rotor.
class TViewCellDwgFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TViewCellDwgFrm(QWidget *parent = nullptr);
    ~TViewCellDwgFrm() override;

    void FillCellTypes();
    void DrawSelected();
    void UDClick();
    void CpCBSelect(int index);

    // The cell type drawn last.
    int DrawnCellTypeID = -1;
    // The cell type chosen in the combo box; -1: the set-up's cell.
    int ChosenCellType = -1;
    int CellPosition = 0;

    QImage FillingBitmap; // Image2
    QImage RotorBitmap;   // Image1
    QLabel *Image1 = nullptr;
    QLabel *Image2 = nullptr;
    QSpinBox *UD = nullptr;
    QComboBox *CpCB = nullptr;
    QTextEdit *RichEdit1 = nullptr;
    QSqlQueryModel *CellTypesQ = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<TDrawCell> FDrawCell;
    bool FSetting = false;
};

// "Test drawing cells": the stored cell types in a grid, and the drawing of
// the one picked.
class TTestDrwFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TTestDrwFrm(QWidget *parent = nullptr);
    ~TTestDrwFrm() override;

    void DrawSelected();
    void DBGrid1CellClick(int row);

    QImage Bitmap;
    QTableView *DBGrid1 = nullptr;
    QSqlQueryModel *CellTypes = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *TypeTxt = nullptr;

private:
    std::unique_ptr<TDrawCell> FDrawCell;
};
