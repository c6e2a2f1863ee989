// The drive link's framer and decoder on arbitrary bytes cut into arbitrary reads.
#include "FuzzSupport.h"
#include "instrument/DriveFramer.h"
#include "instrument/baXLComm.h"

#include <cstdint>
#include <cstdlib>

namespace {
// Made once and kept for the whole run, so the state one input leaves in the decoder meets the
// next.
baXLComm *drive = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSetUp();
    drive = new baXLComm();
    drive->DecodeMessage("\x02RC51\x03"); // the calibration file's first report
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // Byte 0 only switches LogStatus by its lowest bit; the reads start at byte 1.
    drive->LogStatus = data[0] & 1;
    TDriveFramer framer;
    size_t i = 1;
    while (i < size) {
        // The byte at i sets the read length, 1 to 64: a 70 gives 1 + 70 % 64 = 7. It is then
        // skipped, so n is cut again and becomes 0 when it was the last byte.
        const size_t chunk = std::min<size_t>(size - i, 1 + data[i] % 64);
        ++i;
        const size_t n = std::min(chunk, size - i);
        for (const QByteArray &frame : framer.Feed(reinterpret_cast<const char *>(data + i), qsizetype(n))) {
            if (frame.size() < 2 || frame.size() > TDriveFramer::MaxFrame || frame.front() != TDriveFramer::STX
                || frame.back() != TDriveFramer::ETX || frame.indexOf(TDriveFramer::STX, 1) >= 0)
                std::abort();
            drive->DecodeMessage(frame);
        }
        i += n;
    }
    // the decoder also takes whatever it is given
    drive->DecodeMessage(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QByteArray settings = drive->BuildFrame(QStringLiteral("SS"));
    if (settings.size() != 27)
        std::abort();
    return 0;
}
