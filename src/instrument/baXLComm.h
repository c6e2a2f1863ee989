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
    // The clock's tick count when the last status reply was decoded; set
    // once the first has come.
    uint32_t LastStatusTick = 0;
    bool StatusEverReceived = false;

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
};
