#pragma once
#include <QDialog>
#include <cstdint>

class QLineEdit;
class QPushButton;
class QRadioButton;
class TDialogFields;
class TNumberEdit;

// "Select how number of scans will be determined": a step ends after a
// number of scans (1 to 10000) or after a duration (HHH:MM). Value holds the
// choice as a step's Repetitions: the number of scans, or minus the duration
// in seconds. A duration of 00:00 is refused.
class TScanPeriod : public QDialog
{
    Q_OBJECT
public:
    explicit TScanPeriod(QWidget *parent = nullptr);

    int32_t Duration = 3600; // s
    int32_t Scans = 1;
    int32_t Value = 1;

    QRadioButton *ScansBtn = nullptr;    // "Acquire this many scans:"
    QRadioButton *DurationBtn = nullptr; // "Acquire scans for this long:"
    QLineEdit *ScansEd = nullptr;
    QLineEdit *DurationEd = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    void FormShow();
    void UpdateFields();
    void ScansEdEnter();
    // False when the typed value was refused (put back and told).
    bool ScansEdExit();
    void DurationEdEnter();
    bool DurationEdExit();
    void OKBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool ExitFocused();
    bool FBusy = false;
    QString FDurationOnEntry;
    TDialogFields *FFields = nullptr;
    TNumberEdit *FValidator = nullptr;
};
