#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// One message for the user's mail program: it opens its own composer with
// these fields filled in, so that the user reviews the message and sends it.
struct TMailMessage
{
    QString Recipient;
    QString Subject;
    QString Body;
    QStringList Attachments; // full file names, in order
};

// The way out to a mail program. Send checks the message first: an address
// without "@", or one starting with "-" (a mail tool would read it as an
// option), is refused; attachments that do not exist are left out and named
// in skipped, so that the caller can log them. The message is then handed to
// Deliver.
class TMailer
{
public:
    virtual ~TMailer() = default;

    // False, with the reason, when the message is refused or cannot be handed over.
    bool Send(const TMailMessage &message, QString *error = nullptr, QStringList *skipped = nullptr);
    static bool ValidAddress(const QString &address);

    // The mailer in use (xdg-email unless a test installed another).
    static TMailer &Current();
    // nullptr restores the default; the caller keeps ownership.
    static void Install(TMailer *mailer);

protected:
    virtual bool Deliver(const TMailMessage &message, QString *error) = 0;
};

// Hands the message to xdg-email, started directly with an argument list
// (never through a shell): the desktop's mail program opens its composer.
class TXdgEmailMailer : public TMailer
{
public:
    QString Program = QStringLiteral("xdg-email");
    // How long to wait for the tool to return before leaving it to run on.
    int WaitMs = 10000;

    static QStringList Arguments(const TMailMessage &message);
    // The text of an exit status of xdg-email.
    static QString ExitText(int code);

protected:
    bool Deliver(const TMailMessage &message, QString *error) override;
};

// Keeps every message it is handed; for tests.
class TRecordingMailer : public TMailer
{
public:
    QList<TMailMessage> Sent;
    bool Result = true;
    QString Error;

protected:
    bool Deliver(const TMailMessage &message, QString *error) override;
};

// Installs a recording mailer for the life of a scope.
class TRecordingMailerScope
{
public:
    TRecordingMailerScope() { TMailer::Install(&Mailer); }
    ~TRecordingMailerScope() { TMailer::Install(nullptr); }
    TRecordingMailer Mailer;
};
