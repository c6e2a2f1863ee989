#pragma once
#include <comedilib.h>
#include <poll.h>
#include <sys/types.h>

// The calls of libcomedi that the board layer makes, and the two system calls
// that read a command's sample stream, as one table: the layer calls nothing
// else, so that a test can stand in for the driver and record every call.
struct TComediCalls
{
    comedi_t *(*Open)(const char *file);
    int (*Close)(comedi_t *device);
    int (*Errno)();
    const char *(*Strerror)(int error);
    comedi_oor_behavior (*SetGlobalOorBehavior)(comedi_oor_behavior behavior);

    const char *(*GetBoardName)(comedi_t *device);
    const char *(*GetDriverName)(comedi_t *device);
    int (*GetNSubdevices)(comedi_t *device);
    int (*GetSubdeviceType)(comedi_t *device, unsigned subdevice);
    int (*GetSubdeviceFlags)(comedi_t *device, unsigned subdevice);
    int (*GetNChannels)(comedi_t *device, unsigned subdevice);
    lsampl_t (*GetMaxdata)(comedi_t *device, unsigned subdevice, unsigned channel);
    int (*FindRange)(comedi_t *device, unsigned subdevice, unsigned channel, unsigned unit, double min, double max);
    comedi_range *(*GetRange)(comedi_t *device, unsigned subdevice, unsigned channel, unsigned range);
    double (*ToPhys)(lsampl_t data, comedi_range *range, lsampl_t maxdata);
    lsampl_t (*FromPhys)(double data, comedi_range *range, lsampl_t maxdata);

    int (*DataRead)(comedi_t *device, unsigned subdevice, unsigned channel, unsigned range, unsigned aref,
                    lsampl_t *data);
    int (*DataWrite)(comedi_t *device, unsigned subdevice, unsigned channel, unsigned range, unsigned aref,
                     lsampl_t data);
    int (*DioConfig)(comedi_t *device, unsigned subdevice, unsigned channel, unsigned direction);
    int (*DioRead)(comedi_t *device, unsigned subdevice, unsigned channel, unsigned *bit);
    int (*DioWrite)(comedi_t *device, unsigned subdevice, unsigned channel, unsigned bit);

    int (*GetReadSubdevice)(comedi_t *device);
    int (*SetReadSubdevice)(comedi_t *device, unsigned subdevice);
    // The calibration file Comedi keeps for the device (to be freed with free()).
    char *(*GetDefaultCalibrationPath)(comedi_t *device);
    // The calibration file as libcomedi reads it (nullptr when it does not
    // parse) and its release; the layer writes its caldacs itself
    // (comedi_data_write on the calibration subdevices, as libcomedi does).
    comedi_calibration_t *(*ParseCalibrationFile)(const char *file);
    void (*CleanupCalibration)(comedi_calibration_t *calibration);

    int (*GetBufferSize)(comedi_t *device, unsigned subdevice);
    int (*SetBufferSize)(comedi_t *device, unsigned subdevice, unsigned bytes);
    int (*GetCmdGenericTimed)(comedi_t *device, unsigned subdevice, comedi_cmd *command, unsigned channels,
                              unsigned scanPeriodNs);
    int (*CommandTest)(comedi_t *device, comedi_cmd *command);
    int (*Command)(comedi_t *device, comedi_cmd *command);
    int (*Cancel)(comedi_t *device, unsigned subdevice);
    int (*Fileno)(comedi_t *device);
    ssize_t (*Read)(int fd, void *buffer, size_t bytes);
    int (*Poll)(pollfd *fds, nfds_t count, int timeoutMs);

    // The table of the installed libcomedi.
    static const TComediCalls &Library();
};
