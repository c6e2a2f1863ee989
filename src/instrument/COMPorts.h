#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

class TCommSet;
class TXLStatusBar;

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

    // The status line that initialising the steppers is told on (the
    // program's, by its services); none: nothing is told.
    void SetStatusLine(TXLStatusBar *line);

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

private:
    void ShowStatus(const QString &text);

    QPointer<TXLStatusBar> FStatusLine;
};

extern TCOMPorts *COMPorts;
