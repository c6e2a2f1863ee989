#include "core/WindowFit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>
#include <QTreeView>

namespace {
// The frame's icon, its three buttons and the margins around the title, at
// the sizes window managers draw them; the title's font is taken as the
// application's in bold, which no frame font we know of exceeds.
constexpr int FrameAllowance = 150;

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
    if (!screen || !window->isVisible() || window->isMaximized() || window->isFullScreen())
        return;
    const QRect room = screen->availableGeometry();
    if (room.contains(window->frameGeometry()))
        return;
    const QSize frame = window->frameGeometry().size() - window->size();
    window->resize(window->size().boundedTo(room.size() - frame));
    window->move(room.topLeft());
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
