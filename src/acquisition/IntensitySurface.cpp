#include "acquisition/IntensitySurface.h"

#include "core/Utility.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>
#include <QVBoxLayout>
#include <QtDataVisualization/Q3DCamera>
#include <QtDataVisualization/Q3DInputHandler>
#include <QtDataVisualization/Q3DScene>
#include <QtDataVisualization/Q3DSurface>
#include <QtDataVisualization/Q3DTheme>
#include <QtDataVisualization/QLogValue3DAxisFormatter>
#include <QtDataVisualization/QSurface3DSeries>
#include <QtDataVisualization/QSurfaceDataProxy>
#include <QtDataVisualization/QValue3DAxis>
#include <QtDataVisualization/QValue3DAxisFormatter>
#include <algorithm>
#include <cmath>
#include <map>

namespace {
// Channel letters in place of the axis numbers.
class TChannelFormatter : public QValue3DAxisFormatter
{
protected:
    QValue3DAxisFormatter *createNewInstance() const override { return new TChannelFormatter; }
    QString stringForValue(qreal value, const QString &) const override
    {
        return Utility::CellIndexToLetter(static_cast<int>(std::lround(value)));
    }
};

// Intensity labels with the decimals that the step between two labels
// needs, so that a small range reads "0 0.2 0.4 ..." and a large one "0 800 ...".
class TIntensityFormatter : public QValue3DAxisFormatter
{
protected:
    QValue3DAxisFormatter *createNewInstance() const override { return new TIntensityFormatter; }
    QString stringForValue(qreal value, const QString &) const override
    {
        if (!axis())
            return QString::number(value, 'g', 6);
        const double step = (axis()->max() - axis()->min()) / std::max(axis()->segmentCount(), 1);
        return QString::number(value, 'f', TIntensitySurface::LabelDecimals(step));
    }
};

// On a log axis the labels are powers of ten: their shortest text.
class TLogIntensityFormatter : public QLogValue3DAxisFormatter
{
protected:
    QValue3DAxisFormatter *createNewInstance() const override { return new TLogIntensityFormatter; }
    QString stringForValue(qreal value, const QString &) const override { return QString::number(value, 'g', 6); }
};

// The rotate tool: the left button turns the graph as the right one does.
class TRotateHandler : public Q3DInputHandler
{
public:
    using Q3DInputHandler::Q3DInputHandler;
    void mousePressEvent(QMouseEvent *event, const QPoint &mousePos) override
    {
        if (event->button() != Qt::LeftButton) {
            Q3DInputHandler::mousePressEvent(event, mousePos);
            return;
        }
        QMouseEvent right(event->type(), event->position(), event->globalPosition(), Qt::RightButton,
                          Qt::RightButton, event->modifiers());
        Q3DInputHandler::mousePressEvent(&right, mousePos);
    }
};

QValue3DAxis *Axis(const QString &name, const QString &title, QObject *parent)
{
    auto *axis = new QValue3DAxis(parent);
    axis->setObjectName(name);
    axis->setTitle(title);
    axis->setTitleVisible(true);
    return axis;
}

// Desktop OpenGL 2.1, the least the graph draws with, asked for outright:
// a context that leaves its version unsaid (the offscreen platform's says
// 2.0) sends the graph down a path that crashes.
QSurfaceFormat GraphFormat()
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    if (format.version() < qMakePair(2, 1))
        format.setVersion(2, 1);
    return format;
}
} // namespace

bool TIntensitySurface::ProbeDrawn(const std::array<uint8_t, 4> &pixel)
{
    // Each channel within a step of the colour asked for: dithering and
    // rounding differ, a context that draws nothing reads back black or garbage.
    for (size_t i = 0; i < ProbeColour.size(); ++i)
        if (std::abs(int(pixel[i]) - int(ProbeColour[i])) > 2)
            return false;
    return true;
}

