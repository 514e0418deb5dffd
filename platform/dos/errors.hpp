// DOS error codes (AX with carry set) and the result of a typed DOS call.
#pragma once

#include <cstdint>

#include "platform/storage/dos_errors.hpp"

namespace pcsim::dos {

using storage::DosError;

// The codes DOS has beyond those the drives report.
namespace err {
constexpr DosError arena_trashed = DosError(0x07);
constexpr DosError no_memory = DosError(0x08);
constexpr DosError bad_block = DosError(0x09);
constexpr DosError bad_environment = DosError(0x0A);
constexpr DosError bad_format = DosError(0x0B);
constexpr DosError invalid_access = DosError(0x0C);
constexpr DosError invalid_data = DosError(0x0D);
constexpr DosError fail_on_int24 = DosError(0x53);
}  // namespace err

template <class T>
struct Result {
    DosError error = DosError::none;
    T value{};
    bool ok() const { return error == DosError::none; }
    static Result failure(DosError e) { return {e, T{}}; }
};

inline uint16_t code(DosError e) {
    return static_cast<uint16_t>(e);
}

}  // namespace pcsim::dos
