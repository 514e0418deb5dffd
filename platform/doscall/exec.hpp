// EXEC with wait (4B00h) and the child's return code (4Dh).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/doscall/result.hpp"

namespace pcsim::doscall {

// How a child ended, as 4Dh tells it (AH).
namespace termination {
constexpr uint8_t normal = 0;
constexpr uint8_t ctrl_c = 1;
constexpr uint8_t critical = 2;
constexpr uint8_t resident = 3;
constexpr uint8_t abnormal = 0x80;  // crashed or killed
}  // namespace termination

struct [[nodiscard]] ExecResult {
    Error error = Error::none;  // none: the program ran
    uint8_t termination = termination::normal;
    uint8_t exit_code = 0;

    bool started() const { return error == Error::none; }
    // What the C runtime's spawn returns: -1 when the program did not start, else the
    // termination type in the high byte and the exit code in the low byte.
    int spawn_value() const { return started() ? (int(termination) << 8) | exit_code : -1; }
};

// Longest command tail, without the closing CR.
inline constexpr size_t kMaxTail = 126;

// Runs `program` (its DOS path, with its extension) with `args`, each after a blank in the
// command tail as the C runtime's spawn joins them, and waits for it. The child gets a copy of the
// environment. tail_too_long when the tail would be longer than kMaxTail.
ExecResult exec(std::string_view program, std::span<const std::string> args);
// The same with the command tail as it stands (normally starting with a blank).
ExecResult exec_tail(std::string_view program, std::string_view tail);

// The return code of the last child (4Dh): AH the termination type, AL the exit code; read once.
uint16_t return_code();

}  // namespace pcsim::doscall
