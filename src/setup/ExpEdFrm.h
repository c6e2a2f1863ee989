#pragma once
#include <QDialog>
#include <cstdint>

#include "setup/MethodCatalog.h"

class QLabel;
class QLineEdit;
class QPushButton;

// "Experiment information": the current experiment's title, data folder and
// method, edited in memory and stored at OK. A folder chosen here becomes the
// user's data folder, under which each method start makes its dated folder.
class TExpEdFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TExpEdFrm(QWidget *parent = nullptr);

    // The name of a method; empty when there is none.
    static QString MethodName(int32_t methodId);

    QString Title;
    QString DataPath;
    QString ChosenFolder; // empty until the folder button chose one
    int32_t MethodID = 0;

    QLineEdit *TitleEd = nullptr;
    QLabel *NameTxt = nullptr;
    QLabel *DataPathTxt = nullptr;
    QPushButton *PathBtn = nullptr;
    QLabel *DateTxt = nullptr;
    QLabel *MethodTxt = nullptr;
    QPushButton *MethodBtn = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    void PathBtnClick();
    void MethodBtnClick();
    void OKBtnClick();
    void reject() override;
    // A method was chosen in the method window with OK.
    bool MethodChosen() const { return FMethodChosen; }

private:
    // A method chosen, made or copied in the method window counts only with OK.
    TMethodCatalog::TChoice FOnOpen;
    bool FMethodChosen = false;
};

// Runs the experiment information window modally; true on OK (the record
// and its row then hold the edits, and a newly chosen method is loaded).
bool RunExperimentEditor(QWidget *parent);
