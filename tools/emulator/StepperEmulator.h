#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <vector>

// Plays the stepping-motor controller: a chain of units, each with a position
// in counts, limits and a speed. Moves and homing take their time and are
// answered when they end; position requests at once. Faults can be switched
// on to test the link.
class TStepperEmulator : public QObject
{
    Q_OBJECT
public:
    struct Faults {
        bool Split = false;   // every reply in two writes (4 + 2 bytes), SplitMs apart
        bool Stray = false;   // one stray byte, then StrayGapMs of silence, before every reply
        bool Silent = false;  // no replies at all
        bool Error = false;   // the next move is refused with error 255
    };
    struct Unit {
        int Number = 0;
        int32_t Position = 0;
        int32_t Target = 0;
        int32_t Minimum = -2000000;
        int32_t Maximum = 2000000;
        int Mode = 3;
        std::unique_ptr<QTimer> Move;
        uint8_t MoveCommand = 0;
    };

    explicit TStepperEmulator(int units = 2, QObject *parent = nullptr);

    void Receive(const QByteArray &bytes);
    static QByteArray Frame(int unit, int command, int32_t data);

    Faults Fault;
    double CountsPerSecond = 50000;
    int SplitMs = 5;
    int StrayGapMs = 60;
    std::vector<Unit> Units;
    QList<QByteArray> ReceivedFrames;

Q_SIGNALS:
    void Output(const QByteArray &bytes);

private:
    void HandleFrame(const QByteArray &frame);
    void Command(Unit &unit, int command, int32_t data);
    void StartMove(Unit &unit, int32_t target, uint8_t command);
    void Reply(int unit, int command, int32_t data);
    void Flush();

    QByteArray FIn;
    QList<QByteArray> FQueue;
    bool FSending = false;
};
