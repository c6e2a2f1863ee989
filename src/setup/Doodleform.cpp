/*
 * Lets the user draw a small picture by hand in an enlarged view, with a palette of colours and
 * tools. The view turns mouse events into signals in view pixels; the form converts them to
 * picture pixels, paints into FPicture and asks the view to repaint, which reads FPicture through
 * a pointer. Freehand strokes go straight into FPicture, while a shape is redrawn from the saved
 * copy FCopy on each move until the button is released. UpdateActual then carries the result to
 * FActual and the small preview, so these follow at the end of a stroke and not during it.
 */
#include "setup/Doodleform.h"
#include "core/Prompt.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <vector>

// --- The colour grid ---

TColorGrid::TColorGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ColorGrid1"));
    // The size of 144 x 36 gives cells of 18 x 18 pixels; painting and hit test both derive the
    // cell size from the widget's size by dividing by 8 and 2.
    setFixedSize(sizeHint());
}

const QList<QColor> &TColorGrid::Colors()
{
    // Painting and clicking both index this list as row * 8 + column, so it must keep sixteen
    // entries in display order.
    static const QList<QColor> colours = {
        QColor(0, 0, 0),     QColor(128, 0, 0),   QColor(0, 128, 0),   QColor(128, 128, 0),
        QColor(0, 0, 128),   QColor(128, 0, 128), QColor(0, 128, 128), QColor(192, 192, 192),
        QColor(128, 128, 128), QColor(255, 0, 0), QColor(0, 255, 0),   QColor(255, 255, 0),
        QColor(0, 0, 255),   QColor(255, 0, 255), QColor(0, 255, 255), QColor(255, 255, 255)};
    return colours;
}

void TColorGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int w = width() / 8;
    const int h = height() / 2;
    for (int i = 0; i < 16; ++i) {
        // Index 10 lies in row 1, column 2, so its cell starts at (36, 18). drawRect covers one
        // pixel more than the size it is given, hence w - 1 and h - 1.
        const QRect cell((i % 8) * w, (i / 8) * h, w - 1, h - 1);
        p.fillRect(cell, Colors()[i]);
        p.setPen(Qt::darkGray);
        p.drawRect(cell);
        // F sits in the centre and B in the lower right corner, so both remain readable when one
        // colour serves as both.
        if (Colors()[i] == ForegroundColor)
            p.drawText(cell, Qt::AlignCenter, QStringLiteral("F"));
        if (Colors()[i] == BackgroundColor)
            p.drawText(cell, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("B"));
    }
}

void TColorGrid::mousePressEvent(QMouseEvent *event)
{
    // A click at (40, 20) gives row 20 / 18 = 1 and column 40 / 18 = 2, thus index 10, the colour
    // (0, 255, 0).
    const int i = (event->position().toPoint().y() / (height() / 2)) * 8 + event->position().toPoint().x() / (width() / 8);
    if (i < 0 || i >= 16)
        return;
    // Any button other than the left one sets the background, the middle one included.
    if (event->button() == Qt::LeftButton)
        ForegroundColor = Colors()[i];
    else
        BackgroundColor = Colors()[i];
    update();
    // The signal carries no colour: the form reads both back from the grid, so they must be set
    // before it goes out.
    Q_EMIT Change();
}

// --- The editing view ---

TDoodleView::TDoodleView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("EditView"));
    setFixedSize(TDoodleForm::ViewSize, TDoodleForm::ViewSize);
    // Without tracking, move events arrive only while a button is held down.
    setMouseTracking(false);
}

void TDoodleView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // The image is stretched over the whole widget, so a 32 x 32 picture shows each pixel as a 4 x
    // 4 block. The view only borrows the image, which belongs to the form.
    if (Picture && !Picture->isNull())
        p.drawImage(rect(), *Picture);
    p.setPen(Qt::darkGray);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TDoodleView::mousePressEvent(QMouseEvent *event)
{
    Q_EMIT MouseDown(event->button(), event->position().toPoint());
}

