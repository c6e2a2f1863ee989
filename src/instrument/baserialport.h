#pragma once
#include "instrument/StepperFramer.h"

#include <QList>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QByteArray>
#include <QTimer>
#include <functional>
#include <cstdint>

class Stepper;
class QWidget;
class TRegFrm;

// The stepper controller's port: 9600 baud, 8N1, purged at open, with the
// configurable pre-write and post-write delays. Replies are read on the GUI
// thread through readyRead, cut into 6-byte frames and handed to the
// controller's decoder in arrival order.
class baSerialPort : public QObject
{
    Q_OBJECT
public:
    // The write delays are read from the settings store handed (the
    // program's, by its services), or from the file, and kept there.
    explicit baSerialPort(QObject *parent = nullptr, TRegFrm *settings = nullptr);
    ~baSerialPort() override;

    virtual bool Open();
    bool Close();
    virtual int Write(const uint8_t *bytes, int count);
    // "Thread balance": edits the four delays; on OK they apply to the next
    // write and are stored in the settings. True when OK was pressed.
    bool EditTiming(QWidget *parent = nullptr);

    // Told every frame as Write gets it, in testing mode too (tests watch the
    // stepper link through it).
    static inline std::function<void(const QByteArray &)> WriteObserver;

    QString PortName;
    bool IsOpen = false;
    // Whether a real line is open (never in testing mode, where IsOpen only
    // says that the port counts as open).
    bool LineOpen() const { return FPort.isOpen(); }
    // The last frame written and the millisecond clock when it was, in
    // testing mode too (the stepper monitor shows them).
    QByteArray LastFrame;
    uint32_t LastWriteTick = 0;

    // Longest pre- or post-write wait, in ms.
    static constexpr uint32_t MaxWriteDelay = 10;
    uint32_t PreWriteTime = 0;
    bool PreWriteSleep = false;
    uint32_t PostWriteTime = 0;
    bool PostWriteSleep = false;

    // The axes on this controller, owned.
    QList<Stepper *> Units;

protected:
    // Testing mode (the machine options; none yet counts as testing): no port
    // is opened and writes report their count.
    void DeliverReply(const TStepperReply &reply);

private:
    TRegFrm *FSettings = nullptr;
    void ReadyRead();
    void GapTimeout();
    void StopReader();
    void Wait(uint32_t ms, bool sleep);

    QSerialPort FPort;
    TStepperFramer FFramer;
    // A partial reply is dropped once the line has been seen idle for the
    // gap: the timer first reads what has come meanwhile, so a main thread
    // that was busy or asleep does not count as silence on the line.
    QTimer FGapTimer;
    qint64 FBytesRead = 0;
    QList<TStepperReply> FPending;
    bool FDelivering = false;
};
