#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <sys/mount.h>

// A folder on a small file system of its own (a memory file system), which
// a test fills to the last byte and frees again, for the life of a scope.
// Mounting needs the right to mount; without it Available() is false and the
// test skips.
class TSmallDisk
{
public:
    explicit TSmallDisk(const char *size = "8m")
    {
        FPath = FDir.path() + QStringLiteral("/disk");
        FMounted = FDir.isValid() && QDir().mkdir(FPath)
                   && ::mount("tmpfs", QFile::encodeName(FPath).constData(), "tmpfs", 0,
                              (QByteArray("size=") + size).constData()) == 0;
    }
    ~TSmallDisk()
    {
        if (FMounted)
            ::umount2(QFile::encodeName(FPath).constData(), MNT_DETACH);
    }
    bool Available() const { return FMounted; }
    QString Path() const { return FPath; }
    // Takes every free byte: nothing more can be written there.
    bool Fill()
    {
        QFile filler(FillerName());
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        const QByteArray block(64 * 1024, '\0');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        for (int size = 4096; size > 0; size /= 2)
            while (filler.write(block.left(size)) == size && filler.flush()) {
            }
        return true;
    }
    // Gives the space back.
    bool Free() { return QFile::remove(FillerName()); }

private:
    QString FillerName() const { return FPath + QStringLiteral("/filler"); }
    QTemporaryDir FDir;
    QString FPath;
    bool FMounted = false;
};
