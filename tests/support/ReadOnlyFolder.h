#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <sys/mount.h>

// A folder on a file system of its own that is made read-only (a small
// memory file system remounted read-only), for the life of a scope: the
// system then refuses every write there, to any user. Mounting needs the
// right to mount; without it Available() is false and the test skips.
class TReadOnlyFolder
{
public:
    TReadOnlyFolder()
    {
        FPath = FDir.path() + QStringLiteral("/ro");
        FMounted = FDir.isValid() && QDir().mkdir(FPath)
                   && ::mount("tmpfs", QFile::encodeName(FPath).constData(), "tmpfs", 0, "size=4m") == 0;
    }
    ~TReadOnlyFolder()
    {
        if (FMounted)
            ::umount2(QFile::encodeName(FPath).constData(), MNT_DETACH);
    }
    bool Available() const { return FMounted; }
    QString Path() const { return FPath; }
    // Writes end here: what the folder holds stays as it is.
    bool MakeReadOnly()
    {
        return FMounted && ::mount("tmpfs", QFile::encodeName(FPath).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=4m") == 0;
    }

private:
    QTemporaryDir FDir;
    QString FPath;
    bool FMounted = false;
};
