#include "core/WindowFit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMargins>
#include <QScreen>
#include <QTableView>
#include <QTreeView>
#include <algorithm>

namespace {
// The frame's icon, its three buttons and the margins around the title, at
// the sizes window managers draw them; the title's font is taken as the
// application's in bold, which no frame font we know of exceeds.
constexpr int FrameAllowance = 150;

// A frame before the window manager has drawn one: a title bar, borders and
// a bottom handle at least as large as the common window managers draw them.
constexpr QMargins UnframedAllowance(6, 32, 6, 10);

QMargins FrameMargins(const QWidget *window)
{
    const QRect frame = window->frameGeometry(), inner = window->geometry();
    if (!window->windowHandle() || frame == inner)
        return UnframedAllowance;
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom());
}

void FitHeader(QHeaderView *header)
{
    // A stretched last column would be cut to the space that is left.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
}
} // namespace

int TWindowFit::TitleWidth(const QString &title)
{
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title) + FrameAllowance;
}

void TWindowFit::FitTitle(QWidget *window)
{
    const int width = TitleWidth(window->windowTitle());
    if (window->minimumWidth() < width)
        window->setMinimumWidth(width);
}

void TWindowFit::KeepOnScreen(QWidget *window)
{
    QScreen *screen = window->screen();
    if (!screen || !window->isVisible() || window->isFullScreen())
        return;
    const QRect room = screen->availableGeometry();
    if (room.contains(window->frameGeometry()))
        return;
    // A maximised window past the area has grown with its contents, and the
    // window manager keeps that size while it stays maximised: it is put
    // inside the area and maximised again.
    const bool maximised = window->isMaximized();
    if (maximised)
        window->showNormal();
    const QSize frame = window->frameGeometry().size() - window->size();
    window->resize(window->size().boundedTo(room.size() - frame));
    window->move(room.topLeft());
    if (maximised)
        window->showMaximized();
}

void TWindowFit::PlaceInside(QWidget *window, const QRect &room, TPlacement placement)
{
    // A window never sized takes its laid-out size only when shown.
    if (!window->isVisible() && !window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    const bool framed = window->windowHandle() && window->frameGeometry() != window->geometry();
    const QMargins frame = FrameMargins(window);
    window->resize(window->size().boundedTo(room.size().shrunkBy(frame)));
    QRect outer(window->pos(), window->size().grownBy(frame));
    if (placement == Centre || !room.contains(outer)) {
        outer.moveCenter(room.center());
        outer.moveTopLeft(QPoint(std::max(outer.left(), room.left()), std::max(outer.top(), room.top())));
    }
    // A window's position is its frame's corner, except for a native window
    // not framed yet, whose position is its client area's.
    QPoint at = outer.topLeft();
    if (window->testAttribute(Qt::WA_WState_Created) && !framed)
        at += QPoint(frame.left(), frame.top());
    window->move(at);
}

void TWindowFit::FitColumns(QAbstractItemView *grid)
{
    if (auto *table = qobject_cast<QTableView *>(grid))
        FitHeader(table->horizontalHeader());
    else if (auto *tree = qobject_cast<QTreeView *>(grid))
        FitHeader(tree->header());
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid->setTextElideMode(Qt::ElideNone);
}
