#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

class TCommSet;

// Which serial port belongs to which device: opens both links at start-up,
// closes them at shut-down, and shows the communication window when a link
// cannot be opened. The port names are the PortName members of Machine and
// SteppingMotors; the table COMPorts keeps them.
class TCOMPorts : public QObject
{
    Q_OBJECT
public:
    explicit TCOMPorts(QObject *parent = nullptr);
    ~TCOMPorts() override;

    void ReadPorts();
    void WritePorts();
    bool OpenCentrifuge();
    bool InitializeSteppers();
    bool OpenAll();
    void CloseAll();
    void CloseCentrifugePort();
    void CloseStepperPort();
    void ChangeCentrifugePort(const QString &name);
    void ChangeStepperPort(const QString &name);
    QString GetCentrifugePortName() const;
    QString GetStepperPortName() const;
    bool ShowCommSettings();

    // The communication window while it is shown.
    QPointer<TCommSet> CommSet;
};

extern TCOMPorts *COMPorts;