void TDoodleView::mouseMoveEvent(QMouseEvent *event)
{
    // A move is not caused by one button, so the set of held buttons is passed on and the form
    // looks for the left one in it.
    Q_EMIT MouseMove(event->buttons(), event->position().toPoint());
}

void TDoodleView::mouseReleaseEvent(QMouseEvent *event)
{
    Q_EMIT MouseUp(event->button(), event->position().toPoint());
}

// --- The editor ---

TDoodleForm::TDoodleForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DoodleForm"));
    setWindowTitle(QStringLiteral("Draw details"));
    // RGB32 pixels are opaque, so they compare directly with the rgb() values of the palette
    // colours in FloodFill.
    FPicture = QImage(ActualSize, ActualSize, QImage::Format_RGB32);
    FPicture.fill(Qt::white);

    auto *menu = new QMenuBar(this);
    auto *file = menu->addMenu(QStringLiteral("&File"));
    QAction *open = file->addAction(QStringLiteral("&Open..."));
    open->setObjectName(QStringLiteral("Open1"));
    open->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    open->setStatusTip(QStringLiteral("Opens an existing file"));
    QAction *saveAs = file->addAction(QStringLiteral("Save &As..."));
    saveAs->setObjectName(QStringLiteral("SaveAs1"));
    saveAs->setStatusTip(QStringLiteral("Saves the active file with a new name"));
    QAction *exit = file->addAction(QStringLiteral("E&xit"));
    exit->setObjectName(QStringLiteral("Exit1"));
    exit->setStatusTip(QStringLiteral("Quits the application"));

    EditView = new TDoodleView(this);
    // The view holds the address of the member. Later changes assign to FPicture itself, so the
    // pointer stays valid and a repaint is enough to show them.
    EditView->Picture = &FPicture;
    ActualView = new QLabel(this);
    ActualView->setObjectName(QStringLiteral("ActualView"));
    ActualView->setFixedSize(ActualSize, ActualSize);

    // The palette: colours and tools.
    auto *palette = new QTabWidget(this);
    palette->setObjectName(QStringLiteral("Palette"));
    auto *colourPage = new QWidget(palette);
    ColorGrid1 = new TColorGrid(colourPage);
    FgSwatch = new QLabel(colourPage);
    FgSwatch->setObjectName(QStringLiteral("FgSwatch"));
    FgSwatch->setFixedSize(24, 24);
    BgSwatch = new QLabel(colourPage);
    BgSwatch->setObjectName(QStringLiteral("BgSwatch"));
    BgSwatch->setFixedSize(24, 24);
    auto *colourLayout = new QGridLayout(colourPage);
    colourLayout->addWidget(ColorGrid1, 0, 0, 2, 1);
    colourLayout->addWidget(FgSwatch, 0, 1);
    colourLayout->addWidget(BgSwatch, 1, 1);
    palette->addTab(colourPage, QStringLiteral("Color"));
    auto *toolPage = new QWidget(palette);
    auto *toolLayout = new QGridLayout(toolPage);
    auto *tools = new QButtonGroup(this);
    const char *names[] = {"Pencil", "Fill", "Erase", "Circle", "Square", "Solid circle", "Solid square"};
    // The index becomes the button's id and is later cast to TTool, so the names must follow the
    // order of the enum. Four buttons go in the first row and three in the second.
    for (int i = 0; i < 7; ++i) {
        auto *button = new QToolButton(toolPage);
        button->setText(QString::fromLatin1(names[i]));
        button->setObjectName(QString::fromLatin1(names[i]).remove(QLatin1Char(' ')) + QStringLiteral("Btn"));
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        tools->addButton(button, i);
        toolLayout->addWidget(button, i / 4, i % 4);
        ToolButtons << button;
    }
    ToolButtons[Pencil]->setChecked(true);
    palette->addTab(toolPage, QStringLiteral("Tool"));
    auto *paletteBox = new QVBoxLayout;
    paletteBox->addWidget(new QLabel(QStringLiteral("Drawing palette")));
    paletteBox->addWidget(palette);

    auto *rotorEdge = new QLabel(QStringLiteral("Rotor edge"), this);
    auto *centre = new QLabel(QStringLiteral("Center of rotor"), this);
    auto *fillHoles = new QLabel(QStringLiteral("Fill holes"), this);
    auto *viewColumn = new QVBoxLayout;
    viewColumn->addWidget(rotorEdge, 0, Qt::AlignRight);
    viewColumn->addWidget(EditView);
    viewColumn->addWidget(centre, 0, Qt::AlignLeft);
    viewColumn->addWidget(fillHoles, 0, Qt::AlignLeft);
    auto *actualColumn = new QVBoxLayout;
    actualColumn->addWidget(new QLabel(QStringLiteral("Actual size")));
    actualColumn->addWidget(ActualView);
    actualColumn->addStretch();
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    actualColumn->addWidget(ok);

    auto *top = new QHBoxLayout;
    top->addLayout(viewColumn);
    top->addLayout(actualColumn);
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addLayout(top);
    layout->addLayout(paletteBox);

    connect(open, &QAction::triggered, this, &TDoodleForm::Open1Click);
    connect(saveAs, &QAction::triggered, this, &TDoodleForm::SaveAs1Click);
    // Exit ends the dialog with the same accepted result as OK.
    connect(exit, &QAction::triggered, this, &QDialog::accept);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // idClicked is sent for clicks by the user only, so the setChecked call in SetTool does not
    // lead back here.
    connect(tools, &QButtonGroup::idClicked, this, [this](int id) { SetTool(static_cast<TTool>(id)); });
    connect(ColorGrid1, &TColorGrid::Change, this, &TDoodleForm::ShowSwatches);
    connect(EditView, &TDoodleView::MouseDown, this, &TDoodleForm::MouseDown);
    connect(EditView, &TDoodleView::MouseMove, this, &TDoodleForm::MouseMove);
    connect(EditView, &TDoodleView::MouseUp, this, &TDoodleForm::MouseUp);
    // Both calls need the grid, the swatches and the tool buttons, so they come after all of these
    // exist.
    ShowSwatches();
    SetTool(Pencil);
}

