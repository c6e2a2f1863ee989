/*
 * Opens a pseudo-terminal pair and moves bytes through its master end. Create must succeed first:
 * it opens both ends and starts a notifier, which calls ReadMaster when input is waiting, and that
 * passes the bytes on in one Received signal. Write sends in the other direction and returns when
 * all bytes are out or a lasting error stops it.
 */
#include "PtyLink.h"

#include <QSocketNotifier>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

TPtyLink::TPtyLink(QObject *parent) : QObject(parent) {}

TPtyLink::~TPtyLink()
{
    delete FNotifier;
    if (FMaster >= 0)
        ::close(FMaster);
    if (FSlave >= 0)
        ::close(FSlave);
}

bool TPtyLink::Create()
{
    FMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (FMaster < 0 || ::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0) {
        FError = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const char *name = ::ptsname(FMaster);
    if (!name) {
        FError = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    FSlavePath = QString::fromLocal8Bit(name);
    // On Linux, reading the master fails with EIO while no slave descriptor is open, so this one
    // is held until destruction.
    FSlave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (FSlave < 0) {
        FError = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    termios tio{};
    // Without raw mode the terminal would echo the emulator's bytes back to it and translate some
    // of them, which breaks binary frames.
    if (::tcgetattr(FSlave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(FSlave, TCSANOW, &tio);
    }
    FNotifier = new QSocketNotifier(FMaster, QSocketNotifier::Read);
    connect(FNotifier, &QSocketNotifier::activated, this, &TPtyLink::ReadMaster);
    return true;
}

void TPtyLink::ReadMaster()
{
    QByteArray bytes;
    char buffer[512];
    for (;;) {
        // The master is non-blocking, so once it is drained the read fails with EAGAIN and the
        // loop ends.
        const ssize_t n = ::read(FMaster, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    if (!bytes.isEmpty())
        Q_EMIT Received(bytes);
}

void TPtyLink::Write(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(FMaster, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // With the buffer full, wait up to 100 ms for room instead of spinning, then try again
            // from the same offset.
            pollfd p{FMaster, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return;
        }
    }
}
