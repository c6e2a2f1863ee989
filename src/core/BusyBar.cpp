/*
 * Animates a progress bar while its range is 0..0. Painting a busy bar starts the timer; a tick
 * that finds the bar hidden or no longer busy stops it. StepAll reaches the same Step from outside
 * through the shared list that each bar joins when built and leaves when destroyed.
 */
#include "core/BusyBar.h"

#include "core/Clock.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>

QList<TBusyBar *> TBusyBar::Bars;

TBusyBar::TBusyBar(QWidget *parent) : QProgressBar(parent)
{
    FTimer.setInterval(StepMs);
    connect(&FTimer, &QTimer::timeout, this, &TBusyBar::TimerStep);
    Bars.append(this);
}

TBusyBar::~TBusyBar()
{
    Bars.removeOne(this);
}

void TBusyBar::StepAll()
{
    for (TBusyBar *bar : std::as_const(Bars)) {
        if (bar->isVisible() && bar->Busy()) {
            bar->Step();
            // repaint draws at once; update would wait for the event loop to deliver the paint.
            bar->repaint();
        }
    }
}

void TBusyBar::Step()
{
    // Taken from the clock, not from counted calls, so extra StepAll calls do not speed the block
    // up: tick 2000 leaves 400, and 400 * 1000 / 1600 = 250.
    FPhase = int(TClock::Current().TickCount() % uint32_t(PeriodMs)) * PhaseSteps / PeriodMs;
}

void TBusyBar::TimerStep()
{
    if (!isVisible() || !Busy()) {
        FTimer.stop();
        return;
    }
    Step();
    update();
}

void TBusyBar::paintEvent(QPaintEvent *event)
{
    if (!Busy()) {
        FTimer.stop();
        QProgressBar::paintEvent(event);
        return;
    }
    if (!FTimer.isActive())
        FTimer.start();
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    option.minimum = 0;
    option.maximum = 1;
    option.progress = 0;
    option.textVisible = false;
    QPainter painter(this);
    style()->drawControl(QStyle::CE_ProgressBarGroove, &option, &painter, this);
    const QRect area = style()->subElementRect(QStyle::SE_ProgressBarContents, &option, this);
    // A block a quarter of the bar wide, entering at the left and leaving at the right.
    const int block = std::max(4, area.width() / 4);
    const int left = area.left() - block + (area.width() + block) * FPhase / PhaseSteps;
    painter.setClipRect(area);
    painter.fillRect(QRect(left, area.top(), block, area.height()), palette().highlight());
}
