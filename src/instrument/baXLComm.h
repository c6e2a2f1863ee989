#pragma once
#include "instrument/DriveFramer.h"
#include "instrument/Fxldata.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <cstdint>
#include <functional>

// The drive port and the drive protocol: builds and writes the command frames
// and decodes every received frame into Desired (settings echo) and Actual
// (status). The port is read on the GUI thread through readyRead; frames are
// decoded in arrival order.
class baXLComm : public QObject
{
    Q_OBJECT
public:
    explicit baXLComm(QObject *parent = nullptr);
    ~baXLComm() override;

    bool Open();
    bool Close();
    int WriteRaw(const char *bytes, int count);
    void CreateReader();
    void ResumeReader();
    void StopReader();

    bool SendCommand(const QString &command);
    // The frame SendCommand writes for a command; empty when nothing is sent.
    QByteArray BuildFrame(const QString &command);
    void DecodeMessage(const QByteArray &frame);

    // Told every frame as SendCommand writes it, in testing mode too (tests
    // watch the drive link through it).
    static inline std::function<void(const QByteArray &)> WriteObserver;

    static QByteArray AppendChecksum(const QByteArray &frameWithoutChecksum);
    static QString CalibrationFile();

    QString PortName;
    bool IsOpen = false;
    XLData *Desired;
    XLData *Actual;
    bool LogStatus = false;
    bool Shutdown = false;
    int LastWriteCount = 0;
    // The silence clock: how long the drive has given no status reply,
    // counted from the last one (or from the start of polling), without the
    // program's own waits, during which no request goes out and replies wait
    // their turn. It runs once started, by the first reply or by the polling.
    void StartSilenceClock();
    bool SilenceClockRunning() const { return FSilenceClockRunning; }
    uint32_t SilentMs() const;

    static constexpr int FrameBufferSize = 256;
    static constexpr int MaxCalibrationLine = 249;

protected:
    bool EncodeControl(const QString &command, QByteArray &body) const;
    bool EncodeRequest(const QString &command, QByteArray &body) const;
    bool EncodeSettings(QByteArray &body) const;
    bool SendCalibration(QByteArray &body);
    bool CheckMessage(const QByteArray &frame);
    void ReportError(const QByteArray &frame, const QByteArray &body);
    void ReportDiagnostic(int number);
    void DecodeStatus(const QByteArray &body);
    void DecodeSettings(const QByteArray &body);
    void DecodeRequest(const QByteArray &body);

private:
    // Testing mode (the machine options; none yet counts as testing): no port
    // is opened and writes report their count.
    void ReadyRead();
    void DeliverFrames();

    QSerialPort FPort;
    TDriveFramer FFramer;
    QList<QByteArray> FPending;
    bool FDelivering = false;
    bool FCalibrationReported = false;
    bool FSilenceClockRunning = false;
    uint32_t FSilenceFromTick = 0;
    uint64_t FSilenceFromWaited = 0;
};
