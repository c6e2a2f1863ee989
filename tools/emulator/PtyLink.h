#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// The emulator's end of a pseudo-terminal. The slave end is opened once and
// kept open in raw mode, so the program can open, close and reopen it.
class TPtyLink : public QObject
{
    Q_OBJECT
public:
    explicit TPtyLink(QObject *parent = nullptr);
    ~TPtyLink() override;

    bool Create();
    QString SlavePath() const { return FSlavePath; }
    QString ErrorText() const { return FError; }
    void Write(const QByteArray &bytes);

Q_SIGNALS:
    void Received(const QByteArray &bytes);

private:
    void ReadMaster();

    int FMaster = -1;
    int FSlave = -1;
    QString FSlavePath;
    QString FError;
    QSocketNotifier *FNotifier = nullptr;
};