void TDoodleForm::SetPicture(const QImage &picture)
{
    // The format is made uniform but the size is kept. FActual and the preview are not touched
    // here; showEvent and Open1Click bring them up to date.
    FPicture = picture.convertToFormat(QImage::Format_RGB32);
    EditView->update();
}

void TDoodleForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Fills FActual from the picture set before showing, so ActualPicture() is valid even if the
    // user draws nothing.
    UpdateActual();
    setFocus();
}

void TDoodleForm::ShowSwatches()
{
    const auto show = [](QLabel *swatch, const QColor &colour) {
        swatch->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2;")
                                  .arg(colour.name(), colour == QColor(Qt::black) ? QStringLiteral("white")
                                                                                 : QStringLiteral("black")));
    };
    show(FgSwatch, ColorGrid1->ForegroundColor);
    show(BgSwatch, ColorGrid1->BackgroundColor);
}

void TDoodleForm::SetTool(TTool tool)
{
    FTool = tool;
    // Needed when the tool is set from code, as a clicked button is already checked. The group is
    // exclusive, so the former tool's button is released.
    ToolButtons[tool]->setChecked(true);
    switch (tool) {
    case Fill:
        EditView->setCursor(Qt::PointingHandCursor);
        break;
    case Pencil:
        EditView->setCursor(Qt::ArrowCursor);
        break;
    case Erase:
        EditView->setCursor(Qt::OpenHandCursor);
        break;
    default:
        EditView->setCursor(Qt::CrossCursor);
        break;
    }
}

