#pragma once
#include "core/SystemNumbers.h"

#include <QDateTime>
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TNumberEdit;
class TRegFrm;

// "Sevice interval settings": when the instrument was last serviced and
// after how many days it is due again, and the run time of the fluorescence
// and absorbance light sources with the hours after which each is due. A
// Reset records a service. The due tests work on a window that is not shown;
// the start-up check uses them so.
class TServiceIntFrm : public QDialog
{
    Q_OBJECT
public:
    // The dates and intervals are kept in the settings store handed (the
    // program's), or in the file.
    explicit TServiceIntFrm(QWidget *parent = nullptr, TRegFrm *settings = nullptr);

    bool InstrumentDue();
    bool FluorescenceDue();
    bool AbsorbanceDue();

    // The start-up check: a box (and an error-log entry) for each service due.
    static void CheckServiceDue(QWidget *parent = nullptr, TRegFrm *settings = nullptr);
    // Seconds of run time of a light source, from its LightSources row.
    static double SourceRunTime(int system);
    // Whole days of wall-clock time from one date to another.
    static int WholeDays(const QDateTime &from, const QDateTime &to);

    // The steps of the window, run by its events; tests call them too.
    void ShowState();
    void EditExit(QLineEdit *edit);
    void BitBtn1Click(); // OK
    void BitBtn2Click(); // instrument Reset
    void BitBtn3Click(); // fluorescence Reset

    QLabel *LastServTxt = nullptr;
    QLabel *SinceTxt = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *BitBtn2 = nullptr;
    QLabel *IODTxt = nullptr;
    QLabel *LastFloTxt = nullptr;
    QLabel *FHoursTxt = nullptr;
    QLineEdit *Edit2 = nullptr;
    QPushButton *BitBtn3 = nullptr;
    QLabel *FODTxt = nullptr;
    QLabel *LastAbsTxt = nullptr;
    QLabel *AbsHoursTxt = nullptr;
    QLineEdit *Edit3 = nullptr;
    QPushButton *BitBtn4 = nullptr;
    QLabel *AODTxt = nullptr;
    QPushButton *BitBtn1 = nullptr;

    static constexpr int FluorescenceSystem = TSystem::Fluorescence;
    static constexpr int AbsorbanceSystem = TSystem::Absorbance;

public:
    // Closed only with OK.
    void reject() override {}

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TRegFrm *FSettings = nullptr;
    bool FUpdating = false;
    QLineEdit *FActiveEdit = nullptr;
    TNumberEdit *FNumber = nullptr;
};
