#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>

// Plays the centrifuge drive: checks every received frame's checksum, stores
// settings and calibration, answers "RX" with a status reply and "RS" with a
// settings echo, and runs a rotor that ramps toward the set speed after "CLA"
// and back to rest after "CX". Faults can be switched on to test the link.
class TDriveEmulator : public QObject
{
    Q_OBJECT
public:
    struct Faults {
        bool BadChecksum = false; // a corrupted copy goes before every reply
        bool ShortFrame = false;  // a too-short frame goes before every reply
        bool Stray = false;       // junk bytes outside frames go before every reply
        bool Split = false;       // every reply in two writes, SplitMs apart
        bool Join = false;        // replies held for JoinMs and written together
        bool Silent = false;      // no replies at all
    };

    explicit TDriveEmulator(QObject *parent = nullptr);

    // Bytes written by the program.
    void Receive(const QByteArray &bytes);
    // Sends a frame with this body (checksum added) unasked.
    void SendUnsolicited(const QByteArray &body);

    static QByteArray Frame(const QByteArray &body);
    static QByteArray EncodeOmega2T(double w2t);

    Faults Fault;
    double RampRpmPerSecond = 20000;
    int SplitMs = 30;
    int JoinMs = 60;

    // What the emulator has seen and holds.
    QList<QByteArray> ReceivedBodies;
    QList<double> ReceivedTimes; // seconds since the emulator started, one per body
    int ChecksumErrors = 0;
    QByteArray Calibration;
    QByteArray LastSettings;
    int SetRpm = 0;
    int SetRunMinutes = 0; // 0: hold
    int SetTemperature = 200;
    QByteArray SetOmega2T = "XXXXX";
    char AccelerationCode = '0';
    char DecelerationCode = '0';
    bool Running = false;
    double Rpm = 0;
    int Temperature = 200;
    double Omega2T = 0;

    QByteArray StatusBody() const;
    QByteArray EchoBody() const;
    char StatusLetter() const;

Q_SIGNALS:
    void Output(const QByteArray &bytes);
    void FrameReceived(const QByteArray &body);

private:
    void HandleFrame(const QByteArray &frame);
    void Reply(const QByteArray &body);
    void Emit(const QByteArray &bytes);
    void Flush();
    void Tick();
    double ElapsedSeconds(std::chrono::steady_clock::time_point since) const;

    QByteArray FFrame;
    bool FOpen = false;
    QTimer FTicker;
    QByteArray FJoined;
    QList<QByteArray> FQueue;
    bool FSending = false;
    std::chrono::steady_clock::time_point FLastTick;
    std::chrono::steady_clock::time_point FRunStart;
    std::chrono::steady_clock::time_point FCreated;
    int FTemperatureTicks = 0;
};