// Whole-number division maps view pixels to picture pixels: 128 / 32 = 4, so the view point (127,
// 9) becomes (31, 2). A drag that leaves the view can give points outside the picture; QPainter
// clips what it draws there, and FloodFill checks its start.
QPoint TDoodleForm::ToPicture(QPoint at) const
{
    if (!Scaled || FPicture.isNull())
        return at;
    const int fx = std::max(1, EditView->width() / ActualSize);
    const int fy = std::max(1, EditView->height() / ActualSize);
    return QPoint(at.x() / fx, at.y() / fy);
}

void TDoodleForm::UpdateActual()
{
    // The two images share their pixels until one of them is changed, so this is cheap. FActual
    // keeps the size of FPicture; only the label's pixmap is scaled.
    FActual = FPicture;
    ActualView->setPixmap(QPixmap::fromImage(FActual.scaled(ActualSize, ActualSize)));
    EditView->update();
}

// Uses its own stack instead of recursion, so a large area cannot exhaust the call stack. Each
// point taken off is widened to the full run of its row, the run is recoloured, and matching
// neighbours above and below are pushed.
void TDoodleForm::FloodFill(QImage &image, QPoint start, QRgb colour)
{
    if (!image.rect().contains(start))
        return;
    const QRgb target = image.pixel(start);
    // Without this return a recoloured pixel would still match the target, and the loop would not
    // end.
    if (target == colour)
        return;
    std::vector<QPoint> stack{start};
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        // A point can be pushed several times. If 10 points of one run wait here, the first
        // recolours the run and the other 9 are dropped by this test.
        if (!image.rect().contains(p) || image.pixel(p) != target)
            continue;
        // The run of the row, then the rows above and below it.
        int left = p.x();
        while (left > 0 && image.pixel(left - 1, p.y()) == target)
            --left;
        int right = p.x();
        while (right < image.width() - 1 && image.pixel(right + 1, p.y()) == target)
            ++right;
        for (int x = left; x <= right; ++x) {
            image.setPixel(x, p.y(), colour);
            if (p.y() > 0 && image.pixel(x, p.y() - 1) == target)
                stack.emplace_back(x, p.y() - 1);
            if (p.y() < image.height() - 1 && image.pixel(x, p.y() + 1) == target)
                stack.emplace_back(x, p.y() + 1);
        }
    }
}

void TDoodleForm::MouseDown(Qt::MouseButton button, QPoint at)
{
    const QPoint p = ToPicture(at);
    // Handled before the check for the left button, because the right button fills too, with the
    // background colour. The preview is updated at once, since MouseUp ignores the release of
    // other buttons.
    if (FTool == Fill) {
        FloodFill(FPicture, p,
                  (button == Qt::LeftButton ? ColorGrid1->ForegroundColor : ColorGrid1->BackgroundColor).rgb());
        UpdateActual();
        return;
    }
    if (button != Qt::LeftButton)
        return;
    if (FTool == Erase) {
        QPainter painter(&FPicture);
        // With PenWidth 1 the eraser is 2 x 2: a press at (5, 5) clears pixels 4 to 5 in both
        // directions.
        painter.fillRect(QRect(QPoint(p.x() - 1, p.y() - 1), QSize(std::max(2, PenWidth), std::max(2, PenWidth))),
                         ColorGrid1->BackgroundColor);
        FPen = p;
    } else if (FTool == Pencil) {
        QPainter painter(&FPicture);
        painter.setPen(QPen(ColorGrid1->ForegroundColor, PenWidth, Qt::SolidLine, Qt::SquareCap));
        // Marks the spot even if no move follows; FPen is then the start of the first line drawn
        // by MouseMove.
        painter.drawPoint(p);
        FPen = p;
    } else {
        FStart = p;
        // Taken before anything is drawn. A copy that is not null also tells MouseMove and MouseUp
        // that a shape is in progress.
        FCopy = FPicture;
    }
    EditView->update();
}

