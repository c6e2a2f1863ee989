#pragma once
// A rich-text file as an independent reader sees it: its text through unrtf,
// empty when unrtf is missing or fails.
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

inline bool HaveUnrtf()
{
    return !QStandardPaths::findExecutable(QStringLiteral("unrtf")).isEmpty();
}

inline QString UnrtfText(const QString &file)
{
    QTemporaryDir work; // unrtf writes the pictures it meets into its working folder
    QProcess unrtf;
    unrtf.setWorkingDirectory(work.path());
    unrtf.start(QStringLiteral("unrtf"), {QStringLiteral("--text"), file});
    if (!unrtf.waitForFinished(20000) || unrtf.exitCode() != 0)
        return {};
    return QString::fromLatin1(unrtf.readAllStandardOutput());
}
