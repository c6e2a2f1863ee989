#pragma once
#include <QList>
#include <QMap>
#include <QPen>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>

QT_BEGIN_NAMESPACE
class QButtonGroup;
class QChart;
class QChartView;
class QGroupBox;
class QLabel;
class QLineEdit;
class QLineSeries;
class QRadioButton;
class QSpinBox;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QValueAxis;
QT_END_NAMESPACE
class TFastSeries;
class TNumberEdit;
class CellData;

// "Data graphs": the radial scans of the running experiment as intensity
// against radius, one curve per scan data file, for one cell and the channels
// selected, either the most recent scans or scans equally spaced over the
// run. It reads the file lists that the channels keep and the files
// themselves, and never writes anything. The main window docks it, keeps it
// current through UpdateGraphs and resets it through HideGraphs.
class TDataGraphs : public QWidget
{
    Q_OBJECT
public:
    explicit TDataGraphs(QWidget *owner = nullptr);
    ~TDataGraphs() override;

    // Controls.
    QWidget *Panel2 = nullptr;
    QLabel *ScansAvailTxt = nullptr;
    QLabel *StaticText2 = nullptr;
    QSpinBox *CellNum = nullptr;
    QLabel *CellNumTxt = nullptr;
    QTreeWidget *TV = nullptr;
    QLineEdit *NumEd = nullptr;
    QLineEdit *NthEd = nullptr;
    QGroupBox *ShowHowRB = nullptr;
    QRadioButton *MostRecentRB = nullptr;
    QRadioButton *EquallySpacedRB = nullptr;
    QWidget *GraphPanel = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QToolButton *GrphToolBtn = nullptr;
    QToolButton *SpeedButton3 = nullptr;
    QToolButton *ZoomBtn = nullptr;
    QToolButton *HideBtn = nullptr;
    QToolButton *SelFileBtn = nullptr;
    QChartView *Chart1View = nullptr;
    QChart *Chart1 = nullptr;

    // State.
    bool Initialising = false;
    QLineEdit *ActiveEdit = nullptr;
    TNumberEdit *NumberEdit = nullptr;
    int ScansToShow = 10;
    int ScanCount = 0;
    int LoadedCount = 0;
    int EveryNth = 1;
    int CellIndex = 0;
    bool Busy = false;
    bool GraphsLoaded = false;
    bool GraphsShown = false;

    // Docked, the graphs take the room the main window's displays leave and
    // ask for no more than their least; a window of their own asks for more.
    QSize sizeHint() const override;

    // Called by the main window.
    void UpdateGraphs();
    void HideGraphs();

    // Handlers.
    void FormShow();
    void CellNumClick();
    void TVDblClick();
    void ShowHowRBClick();
    void NumEdEnter(QLineEdit *edit);
    void NumEdExit(QLineEdit *edit);
    void GrphToolBtnClick();
    void ZoomBtnClick();
    void HideBtnClick();
    void SpeedButton3Click();
    void SelFileBtnClick();

    // The steps of a refresh.
    void CountScans();
    // The indices of the files to show (0 = the first file written).
    QList<int> PickScans();
    void LoadSelectedScans();
    bool LoadSeriesFile(QLineSeries *curve, const QString &fileName);
    // A file to load into a curve, and what was read of it.
    struct TLoad {
        QLineSeries *Curve = nullptr;
        QString FileName;
        QList<QPointF> Points;
        bool Read = false;
    };
    // Loads each file that exists into its curve; the number loaded.
    int LoadSeriesFiles(QList<TLoad> &loads);
    void BuildSeries();
    void Reload();
    void RefreshSeries();
    void FillChannelTree();
    void SetTitle(const QString &title);
    // What files chosen by hand hold, by the cells and channels their names
    // give ("Files of cell 2 channel A B, cell 3 channel A"); empty for none.
    static QString FilesTitle(const QStringList &files);

    int GetScansToShow() const;
    int GetEveryNth() const;
    // The pick rule alone: files count, N, n and the mode (true = equally spaced).
    static QList<int> Picks(int scanCount, int scansToShow, int everyNth, bool equallySpaced);
    // The curves in their numbering (N x channel + slot, then the curves of
    // files chosen by hand).
    const QList<QLineSeries *> &Curves() const { return FCurves; }
    // The channels whose tree nodes are selected.
    QList<int> SelectedChannels() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineSeries *MakeTextSource();
    // Empties every curve; the curves stay.
    void ClearCurves();
    // Empties the curves of the run's scans, leaving those of files chosen by hand.
    void ClearRunCurves();
    // Readies the curves there are for another load when they are the set
    // BuildSeries would make; false when a new set is needed.
    bool KeepSeries(int channels, int scansToShow);
    // The axes over every curve's points and the points about to be shown.
    void FitAxes(const QList<QList<QPointF>> &coming = {});

    QList<QLineSeries *> FCurves;
    // Each curve's pen as the chart gave it.
    QList<QPen> FPens;
    QMap<int, QList<QLineSeries *>> FGroups;
    // The title of the run's scans drawn (empty when none are), and the files
    // chosen by hand that are drawn beside them.
    QString FRunTitle;
    QStringList FChosenFiles;
    // The title names both.
    void ShowDrawnTitle();
    // Draws the curves, which stay out of the chart.
    TFastSeries *FLines = nullptr;
    // The chart's one series: the range the curves span, unseen.
    QLineSeries *FFrame = nullptr;
    QValueAxis *FAxisX = nullptr;
    QValueAxis *FAxisY = nullptr;
    // The cell whose channels the tree shows.
    CellData *FTreeCell = nullptr;
};

// What run control does to the data graphs (the services' own, in run
// control's context), when they exist: shows them again
// (the curves load when they have not since the last reset), loads the newest
// files (the loaded mark cleared first), or resets them before a set-up window.
void UpdateDataGraphs(TDataGraphs *graphs);
void ReloadDataGraphs(TDataGraphs *graphs);
void HideDataGraphs(TDataGraphs *graphs);
// Whether they show scans (false when they do not exist).
bool DataGraphsShown(const TDataGraphs *graphs);
