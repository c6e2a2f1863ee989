#pragma once
#include "acquisition/DetectorRestore.h"

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QList>
#include <QString>
#include <vector>

class ADSetting;
class QBarCategoryAxis;
class QBarSet;
class QChart;
class QCheckBox;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QTimer;
class QToolButton;
class Stepper;
class TBarChartView;
class TDataAtPosition;
class TNumberEdit;
class TSelSampFrm;

// One bar of the gains chart: a channel of the set-up.
struct TGainBar {
    QString Label; // cell number from 1 and channel letter: "1A", "2C"
    double X = 0;  // drawn at the bar's index + 1
    double Value = 0;
    double Error = 0;
    QColor Colour;
};

// "Set cell gains": the photomultiplier voltage (per cent of full scale) and
// amplifier gain of every cell of the rotor set-up. While the rotor turns and
// the magnet angle is known it measures the centre of each selected channel,
// one channel per tick, and shows the intensity (or S/N) as bars with error
// bars. The detector follows the selected row at once; only OK stores the
// rows into the cells and the database and marks the set-up's gains as set
// by hand, so that run control keeps them. Frees itself when closed.
class TSetCellGainFrm : public QDialog
{
    Q_OBJECT
public:
    // One row per hole of the set-up, never fewer than 8 (the rows a smaller
    // rotor does not use stay disabled), in columns of 4 rows.
    static constexpr int MinRows = 8;
    static constexpr int RowsPerColumn = 4;
    static constexpr int VisibleColumns = 3;

    explicit TSetCellGainFrm(QWidget *parent = nullptr);
    ~TSetCellGainFrm() override;

    // The voltage count of a percentage (whole per cent), and back: the
    // row's text and the track bar's position (rounded up).
    static int CountOfPercent(int percent);
    static QString PercentText(int count);
    static int BarPosition(int count);
    static bool IsValidGain(const QString &text);
    // Lime; in the intensity view red above 4000 and blue below 200.
    static QColor BarColour(double value, bool signalToNoise);
    // The bars of a set-up with these channel counts per cell, with their
    // values and errors (missing ones 0) and colours.
    static QList<TGainBar> Bars(const QList<int> &channelCounts, const std::vector<double> &values,
                                const std::vector<double> &errors, bool signalToNoise);
    // Measuring is possible while the rotor spins and the main window holds
    // the magnet angle as known.
    static bool CanMeasure();

    QList<QPushButton *> CellButtons; // C0, C1, ... one per row
    QList<QLineEdit *> VoltageEdits;  // V0, V1, ...
    QList<QLineEdit *> GainEdits;     // G0, G1, ...
    QListWidget *ListBox1 = nullptr;
    QCheckBox *AllCB = nullptr;
    QSpinBox *ViewNum = nullptr;
    QLabel *ViewNumTxt = nullptr;
    QPushButton *BitBtn2 = nullptr;
    QSlider *VBar = nullptr;
    QComboBox *PGABox = nullptr;
    QPushButton *BitBtn3 = nullptr;
    QPushButton *CloseBtn = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QScrollArea *RowsArea = nullptr; // the rows' columns
    QFrame *Panel1 = nullptr;
    QChart *Chart1 = nullptr;
    TBarChartView *ChartView = nullptr;
    QToolButton *ChartEditBtn = nullptr;
    QCheckBox *IntS2NCB = nullptr;
    QTimer *Timer1 = nullptr;

    QLineEdit *ActiveEdit = nullptr;
    TNumberEdit *NumberEdit = nullptr;
    bool Initialising = false;
    TDataAtPosition *Reader = nullptr;
    int MeasureCell = 0;
    int MeasureChannel = 0;
    Stepper *Positioner = nullptr;
    int SelectedRow = 0;
    ADSetting *Setting = nullptr;
    std::vector<double> BarValues;
    std::vector<double> BarErrors;
    TSelSampFrm *SelSamp = nullptr; // owned by this window

    void InitRows();
    void FillExperimentList(int setupID);
    void LoadGains(int experimentNumber);
    void ApplyRow(int row);
    void ShowRowSettings();
    void MeasureStep();
    void ResetMeasurement();
    void StoreAndPlot(int cell, int channel);
    void ShowHideChartPanel();
    bool SelectReading(int cell, int channel);

    void Timer1Timer();
    void C0Click(int row);
    void V0Enter(QLineEdit *edit);
    void V0Exit(QLineEdit *edit);
    void VBarChange();
    void PGABoxChange();
    void BitBtn3Click();
    void ViewNumClick();
    void BitBtn2Click();
    void IntS2NCBClick();
    void AllCBClick();
    void ListBox1Click();
    void ChartEditBtnClick();
    void CloseBtnClick();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int CellCount() const;
    // Rows (and their column titles) up to the set-up's hole count.
    void MakeRows(int count);
    QList<int> ChannelCounts() const;
    int BarIndex(int cell, int channel) const;
    void HighlightRow(int row);
    void SelectCellChannels(int row);
    void Advance();
    void Plot();
    void FitBarLabels(QBarCategoryAxis *axis);
    // The row's edit of a voltage or gain edit; -1 for another control.
    int RowOf(const QLineEdit *edit) const;
    bool IsVoltageEdit(const QLineEdit *edit) const;

    QHBoxLayout *FRows = nullptr;    // one column widget per 4 rows
    QList<QWidget *> FColumns;
    TDetectorRestore FDetector; // as found at opening
    bool FShown = false;
    QList<QBarSet *> FSets; // lime, red, blue
    QFont FLabelFont;       // the bar labels' type as the chart sets it
    qreal FLabelRoom = -1;  // the plot width the labels were fitted to
};
