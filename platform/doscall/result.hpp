// The result of a typed DOS call: DOS's error code as INT 21h returns it (AX with carry set), or
// one of the runtime's own refusals, which are above FFh and mean that no call was made.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pcsim::doscall {

enum class [[nodiscard]] Error : uint16_t{
    none = 0x00, invalid_function = 0x01, file_not_found = 0x02, path_not_found = 0x03,
    too_many_open_files = 0x04, access_denied = 0x05, invalid_handle = 0x06, arena_trashed = 0x07,
    no_memory = 0x08, bad_block = 0x09, bad_environment = 0x0A, bad_format = 0x0B, invalid_access = 0x0C,
    invalid_data = 0x0D, invalid_drive = 0x0F, current_directory = 0x10, not_same_device = 0x11,
    no_more_files = 0x12, file_exists = 0x50, fail_on_int24 = 0x53,

    // Refused before the call.
    name_too_long = 0x100,     // a name longer than DOS takes (kMaxName)
    bad_name = 0x101,          // empty, or holding a NUL (or an '=' in an environment name)
    count_too_large = 0x102,   // a byte count above FFFFh
    tail_too_long = 0x103,     // a command tail longer than 126 bytes
    environment_full = 0x104,  // the environment block has no room: "Out of Environment Space"
    no_environment = 0x105,    // the program has no environment block
    no_transfer_room = 0x106,  // the program's block is too small for the call's names and data
};

template <class T>
struct [[nodiscard]] Result {
    Error error = Error::none;
    T value{};
    bool ok() const { return error == Error::none; }
};

inline uint16_t code(Error e) {
    return static_cast<uint16_t>(e);
}

// The longest name (path, pattern, program) the calls take: DOS reads 128 bytes with the NUL.
inline constexpr size_t kMaxName = 127;

}  // namespace pcsim::doscall
