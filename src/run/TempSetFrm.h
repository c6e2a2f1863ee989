#pragma once
#include <QDialog>
#include <QString>
#include <cstdint>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class TDialogFields;
class TNumberEdit;

// "Set temperature": a whole-degree temperature from 0 to 40 C chosen on a
// vertical track bar (top 40) or typed (and shown) in whole degrees, and the temperature system's
// tolerance (0 to 2 C). The main window and the method editor use it; the
// opener may set CurrentTemperature (the reference shown and compared for
// "Heating" and "Cooling") before showing it.
class TTempSetFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TTempSetFrm(QWidget *parent = nullptr);

    void HideTolerance();
    void HideStatus();
    // Temperature as "##.0" (25 gives "25.0").
    QString GetTemperatureText() const;
    int32_t GetTemperature() const { return Temperature; }
    // A whole temperature as "##.0".
    static QString TemperatureText(int32_t degrees);

    // The steps of the window, run by its events; tests call them too.
    void FormShow();
    void TrackBar1Change();
    // False when the typed value was refused (and put back).
    bool Edit1Exit();
    bool TempTolEdExit();
    void OKBtnClick();

    QSlider *TrackBar1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLabel *CurrentTxt = nullptr;
    QLabel *StatusTxt = nullptr;
    QLabel *HeatCoolTxt = nullptr;
    QLabel *TempTolTxt = nullptr;
    QLineEdit *TempTolEd = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *BitBtn2 = nullptr;

    int32_t Temperature = 0;
    int32_t CurrentTemperature = 0;
    // Shown in place of the drive's requested temperature (a remote client's).
    std::optional<double> Proposed;
    static constexpr int32_t MaxTemperature = 40;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The whole degrees of Edit1's number, within 0..40.
    int32_t EditTemperature() const;
    void ShowHeatCool();

    TDialogFields *FFields = nullptr;
    TNumberEdit *FNumber = nullptr;
};