void TDoodleForm::MouseMove(Qt::MouseButtons buttons, QPoint at)
{
    if (!(buttons & Qt::LeftButton) || FTool == Fill)
        return;
    const QPoint p = ToPicture(at);
    if (FTool == Pencil || FTool == Erase) {
        QPainter painter(&FPicture);
        const QColor colour = FTool == Pencil ? ColorGrid1->ForegroundColor : ColorGrid1->BackgroundColor;
        painter.setPen(QPen(colour, FTool == Erase ? std::max(2, PenWidth) : PenWidth, Qt::SolidLine, Qt::SquareCap));
        // Joining the last point to this one leaves no gaps when the mouse moves fast and events
        // lie far apart.
        painter.drawLine(FPen, p);
        FPen = p;
    } else if (!FCopy.isNull()) {
        DrawShape(p);
    }
    EditView->update();
}

void TDoodleForm::MouseUp(Qt::MouseButton button, QPoint at)
{
    if (button != Qt::LeftButton)
        return;
    if (FTool != Pencil && FTool != Erase && FTool != Fill && !FCopy.isNull()) {
        // The release may lie beyond the last move, so the shape is drawn once more to its final
        // corner. Clearing FCopy then ends the drag.
        DrawShape(ToPicture(at));
        FCopy = QImage();
    }
    UpdateActual();
}

void TDoodleForm::DrawShape(QPoint to)
{
    // Going back to the saved picture removes the shape of the previous move; otherwise every step
    // of the drag would stay visible.
    FPicture = FCopy;
    QPainter painter(&FPicture);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor colour = ColorGrid1->ForegroundColor;
    // The same rectangle whichever corner the drag started from.
    const QPoint topLeft(std::min(FStart.x(), to.x()), std::min(FStart.y(), to.y()));
    const QPoint bottomRight(std::max(FStart.x(), to.x()), std::max(FStart.y(), to.y()));
    // Right and bottom edges excluded; a painted rectangle covers one pixel more than its size.
    const QRect box(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()));
    // Width 0 gives an outline one pixel wide. A drag from (4, 4) to (10, 8) makes a box of 6 x 4,
    // reduced to 5 x 3 below; the outline then covers columns 4 to 9 and rows 4 to 7.
    painter.setPen(QPen(colour, 0));
    switch (FTool) {
    case Circle:
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(box.adjusted(0, 0, -1, -1));
        break;
    case SolidCircle:
        painter.setBrush(colour);
        painter.drawEllipse(box.adjusted(0, 0, -1, -1));
        break;
    case Square:
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        break;
    case SolidSquare:
        painter.setBrush(colour);
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        break;
    default:
        break;
    }
}

void TDoodleForm::Open1Click()
{
    const QString name = TPrompt::Current().OpenFileName(this, QStringLiteral("Open"), OpenFileName,
                                                         QStringLiteral("Pictures (*.bmp *.BMP *.png)"));
    if (name.isEmpty())
        return;
    // Loaded into a local image first, so a file that cannot be read leaves the current drawing as
    // it was.
    const QImage loaded(name);
    if (loaded.isNull()) {
        TPrompt::Error(QStringLiteral("The picture could not be read: ") + QFileInfo(name).fileName(), windowTitle());
        return;
    }
    SetPicture(loaded);
    UpdateActual();
}

void TDoodleForm::SaveAs1Click()
{
    // Always 32 x 32: a larger picture is scaled down, not cut.
    FActual = FPicture.size() == QSize(ActualSize, ActualSize) ? FPicture : FPicture.scaled(ActualSize, ActualSize);
    // FActual has been renewed by now, even if the user cancels; FPicture keeps its own size.
    const QString name = TPrompt::Current().SaveFileName(this, QStringLiteral("Save As"), OpenFileName,
                                                         QStringLiteral("Bitmaps (*.bmp)"));
    if (name.isEmpty())
        return;
    // The format is named explicitly, so a bitmap is written whatever suffix the name has.
    if (!FActual.save(name, "BMP"))
        TPrompt::Error(QStringLiteral("The picture could not be saved: ") + QFileInfo(name).fileName(), windowTitle());
}
