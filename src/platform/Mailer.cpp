/*
 * Checks an outgoing message and passes it to whichever mailer is in use. Send works on a cleaned
 * copy and leaves the handing over to the virtual Deliver, which either runs the mail tool as a
 * child process or records the message. Current picks the installed mailer, or a standard one when
 * none is installed.
 */
#include "platform/Mailer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace {

// Not owned: whoever installs a mailer must take it out again before destroying it.
TMailer *Installed = nullptr;

}

bool TMailer::ValidAddress(const QString &address)
{
    // Trimmed before the tests, so that a leading space cannot hide a "-".
    const QString a = address.trimmed();
    return !a.isEmpty() && a.contains(QLatin1Char('@')) && !a.startsWith(QLatin1Char('-'));
}

bool TMailer::Send(const TMailMessage &message, QString *error, QStringList *skipped)
{
    if (!ValidAddress(message.Recipient)) {
        if (error)
            *error = QStringLiteral("\"%1\" is not an e-mail address.").arg(message.Recipient.trimmed());
        return false;
    }
    TMailMessage checked = message;
    checked.Recipient = message.Recipient.trimmed();
    checked.Attachments.clear();
    for (const QString &file : message.Attachments) {
        // A directory is not a file here and is skipped like a missing name.
        if (QFileInfo(file).isFile())
            checked.Attachments.append(QFileInfo(file).absoluteFilePath());
        else if (skipped)
            skipped->append(file);
    }
    // Deliver always gets a valid pointer, even when the caller passed none, so implementations
    // write to *error without a check.
    QString why;
    const bool ok = Deliver(checked, &why);
    if (!ok && error)
        *error = why;
    return ok;
}

TMailer &TMailer::Current()
{
    // Built on the first call and kept until the program ends.
    static TXdgEmailMailer standard;
    return Installed ? *Installed : standard;
}

void TMailer::Install(TMailer *mailer)
{
    Installed = mailer;
}

QStringList TXdgEmailMailer::Arguments(const TMailMessage &message)
{
    QStringList args{QStringLiteral("--utf8")};
    if (!message.Subject.isEmpty())
        args << QStringLiteral("--subject") << message.Subject;
    if (!message.Body.isEmpty())
        args << QStringLiteral("--body") << message.Body;
    for (const QString &file : message.Attachments)
        args << QStringLiteral("--attach") << file;
    // The recipient comes last, after all options. Nothing is checked here; that is done in Send.
    args << message.Recipient;
    return args;
}

QString TXdgEmailMailer::ExitText(int code)
{
    switch (code) {
    case 1: return QStringLiteral("the mail tool refused its arguments");
    case 2: return QStringLiteral("an attachment could not be found");
    case 3: return QStringLiteral("no mail program is set up on this computer");
    case 4: return QStringLiteral("the mail program failed");
    case 5: return QStringLiteral("an attachment may not be read");
    default: return QStringLiteral("the mail tool ended with status %1").arg(code);
    }
}

bool TXdgEmailMailer::Deliver(const TMailMessage &message, QString *error)
{
    // Parented to the application, so that a mail program that stays in the
    // foreground is not killed when the window that sent the message closes.
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProgram(Program);
    process->setArguments(Arguments(message));
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start();
    // Blocks the calling thread for up to five seconds, and the wait below for up to WaitMs more.
    if (!process->waitForStarted(5000)) {
        *error = QStringLiteral("%1 could not be started (%2).").arg(Program, process->errorString());
        delete process;
        return false;
    }
    // A tool still running after WaitMs counts as success. The process object then deletes itself
    // when the tool ends, and its exit status is not looked at.
    if (!process->waitForFinished(WaitMs)) {
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return true;
    }
    // The exit code means something only after a normal exit, so a crash is told apart first.
    const bool ok = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    if (!ok)
        *error = QStringLiteral("The message was not handed to a mail program: %1.")
                     .arg(process->exitStatus() == QProcess::NormalExit ? ExitText(process->exitCode())
                                                                         : QStringLiteral("the mail tool crashed"));
    delete process;
    return ok;
}

bool TRecordingMailer::Deliver(const TMailMessage &message, QString *error)
{
    // Recorded even when Result is false, so a test can see what a failed delivery was given.
    Sent.append(message);
    if (!Result)
        *error = Error;
    return Result;
}
