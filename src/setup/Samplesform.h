#pragma once
#include <QDialog>
#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class Sample;
class Samples;
class TNumberEdit;

// "Edit/view sample information": the solution components of each channel
// of each cell of the current set-up, one at a time, stored as the sample
// notes of the current experiment. The samples of an earlier experiment can be
// looked at and loaded; its notes are then shown read only.
class TSamplesFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TSamplesFrm(QWidget *parent = nullptr);
    ~TSamplesFrm() override;

    int32_t CellIndex = 0;
    int32_t ChannelIndex = 0;
    Sample *CurrentSample = nullptr;
    int32_t ComponentIndex = -1;
    int32_t ShownExperiment = 0;
    bool Updating = false;
    bool Editing = false;
    bool Changed = false;
    bool PHChanged = false;

    QSpinBox *CellNum = nullptr;
    QLabel *CellImage = nullptr;
    QTreeWidget *TV = nullptr;
    QLineEdit *pHEd = nullptr;
    QLineEdit *ConcEd = nullptr;
    QComboBox *UnitsBox = nullptr;
    QLineEdit *FactorEd = nullptr;
    QLineEdit *NameEd = nullptr;
    QLabel *SignalTxt = nullptr;
    QLabel *EdEntTxt = nullptr;
    QPushButton *AddBtn = nullptr;
    QPushButton *SaveBtn = nullptr;
    QPushButton *DeleteBtn = nullptr;
    QPushButton *CopyBtn = nullptr;
    QTableWidget *DBGrid1 = nullptr; // the shown channel's note rows
    QTableWidget *DBGrid2 = nullptr; // experiments to load samples from
    QPushButton *ShowCurrent = nullptr;

    // Whether the notes shown are the current experiment's (else read only).
    bool ShowingCurrent() const;

    void RefreshGrid();
    void ShowNewComponent();
    void ShowComponent();
    void RefreshEntry();
    bool Validate();
    void AskSave();
    void SaveEntry();
    void TVSetup();
    void CellNumChange(int position);
    void TVChange(QTreeWidgetItem *node);
    void DBGrid1Click(int row);
    void DBGrid2Click(int row);
    void ShowCurrentClick();
    void SaveBtnClick();
    void AddBtnClick();
    void DeleteBtnClick();
    void CopyBtnClick();
    void FieldEnter(QLineEdit *field);
    void FieldExit(QLineEdit *field);

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SetStrip(bool editing);
    void SetReadOnlyLook();
    void FillExperiments();
    Sample *Find(int32_t cell, int32_t channel, const char *where);
    int32_t CurrentExperiment() const;
    TNumberEdit *FValidator = nullptr;
    QString FEntryText;
    bool FShown = false;
};

// "Select samples": a check list of the cells and channels whose scans the
// fluorescence windows show.
class TSelSampFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TSelSampFrm(QWidget *parent = nullptr);

    class QListWidget *ChkLst = nullptr;
    class QListWidget *ChkFiles = nullptr;
    class QListWidget *ListBox1 = nullptr;

    // The item of a cell's channel: after each earlier cell's header and
    // channels, the cell's header, then the channel; 0 when outside the list.
    int ItemIndex(int cell, int channel) const;
    void CheckAll();
    void UncheckAll();
    void SelectCell(int cell);
    bool IsChecked(int cell, int channel) const;

private:
    QList<int> FChannels; // channels of each cell
};
