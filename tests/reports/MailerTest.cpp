// The mail layer: what is refused, what is left out, and that xdg-email gets
// its fields as separate arguments, never through a shell.
#include "platform/Mailer.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Every case gets its own recording mailer, so Sent holds one mail for an accepted address and
// none for a refused one. The error text must be empty exactly when Send succeeds.
TEST(Mailer, AddressesAreCheckedBeforeAnythingIsHandedOver)
{
    // Blanks around an address are tolerated. The last two cases contain an @ and still fail: the
    // address reaches the tool as a bare argument, where a leading dash would read as an option.
    struct Case {
        const char *address;
        bool ok;
    } cases[] = {{"ann@lab.org", true}, {"  ann@lab.org ", true}, {"ann", false},
                 {"", false},           {"-oProxyCommand=x@y", false}, {"--help@x", false}};
    for (const Case &c : cases) {
        TRecordingMailer mailer;
        QString error;
        EXPECT_EQ(mailer.Send({c.address, "s", "b", {}}, &error), c.ok) << c.address;
        EXPECT_EQ(mailer.Sent.size(), c.ok ? 1 : 0) << c.address;
        EXPECT_EQ(error.isEmpty(), c.ok) << c.address;
    }
}

TEST(Mailer, MissingAttachmentsAreLeftOutAndNamed)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.xml"), b = dir.filePath("b.xml");
    for (const QString &f : {a, b}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    TRecordingMailer mailer;
    QStringList skipped;
    // The missing file stands between two existing ones, and b comes before a, so the result shows
    // that the given order is kept, not sorted. Send still succeeds, and the error pointer may be
    // null.
    ASSERT_TRUE(mailer.Send({"ann@lab.org", "s", "b", {b, dir.filePath("gone.xml"), a}}, nullptr, &skipped));
    EXPECT_EQ(mailer.Sent[0].Attachments, QStringList({b, a}));
    EXPECT_EQ(skipped, QStringList{dir.filePath("gone.xml")});
}

TEST(Mailer, XdgEmailGetsEachFieldAsOneArgument)
{
    QTemporaryDir dir;
    const QString log = dir.filePath("argv");
    const QString tool = dir.filePath("xdg-email");
    {
        // The block closes the script before it is run: its text is flushed, and Linux will not
        // execute a file still open for writing.
        QFile script(tool);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log + "'; done\nexit 0\n").toUtf8());
    }
    QFile::setPermissions(tool, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString attachment = dir.filePath("Cell Type 7.XML");
    {
        QFile file(attachment);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    TXdgEmailMailer mailer;
    mailer.Program = tool;
    QString error;
    ASSERT_TRUE(mailer.Send({"ann@lab.org", "XML for `touch x`; $(id)", "a & b | c", {attachment}}, &error))
        << error.toStdString();
    // Reading the log at once relies on Send returning only after the tool has ended.
    QFile result(log);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(result.readAll()).split('\n', Qt::SkipEmptyParts),
              QStringList({"--utf8", "--subject", "XML for `touch x`; $(id)", "--body", "a & b | c", "--attach",
                           attachment, "ann@lab.org"}));
    EXPECT_FALSE(QFile::exists(dir.filePath("x")));

    // A failing tool is reported with its meaning.
    mailer.Program = "/bin/false";
    // /bin/false exits with 1, the code xdg-email uses for a command line error.
    EXPECT_FALSE(mailer.Send({"ann@lab.org", "s", "b", {}}, &error));
    EXPECT_TRUE(error.contains("refused its arguments")) << error.toStdString();
    mailer.Program = dir.filePath("no-such-tool");
    EXPECT_FALSE(mailer.Send({"ann@lab.org", "s", "b", {}}, &error));
    EXPECT_TRUE(error.contains("could not be started")) << error.toStdString();
}
