/*
 * Fills the call table with the real libcomedi functions and the system's read and poll, which the
 * board layer uses unless its constructor is given another table.
 */
#include "platform/ComediCalls.h"

#include <unistd.h>

// The board layer stores this reference, not a copy, so the table has to be static to outlive the
// call.
const TComediCalls &TComediCalls::Library()
{
    // Entries bind by position, so their order must match the struct's members; swapping two of
    // one signature, such as comedi_get_board_name and comedi_get_driver_name, would still
    // compile.
    static const TComediCalls calls{
        comedi_open,
        comedi_close,
        comedi_errno,
        comedi_strerror,
        comedi_set_global_oor_behavior,
        comedi_get_board_name,
        comedi_get_driver_name,
        comedi_get_n_subdevices,
        comedi_get_subdevice_type,
        comedi_get_subdevice_flags,
        comedi_get_n_channels,
        comedi_get_maxdata,
        comedi_find_range,
        comedi_get_range,
        comedi_to_phys,
        comedi_from_phys,
        comedi_data_read,
        comedi_data_write,
        comedi_dio_config,
        comedi_dio_read,
        comedi_dio_write,
        comedi_get_read_subdevice,
        comedi_set_read_subdevice,
        comedi_get_default_calibration_path,
        comedi_parse_calibration_file,
        comedi_cleanup_calibration,
        comedi_get_buffer_size,
        comedi_set_buffer_size,
        comedi_get_cmd_generic_timed,
        comedi_command_test,
        comedi_command,
        comedi_cancel,
        comedi_fileno,
        ::read,
        ::poll,
    };
    return calls;
}
