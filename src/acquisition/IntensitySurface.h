#pragma once
#include <QList>
#include <QVector3D>
#include <QWidget>
#include <array>
#include <cstdint>
#include <utility>

class QLabel;
class Q3DSurface;
class QSurface3DSeries;
class QValue3DAxis;

// One reading of the intensity calibration's sweep: a channel of the
// calibration cell at one photomultiplier control voltage.
struct TCalPoint {
    int Channel = 0;     // 0 for A
    double Percent = 0;  // control voltage in per cent of 1 V
    double Signal = 0;
};

// The intensity calibration's 3-D surface: channel ("A" to "J") across,
// photomultiplier voltage in depth, intensity up; dragging with either mouse
// button rotates it. The series and axes exist whether or not the graph
// does: the graph needs an OpenGL context, and where none can be made
// Available() is false and the window draws its curves instead.
class TIntensitySurface : public QWidget
{
    Q_OBJECT
public:
    using TGrid = QList<QList<QVector3D>>; // rows of one voltage, each across the channels

    static constexpr double LastChannel = 9; // "J", the channel axis' end
    static constexpr double FullScale = 100;  // the voltage axis' end, in per cent

    explicit TIntensitySurface(QWidget *parent = nullptr);

    // Whether an OpenGL context can be made here and draws: a pixel cleared
    // to ProbeColour reads back as that colour.
    static bool OpenGLAvailable();
    static constexpr std::array<uint8_t, 4> ProbeColour{64, 128, 192, 255};
    // The pixel read back is the colour asked for.
    static bool ProbeDrawn(const std::array<uint8_t, 4> &pixel);
    // Tests: behave as if no OpenGL context could be made.
    static inline bool NoOpenGL = false;

    // The surface of the readings (x channel, y intensity, z per cent): the
    // channels read so far, at the voltages read in every one of them, so
    // that the channel being swept grows row by row. Either empty or at
    // least 2 x 2 rows of one length inside the channel and voltage axes: a
    // lone channel or voltage is drawn as a narrow strip, readings off the
    // axes are left out. On a log axis an intensity not above 0 is drawn at
    // the floor given.
    static TGrid Grid(const QList<TCalPoint> &points, bool log, double floor);
    // The decimals of intensity labels that lie the step apart.
    static int LabelDecimals(double step);
    // The whole decades around readings from low to high (both above 0):
    // a log axis labels its powers of ten only, so at least two of them lie
    // on it.
    static std::pair<double, double> LogDecades(double low, double high);

    bool Available() const { return Graph != nullptr; }
    void SetPoints(const QList<TCalPoint> &points, bool log);
    void SetTitle(const QString &title);
    QString Title() const;
    // The graph as a picture of that size (for printing); a null image without the graph.
    QImage Render(const QSize &size);

    Q3DSurface *Graph = nullptr;
    QWidget *Container = nullptr;
    QLabel *TitleLbl = nullptr;
    QSurface3DSeries *Series4 = nullptr;
    QValue3DAxis *ChannelAxis = nullptr;
    QValue3DAxis *PMTAxis = nullptr;
    QValue3DAxis *IntensityAxis = nullptr;

private:
    bool FLog = false;
    // The decades this set on the log axis while its range is its own; a
    // range the chart editor set is left alone.
    std::pair<double, double> FDecades{0, 0};
};
