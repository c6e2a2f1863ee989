#pragma once
#include <QComboBox>
#include <QDialog>
#include <QList>
#include <QPoint>
#include <QString>
#include <QVariant>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QSqlQuery;
class QPushButton;
class QToolButton;
class QWidget;

// The set-up list: runs a hook before its list opens (the save of the set-up
// being left).
class TSetupCombo : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> BeforePopup;
    void showPopup() override;
};

// "Rotor Setup": the operator chooses the rotor set-up of the current
// experiment and creates, copies, edits and deletes set-ups. A set-up is one
// Setup row with one Cells row per rotor hole and five Detectors rows per
// cell. Edits (cell types of the holes, the rotor type of a new set-up, the
// description) stay in the window until saved; New and Copy store their rows
// at once. OK checks the set-up, saves it and makes it the current one.
class TRotorFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TRotorFrm(QWidget *parent = nullptr);
    ~TRotorFrm() override;

    // Set by the caller before showing: only the rotor picture with OK and Edit.
    bool ViewOnly = false;

    // Called when a saved set-up replaces the current one: first before the
    // set-up is read again (the magnet angle must be found anew), then after
    // (the fluorescence system sets up its cells). The optics, which sit above
    // the set-up windows, install them.
    static inline std::function<void()> SetupReplacing;
    static inline std::function<void()> SetupReplaced;

    // Runs the window modally in view-only mode and deletes it.
    static void OpenChooseOnly(QWidget *parent);

    // The edit rule of a set-up: never set-up 1; a never-used set-up (both
    // date texts equal); never the first set-up once used; otherwise only
    // when no experiment but the current one uses it.
    static bool SetupEditable(int setupID, const QString &created, const QString &lastUsed, int firstSetupID,
                              const QList<int> &usedByExperiments, int currentExperiment);
    // Top-left of the button of hole (0-based) of holes around the centre, at
    // radius from it, for a button of that height; hole 1 at the top, clockwise.
    static QPoint HoleButtonPosition(int hole, int holes, QPoint centre, int radius, int buttonHeight);

    // The window's operations.
    bool IsSetupEditable();
    void ShowEditableState();
    void UpdateEditState();
    void LoadSelectedSetup();
    void LoadSetupCells(int setupID, int holes);
    bool SaveIfChanged();
    bool CheckCells();
    void LayoutRotor();
    void SetCellImage(int hole, int cellTypeID);
    void ShowCellTypeOfCell(int cellNumber);
    void FillSetupList();
    void FillCellTypeList();
    void FillRotorTypeList();
    void ChangeRotorType(int rotorTypeID);
    bool DeleteSetup();

    // State, read by tests.
    int SetupID() const { return FSetupID; }
    int RotorTypeID() const { return FRotorTypeID; }
    int Holes() const { return FHoles; }
    const QList<int> &HoleCellTypes() const { return FCellTypes; }
    int CurrentCellType() const { return FCurrentCellType; }
    int UnknownCellType() const { return FUnknownType; }
    bool Changed() const { return FChanged; }
    bool CellsKept() const { return FCellsKept; }
    bool IsNew() const { return FNew; }
    bool Editable() const { return FEditable; }

    QLabel *HeaderPanel = nullptr;
    QWidget *SetupPanel = nullptr;
    TSetupCombo *SetCB = nullptr;
    QLabel *CreatedTxt = nullptr;
    QLabel *LastUsedTxt = nullptr;
    QLabel *AuthorTxt = nullptr;
    QLabel *SetupIDTxt = nullptr;
    QWidget *EditPanel = nullptr;
    QGroupBox *RotorGrp = nullptr;
    QComboBox *RotCB = nullptr;
    QLabel *RotorSelImage = nullptr;
    QLabel *TopSpeedTxt = nullptr;
    QLabel *HolesTxt = nullptr;
    QLabel *MaterialTxt = nullptr;
    QGroupBox *CpGrp = nullptr;
    QComboBox *CpCB = nullptr;
    QLabel *CellImage = nullptr;
    QLabel *MaxSpeedTxt = nullptr;
    QLabel *ThicknessTxt = nullptr;
    QLabel *DepthTxt = nullptr;
    QGroupBox *CellGrp = nullptr;
    QList<QCheckBox *> CheckBoxes; // "CheckBox1" ..., at least 8
    QPushButton *ChkAllBtn = nullptr;
    QPushButton *ClrAllBtn = nullptr;
    QWidget *MethodOption = nullptr;
    QPushButton *CopyBtn = nullptr;
    QPushButton *NewBtn = nullptr;
    QPushButton *DelBtn = nullptr;
    QPushButton *OKbtn = nullptr;
    QPushButton *SetupForEditBtn = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QLabel *ProgressLabel = nullptr; // says what the bar beside it is
    QWidget *RotorPanel = nullptr;
    QLabel *RotorImage = nullptr;
    QList<QToolButton *> HoleButtons; // in hole order
    QList<QLabel *> HoleLabels;

public Q_SLOTS:
    void OKbtnClick();
    void SetupForEditBtnClick();
    void SetCBDropDown();
    void SetCBSelect(int index);
    void NewBtnClick();
    void CopyBtnClick();
    void DelBtnClick();
    void CpCBSelect(int index);
    void RotCBSelect(int index);
    void CheckBoxClick(int hole);
    void ChkAllBtnClick();
    void ClrAllBtnClick();
    void HoleButtonClick(int hole);
    void reject() override; // Escape does nothing
    // The close box that some window managers draw anyway: Cancel.
    void CloseBoxClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static constexpr int PictureSize = 300;
    static constexpr int GlyphSize = 32;
    static constexpr int ButtonSize = GlyphSize + 2;
    static QSqlQuery Query();
    // Runs a statement with bound values; logs and returns false when it fails.
    static bool Run(QSqlQuery &q, const QString &sql, const QVariantList &binds);
    static QVariant Single(const QString &sql, const QVariantList &binds);

    void FormShow();
    void ShowSetupTexts();
    void RefreshBoxes();
    void SelectListItems();
    bool WriteSetup();
    // Stores the edits of the shown set-up, after asking when ask is set
    // (No stores nothing). False when they could not be stored.
    bool StoreChanges(bool ask);
    bool CreateSetupRow(const QString &prefix);
    bool WriteSetupCells(int setupID);
    bool DeleteSetupCells(int setupID);
    bool MarkSetupInExperiment(int setupID);
    // The hole (0-based) and type of the calibration cell of a stored set-up.
    bool FindCalibrationCell(int setupID, int &hole, int &cellTypeID) const;
    // Whether a hole of that type holds a cell to scan.
    bool HoldsCell(int cellTypeID) const;
    QString CellTypeName(int cellTypeID) const;
    QString CellTypeText(int cellTypeID) const;
    // "Each cell MUST have a cell across from it" with the hole that breaks
    // the balance and why; empty when the holes are balanced.
    QString BalanceRefusal() const;
    // The hole (0-based) that holds the calibration cell in the window; -1 when none does.
    int CalibrationHole() const;
    int AccessLevel() const;

    int FSetupID = 1;
    int FFirstSetupID = 1;
    int FRotorTypeID = 1;
    int FHoles = 0;
    QList<int> FCellTypes;
    int FCurrentCellType = 9;
    int FUnknownType = 9;
    bool FChanged = false;
    bool FCellsKept = true;
    bool FNew = false;
    bool FEditable = false;
    bool FRotorChoice = false;
    bool FShown = false;
    bool FRefreshing = false;
};
