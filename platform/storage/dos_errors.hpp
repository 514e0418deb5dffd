// DOS error codes as INT 21h returns them in AX (carry set). The storage layer answers with these
// numbers so that DOS can hand them on unchanged or raise a critical error (13h and above).
#pragma once

#include <cstdint>

namespace pcsim::storage {

enum class DosError : uint16_t {
    none = 0x00,
    invalid_function = 0x01,
    file_not_found = 0x02,
    path_not_found = 0x03,
    too_many_open_files = 0x04,
    access_denied = 0x05,
    invalid_handle = 0x06,
    invalid_drive = 0x0F,
    current_directory = 0x10,
    not_same_device = 0x11,
    no_more_files = 0x12,
    // Critical errors: the INT 24h error code is the value less 13h.
    write_protect = 0x13,
    not_ready = 0x15,
    crc_error = 0x17,
    unknown_media = 0x1A,
    sector_not_found = 0x1B,
    write_fault = 0x1D,
    read_fault = 0x1E,
    general_failure = 0x1F,
    file_exists = 0x50,
};

// True for the errors that DOS reports through INT 24h rather than returning them directly.
constexpr bool is_critical(DosError e) {
    return static_cast<uint16_t>(e) >= 0x13 && static_cast<uint16_t>(e) <= 0x1F;
}

}  // namespace pcsim::storage