bool TIntensitySurface::OpenGLAvailable()
{
    if (NoOpenGL)
        return false;
    QOpenGLContext context;
    context.setFormat(GraphFormat());
    if (!context.create() || context.format().version() < qMakePair(2, 1))
        return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return false;
    // Made is not yet drawn: a pixel cleared to a known colour must read back.
    QOpenGLFunctions *gl = context.functions();
    while (gl->glGetError() != GL_NO_ERROR) {
    }
    gl->glClearColor(ProbeColour[0] / 255.0f, ProbeColour[1] / 255.0f, ProbeColour[2] / 255.0f, 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    gl->glFinish();
    std::array<uint8_t, 4> pixel{};
    gl->glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    const bool drawn = gl->glGetError() == GL_NO_ERROR && ProbeDrawn(pixel);
    context.doneCurrent();
    return drawn;
}

TIntensitySurface::TIntensitySurface(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Surface1"));
    TitleLbl = new QLabel(QStringLiteral("Calibration Cell Linearity"), this);
    TitleLbl->setObjectName(QStringLiteral("ChartTitle"));
    TitleLbl->setAlignment(Qt::AlignCenter);
    QFont bold = TitleLbl->font();
    bold.setBold(true);
    TitleLbl->setFont(bold);

    // Fixed: "A" to "J" at 0 to 9, whatever the cell's channel count.
    ChannelAxis = Axis(QStringLiteral("ChannelAxis"), QStringLiteral("Channel"), this);
    ChannelAxis->setRange(0, LastChannel);
    ChannelAxis->setSegmentCount(int(LastChannel));
    ChannelAxis->setFormatter(new TChannelFormatter);
    PMTAxis = Axis(QStringLiteral("PMTGainAxis"), QStringLiteral("PMT Gain"), this);
    PMTAxis->setRange(0, FullScale);
    PMTAxis->setSegmentCount(4);
    PMTAxis->setLabelFormat(QStringLiteral("%.0f"));
    IntensityAxis = Axis(QStringLiteral("IntensityAxis"), QStringLiteral("Relative Intensity"), this);
    IntensityAxis->setAutoAdjustRange(true);
    IntensityAxis->setFormatter(new TIntensityFormatter);

    Series4 = new QSurface3DSeries(this);
    Series4->setObjectName(QStringLiteral("Series4"));
    Series4->setDrawMode(QSurface3DSeries::DrawSurfaceAndWireframe);
    Series4->setFlatShadingEnabled(false);
    // The smooth palette: low blue to high red.
    QLinearGradient palette(0, 0, 1, 100);
    palette.setColorAt(0.0, QColor(0, 0, 160));
    palette.setColorAt(0.35, QColor(0, 170, 200));
    palette.setColorAt(0.6, QColor(90, 200, 40));
    palette.setColorAt(0.8, QColor(240, 220, 0));
    palette.setColorAt(1.0, QColor(210, 30, 0));
    Series4->setBaseGradient(palette);
    Series4->setColorStyle(Q3DTheme::ColorStyleRangeGradient);
    Series4->setItemLabelFormat(QStringLiteral("@xLabel, @zLabel %: @yLabel"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(TitleLbl);
    if (!OpenGLAvailable())
        return;
    const QSurfaceFormat format = GraphFormat();
    Graph = new Q3DSurface(&format);
    Graph->setObjectName(QStringLiteral("SurfaceGraph"));
    Q3DTheme *theme = Graph->activeTheme();
    theme->setType(Q3DTheme::ThemeQt);
    theme->setLabelBorderEnabled(false);
    QFont labels = theme->font();
    // Bold, so that a minus sign and a decimal point survive the scaling
    // of the labels into the scene.
    labels.setPointSizeF(labels.pointSizeF() * 3);
    labels.setBold(true);
    theme->setFont(labels);
    Graph->setShadowQuality(QAbstract3DGraph::ShadowQualityNone);
    Graph->setSelectionMode(QAbstract3DGraph::SelectionNone);
    Graph->setActiveInputHandler(new TRotateHandler(Graph));
    Graph->setAxisX(ChannelAxis);
    Graph->setAxisZ(PMTAxis);
    Graph->setAxisY(IntensityAxis);
    Graph->addSeries(Series4);
    // Channel and voltage axes of one length, whatever their ranges.
    Graph->setHorizontalAspectRatio(1.0);
    Graph->scene()->activeCamera()->setCameraPreset(Q3DCamera::CameraPresetIsometricRight);
    Container = QWidget::createWindowContainer(Graph, this);
    Container->setObjectName(QStringLiteral("SurfaceView"));
    Container->setMinimumSize(600, 420);
    Container->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(Container, 1);
}

void TIntensitySurface::SetTitle(const QString &title)
{
    TitleLbl->setText(title);
}

QString TIntensitySurface::Title() const
{
    return TitleLbl->text();
}

TIntensitySurface::TGrid TIntensitySurface::Grid(const QList<TCalPoint> &points, bool log, double floor)
{
    // channel -> per cent -> signal; the last reading of a pair holds. A
    // channel or voltage off the fixed axes is left out: the graph cuts the
    // surface to its axes, and a cut to less than 2 x 2 crashes its renderer.
    std::map<int, std::map<double, double>> byChannel;
    for (const TCalPoint &p : points)
        if (p.Channel >= 0 && p.Channel <= LastChannel && p.Percent >= 0 && p.Percent <= FullScale)
            byChannel[p.Channel][p.Percent] = p.Signal;
    if (byChannel.empty())
        return {};
    std::vector<double> percents;
    for (const auto &[percent, signal] : byChannel.begin()->second)
        if (std::all_of(byChannel.begin(), byChannel.end(),
                        [p = percent](const auto &c) { return c.second.count(p) != 0; }))
            percents.push_back(percent);
    if (percents.empty())
        return {};

    struct TColumn {
        double X;
        const std::map<double, double> *Signals;
    };
    std::vector<TColumn> columns;
    for (const auto &[channel, signals] : byChannel)
        columns.push_back({double(channel), &signals});
    // A strip stays inside the axes, so that both its edges are drawn.
    if (columns.size() == 1) {
        const double left = std::clamp(columns[0].X - 0.25, 0.0, LastChannel - 0.5);
        columns = {{left, columns[0].Signals}, {left + 0.5, columns[0].Signals}};
    }
    std::vector<std::pair<double, double>> rows; // z, per cent read
    for (double percent : percents)
        rows.emplace_back(percent, percent);
    if (rows.size() == 1) {
        const double front = std::clamp(percents[0] - 2.5, 0.0, FullScale - 5);
        rows = {{front, percents[0]}, {front + 5, percents[0]}};
    }

    TGrid grid;
    for (const auto &[z, percent] : rows) {
        QList<QVector3D> row;
        for (const TColumn &c : columns) {
            double y = c.Signals->at(percent);
            if (log && y <= 0)
                y = floor;
            row << QVector3D(float(c.X), float(y), float(z));
        }
        grid << row;
    }
    return grid;
}

void TIntensitySurface::SetPoints(const QList<TCalPoint> &points, bool log)
{
    // The floor of a log axis: half the lowest reading above 0.
    double floor = 0;
    for (const TCalPoint &p : points)
        if (p.Signal > 0 && (floor == 0 || p.Signal < floor))
            floor = p.Signal;
    floor = floor > 0 ? floor / 2 : 1;
    if (log != FLog) {
        FLog = log;
        if (log) {
            // Labels at the powers of ten only.
            auto *formatter = new TLogIntensityFormatter;
            formatter->setShowEdgeLabels(false);
            IntensityAxis->setFormatter(formatter);
        } else {
            IntensityAxis->setFormatter(new TIntensityFormatter);
        }
    }
    // Left to itself the axis would span the readings only, often inside one
    // decade, where a log axis has no label at all.
    const bool ownRange = IntensityAxis->isAutoAdjustRange() ||
                          (FDecades.second > 0 && IntensityAxis->min() == float(FDecades.first) &&
                           IntensityAxis->max() == float(FDecades.second));
    if (ownRange) {
        if (log) {
            double high = 0;
            for (const TCalPoint &p : points)
                high = std::max(high, p.Signal);
            FDecades = LogDecades(floor, std::max(high, floor));
            IntensityAxis->setRange(float(FDecades.first), float(FDecades.second));
        } else if (FDecades.second > 0) {
            IntensityAxis->setAutoAdjustRange(true);
        }
    }
    if (!log || !ownRange)
        FDecades = {0, 0};
    // A whole new array each time, on the GUI thread where the graph also
    // renders: the proxy takes it and deletes the old one, and the renderer
    // copies what it draws at its next frame, so no row is shared or changed
    // in place.
    auto *array = new QSurfaceDataArray;
    for (const QList<QVector3D> &row : Grid(points, log, floor)) {
        auto *items = new QSurfaceDataRow;
        for (const QVector3D &v : row)
            *items << QSurfaceDataItem(v);
        *array << items;
    }
    Series4->dataProxy()->resetArray(array);
}

int TIntensitySurface::LabelDecimals(double step)
{
    if (!(step > 0) || step >= 1)
        return 0;
    // The step's first digit, and one more where it has two (0.25); the
    // axis keeps its range in single precision.
    int decimals = int(std::ceil(-std::log10(step) - 1e-4));
    const double scaled = step * std::pow(10.0, decimals);
    if (std::abs(scaled - std::round(scaled)) > 1e-4 * scaled)
        ++decimals;
    return std::min(decimals, 6);
}

std::pair<double, double> TIntensitySurface::LogDecades(double low, double high)
{
    if (!(low > 0) || !(high >= low))
        return {1, 10000};
    // A hair inside, so that a reading of exactly 1000 is not taken to 10000.
    const double first = std::floor(std::log10(low) + 1e-9);
    double last = std::ceil(std::log10(high) - 1e-9);
    if (last <= first)
        last = first + 1;
    return {std::pow(10.0, first), std::pow(10.0, last)};
}

QImage TIntensitySurface::Render(const QSize &size)
{
    return Graph ? Graph->renderToImage(4, size) : QImage();
}
