#pragma once
#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TOptions;
class TRegFrm;
class TXLTable;

// The "Options" window: edits the Options row directly (OK posts it, Cancel
// discards), the four settings flags, and the access codes of the service
// menu and the mirror alignment (stored only as hashes; a blank entry keeps
// the code as it is).
class TOptFrm : public QDialog
{
    Q_OBJECT
public:
    // The settings flags and access codes go to the store handed (the
    // program's), or to the file.
    explicit TOptFrm(QWidget *owner = nullptr, TRegFrm *settings = nullptr);
    ~TOptFrm() override;

    // Bound to the Options row.
    QCheckBox *LoginRequiredCheck = nullptr;
    QCheckBox *TestingCheck = nullptr;
    QCheckBox *HasAbsorbanceCheck = nullptr;
    QCheckBox *HasFluorescenceCheck = nullptr;
    QCheckBox *HasSchlierenCheck = nullptr;
    QCheckBox *HasInterferenceCheck = nullptr;
    QCheckBox *HasTurbidityCheck = nullptr;
    QLineEdit *MachineSerialNumberEdit = nullptr;
    QSpinBox *ADBoardEdit = nullptr;
    QSpinBox *CTRBoardEdit = nullptr;
    QCheckBox *IsMaxModelCheck = nullptr;
    QSpinBox *AGCS2NEdit = nullptr;
    QSpinBox *AGCSignalEdit = nullptr;
    QDoubleSpinBox *DwellOffsetEdit = nullptr;
    QSpinBox *PointsInTransformEdit = nullptr;
    QSpinBox *RtpDiscriminatorEdit = nullptr;
    QSpinBox *XformDiscriminatorEdit = nullptr;
    QSpinBox *RTPChanEdit = nullptr;
    QSpinBox *FloChanEdit = nullptr;
    QSpinBox *AbsChanEdit = nullptr;
    QSpinBox *RefChanEdit = nullptr;
    // The settings flags.
    QCheckBox *IsXLAOnlyCheck = nullptr;
    QCheckBox *IsOldAbsorbanceCheck = nullptr;
    QCheckBox *UseTTLRtpCheck = nullptr;
    QCheckBox *UsePlusEdgeRtpCheck = nullptr;
    // The access codes (never shown).
    QLineEdit *ServiceCodeEdit = nullptr;
    QLineEdit *AlignCodeEdit = nullptr;

    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

public Q_SLOTS:
    void OKBtnClick();
    void CancelBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BuildControls();
    void ReadRow();
    void WriteRow();

    TOptions *FOptions = nullptr;
    TRegFrm *FSettings = nullptr;
    TOptions *FOwnOptions = nullptr;
    TXLTable *FTable = nullptr;
    bool FStoredLoginRequired = false;
};
