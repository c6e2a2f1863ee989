#pragma once
#include <QComboBox>
#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>

#include "setup/MethodCatalog.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QWidget;
class TSteps;
class TXLMethod;

// The method list of the method editor: its drop-down is opened through a
// hook, so that the editor can ask to save first.
class TMethodCombo : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> BeforePopup;
    void showPopup() override;
};

// "Select method": the operator chooses the method of the current experiment,
// sees its information and steps and, while the method may still be changed,
// edits them. While a run is paused it changes the running method's steps in
// memory, with a note of every change. New, copy and delete go through
// TMethodCatalog. On OK, XLMethod's MethodID is the chosen method.
class TMetDB2Frm : public QDialog
{
    Q_OBJECT
public:
    enum TLook { FullEditLook, LockedLook, PausedLook, UnchangedLook };
    enum TColumn { NumberColumn, TemperatureColumn, SpeedColumn, WaitColumn, IntervalColumn, DurationColumn };

    explicit TMetDB2Frm(QWidget *parent = nullptr);
    ~TMetDB2Frm() override;

    // The look for a method: editable, the user's access level, whether the
    // experiment is paused and whether the window is in paused-edit mode.
    static TLook ChooseLook(bool editable, int accessLevel, bool paused, bool pausedEditMode);
    // Whether a grid cell (row 1 is step 1) may be edited. While paused only
    // the steps already run and the one being run (current, counted from 0);
    // in paused-edit mode not the temperature of a sedimentation-velocity
    // method. Editing needs access level 2.
    static bool CellEditable(int row, int column, bool editable, int accessLevel, bool paused, bool pausedEditMode,
                             int current, bool sedimentationVelocity);

    // The temperature dialog for a step (starting value in, chosen value
    // out); true on OK. The main window's temperature dialog when set (a way
    // up, installed by its opener), else a number entry from 0 to 40.
    static inline std::function<bool(QWidget *parent, int &temperature)> TemperatureDialog;

    int32_t SelectedIndex = -1;
    int32_t SelectedID = 0;
    int32_t SelectedRow = 0;
    bool PausedEditMode = false;
    bool Editable = false;
    bool Changed = false;
    bool Closing = false;
    TLook Look = LockedLook;

    QLabel *MethodBanner = nullptr;
    QLabel *StepsBanner = nullptr;
    TMethodCombo *MetCB = nullptr;
    QLabel *NumberTxt = nullptr;
    QLabel *AuthorTxt = nullptr;
    QLabel *CreatedTxt = nullptr;
    QLabel *LastUsedTxt = nullptr;
    QCheckBox *SedVelCB = nullptr;
    QCheckBox *WaitForTempCB = nullptr;
    QCheckBox *StopCentrifugeCB = nullptr;
    QPushButton *DelayTxt = nullptr;
    QTableWidget *StepGrid = nullptr;
    QWidget *StepPanel = nullptr;
    QPushButton *InsertStepBtn = nullptr;
    QPushButton *AppendStepBtn = nullptr;
    QPushButton *DeleteStepBtn = nullptr;
    QWidget *MethodPanel = nullptr;
    QPushButton *CopyBtn = nullptr;
    QPushButton *NewBtn = nullptr;
    QPushButton *DeleteBtn = nullptr;
    QGroupBox *DefaultsPanel = nullptr;
    QLabel *RevsTxt = nullptr;
    QPushButton *RevsBtn = nullptr;
    QLabel *IncrementTxt = nullptr;
    QPushButton *IncrementBtn = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    void FillMethodCombo();
    void ShowMethod();
    bool IsMethodEditable();
    void SetEditState();
    bool CanEditCell(int row, int column);
    void StepGridClick(int row, int column); // row 1 is step 1
    // Saves the method (or, in paused-edit mode, the running method's
    // changes) and copies its defaults into the experiment. False, with
    // nothing stored, when a cell holds no valid value or a write failed.
    bool SaveMethod();
    bool SaveMethodDB();
    bool ApplyPausedChanges();
    // Asks to save unsaved changes; false when the save failed.
    bool AskSave();

    void MetCBDropDown();
    void MetCBChange(int index);
    void SedVelCBClick();
    void DelayTxtClick();
    void AppendStepBtnClick();
    void InsertStepBtnClick();
    void DeleteStepBtnClick();
    void NewBtnClick();
    void CopyBtnClick();
    void DeleteBtnClick();
    void RevsBtnClick();
    void IncrementBtnClick();
    void OKBtnClick();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct TRowValues {
        int32_t Temperature, Speed, Delay, Interval, Repetitions;
    };
    // The values of every step row; false (with a message) at the first cell
    // that holds none.
    bool ReadGrid(QList<TRowValues> &rows);
    void SetRowTexts(int tableRow, const QStringList &texts);
    QStringList RowTexts(int tableRow) const;
    void SetCell(int tableRow, int column, const QString &text);
    QString Cell(int tableRow, int column) const;
    void ShowDefaults();
    void ShowNoMethod();
    static void SetBanner(QLabel *banner, const QString &text, const QColor &background, const QColor &textColor);
    int AccessLevel() const;
    bool RunStarted() const;

    std::unique_ptr<TXLMethod> FShown;
    bool FShowing = false;
    // New, copy and delete leave their method in XLMethod and Steps; a
    // Cancel puts back what the window took over.
    TMethodCatalog::TChoice FOnOpen;
    bool FCatalogChanged = false;
};

// Runs the method editor modally. On OK, unless the experiment is paused
// (the editor then changed the running steps itself), the chosen method and
// its steps are loaded into XLMethod and Steps and the method becomes the
// last experiment row's MethodIndex. True on OK.
bool RunMethodEditor(QWidget *parent);
