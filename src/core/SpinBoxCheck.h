#pragma once
#include <QObject>

class QAbstractSpinBox;

// Says what a spin box refuses: a key it drops (a letter, or a digit that
// would pass its range) and a value it puts back on leaving are told under
// it, and its tool tip gives its range. The spin box keeps its own rules.
class TSpinBoxCheck : public QObject
{
    Q_OBJECT
public:
    // Owned by the box.
    static void Watch(QAbstractSpinBox *box);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TSpinBoxCheck(QAbstractSpinBox *box);
    QString RangeText() const;
    QString ValueText() const;
    QAbstractSpinBox *FBox;
};
