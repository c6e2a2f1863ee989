#pragma once
#include <QList>
#include <QPointer>

class QWidget;

// A stay-on-top window of the program (the experiment report, the machine
// flags) covers every window that is not, modal boxes and dialogs included.
// For as long as one of these lives, the top-most state of every shown window
// of the program but one is suspended (they stack as ordinary windows), and
// comes back when the last suspension that covers a window ends.
class TTopMostSuspension
{
public:
    explicit TTopMostSuspension(const QWidget *except = nullptr);
    ~TTopMostSuspension();
    TTopMostSuspension(const TTopMostSuspension &) = delete;
    TTopMostSuspension &operator=(const TTopMostSuspension &) = delete;

    // Whether the window's top-most state is suspended now.
    static bool Suspended(const QWidget *window);

private:
    QList<QPointer<QWidget>> FSuspended;
};

namespace WindowStacking {
// Brings the window in front of every other window of the program, the
// stay-on-top ones included (a stay-on-top window brought to front keeps its
// own): their top-most state is suspended until the focus has left the window
// and the boxes and dialogs over it (or it is hidden).
void BringToFront(QWidget *window);
}
