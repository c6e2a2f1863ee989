/*
 * Ties a channel selector and five number edits to the simulator. Events from the edits come in
 * through eventFilter and end in EditDone, which stores the value, while Update refreshes the
 * edits from the simulator.
 */
#pragma once
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TNumberEdit;
class TSignalSimulator;
class TTimingEnvironment;

// "Simulation options": the simulator's per-channel parameters, its data
// offset and the full-simulation switch.
class TSimOpt : public QDialog
{
    Q_OBJECT
public:
    TSimOpt(QWidget *owner, TSignalSimulator *simulator, TTimingEnvironment *environment);

    // Shows the selected channel's values and role.
    void Update();

    QSpinBox *ChannelUpDown;
    QLabel *SignalLabel;
    QLineEdit *NoiseEd;
    QLineEdit *OffsetEd;
    QLineEdit *AmplitudeEd;
    QLineEdit *SlewEd;
    QLineEdit *DataOffsetEd;
    QCheckBox *FullSimulationCB;
    QPushButton *OKBtn;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Bounds and number kind that EditEntered hands to FNumber for one edit.
    struct Limits {
        double Min, Max;
        bool Integer;
    };
    Limits LimitsOf(QLineEdit *edit) const;
    QString ValueText(QLineEdit *edit) const;
    void EditEntered(QLineEdit *edit);
    void EditDone(QLineEdit *edit);
    void OKBtnClick();

    // Neither pointer is owned or may be null: the constructor already uses both, and they must
    // outlive the dialog.
    TSignalSimulator *FSimulator;
    TTimingEnvironment *FEnvironment;
    TNumberEdit *FNumber;
    bool FUpdating = false;
};
