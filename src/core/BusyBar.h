#pragma once
#include <QList>
#include <QProgressBar>
#include <QTimer>

// A progress bar that, with the range 0..0 (no known end), shows work going
// on as a block running along it. The block moves by the bar's own timer and,
// during the program's waits, when timers are held, at each round of the wait.
class TBusyBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit TBusyBar(QWidget *parent = nullptr);
    ~TBusyBar() override;

    bool Busy() const { return minimum() == 0 && maximum() == 0; }
    // Where the block is: 0 to PhaseSteps along one run of the bar.
    int Phase() const { return FPhase; }
    // Moves every shown busy bar to the clock's time and paints it now.
    static void StepAll();

    static constexpr int PeriodMs = 1600;
    static constexpr int StepMs = 40;
    static constexpr int PhaseSteps = 1000;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void Step();
    void TimerStep();

    QTimer FTimer;
    int FPhase = 0;
    static QList<TBusyBar *> Bars;
};
