#include "acquisition/IntensitySurface.h"

#include "core/Utility.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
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

bool TIntensitySurface::OpenGLAvailable()
{
    if (NoOpenGL)
        return false;
    QOpenGLContext context;
    context.setFormat(GraphFormat());
    if (!context.create())
        return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    const bool ok = surface.isValid() && context.makeCurrent(&surface);
    if (ok)
        context.doneCurrent();
    return ok;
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
    ChannelAxis->setRange(0, 9);
    ChannelAxis->setSegmentCount(9);
    ChannelAxis->setFormatter(new TChannelFormatter);
    PMTAxis = Axis(QStringLiteral("PMTGainAxis"), QStringLiteral("PMT Gain"), this);
    PMTAxis->setRange(0, 100);
    PMTAxis->setSegmentCount(4);
    PMTAxis->setLabelFormat(QStringLiteral("%.0f"));
    IntensityAxis = Axis(QStringLiteral("IntensityAxis"), QStringLiteral("Relative Intensity"), this);
    IntensityAxis->setAutoAdjustRange(true);
    IntensityAxis->setLabelFormat(QStringLiteral("%.0f"));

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
    labels.setPointSizeF(labels.pointSizeF() * 2.2);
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
    // channel -> per cent -> signal; the last reading of a pair holds.
    std::map<int, std::map<double, double>> byChannel;
    for (const TCalPoint &p : points)
        byChannel[p.Channel][p.Percent] = p.Signal;
    if (byChannel.empty())
        return {};
    std::vector<double> percents;
    for (const auto &[percent, signal] : byChannel.begin()->second)
        if (std::all_of(byChannel.begin(), byChannel.end(),
                        [percent](const auto &c) { return c.second.count(percent) != 0; }))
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
    if (columns.size() == 1)
        columns = {{columns[0].X - 0.25, columns[0].Signals}, {columns[0].X + 0.25, columns[0].Signals}};
    std::vector<std::pair<double, double>> rows; // z, per cent read
    for (double percent : percents)
        rows.emplace_back(percent, percent);
    if (rows.size() == 1)
        rows = {{percents[0] - 2.5, percents[0]}, {percents[0] + 2.5, percents[0]}};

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
            auto *formatter = new QLogValue3DAxisFormatter;
            formatter->setShowEdgeLabels(false);
            IntensityAxis->setFormatter(formatter);
        } else {
            IntensityAxis->setFormatter(new QValue3DAxisFormatter);
        }
    }
    auto *array = new QSurfaceDataArray;
    for (const QList<QVector3D> &row : Grid(points, log, floor)) {
        auto *items = new QSurfaceDataRow;
        for (const QVector3D &v : row)
            *items << QSurfaceDataItem(v);
        *array << items;
    }
    Series4->dataProxy()->resetArray(array);
}

QImage TIntensitySurface::Render(const QSize &size)
{
    return Graph ? Graph->renderToImage(4, size) : QImage();
}
