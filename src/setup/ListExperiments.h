#pragma once
#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

// "Previous experiments": every experiment, in the order of its number, with
// the name of the method of the one chosen.
class TListExperiments : public QDialog
{
    Q_OBJECT
public:
    explicit TListExperiments(QWidget *parent = nullptr);

    QTableWidget *ExpGrid = nullptr; // ExperimentName, ExperimentDate, DataPath
    QLabel *MethodTxt = nullptr;
    QPushButton *OKBtn = nullptr;

    void ExpGridClick(int row);
};
