/*
 * Starts a child program and waits for it to end. exec joins its arguments into a tail and leaves
 * the rest to exec_tail, which puts the path, the parameter block and the tail into one transfer
 * frame, makes the DOS call, and asks for the return code only after that call succeeded.
 */
#include "platform/doscall/exec.hpp"

#include <cstddef>

#include "platform/doscall/call.hpp"
#include "platform/doscall/far_memory.hpp"
#include "platform/doscall/transfer.hpp"
#include "platform/machine/program_io.hpp"

namespace pcsim::doscall {
namespace {

// The parameter block of 4B00h (ES:BX).
struct [[gnu::packed]] ExecParams {
    uint16_t environment;  // 0: a copy of the caller's environment
    uint32_t tail;         // far pointer to the command tail (length byte, text, CR)
    uint32_t fcb1;         // 0: blank
    uint32_t fcb2;
};
static_assert(sizeof(ExecParams) == 14);
static_assert(offsetof(ExecParams, tail) == 2);
static_assert(offsetof(ExecParams, fcb1) == 6);
static_assert(offsetof(ExecParams, fcb2) == 10);

constexpr uint16_t kPathAt = 0;
constexpr uint16_t kParamsAt = kMaxName + 1;
constexpr uint16_t kTailAt = kParamsAt + 16;
// The tail takes its length byte, up to 126 characters and the CR: 128 bytes.
constexpr uint16_t kFrameBytes = kTailAt + 1 + kMaxTail + 1;

}  // namespace

ExecResult exec(std::string_view program, std::span<const std::string> args) {
    std::string tail;
    for (const std::string& a : args) {
        tail += ' ';
        tail += a;
    }
    return exec_tail(program, tail);
}

ExecResult exec_tail(std::string_view program, std::string_view tail) {
    if (Error e = check_name(program); e != Error::none) return {e};
    // The frame has room for kMaxTail characters, so a longer tail would run past its end.
    if (tail.size() > kMaxTail) return {Error::tail_too_long};
    TransferFrame frame(kFrameBytes);
    if (!frame.ok()) return {Error::no_transfer_room};
    put_asciz(frame.at(kPathAt), program);
    pokeb(frame.at(kTailAt), uint8_t(tail.size()));
    copy_to_far(frame.at(kTailAt + 1), {reinterpret_cast<const uint8_t*>(tail.data()), tail.size()});
    pokeb(frame.at(uint16_t(kTailAt + 1 + tail.size())), '\r');
    store_far(frame.at(kParamsAt), ExecParams{0, frame.at(kTailAt).packed(), 0, 0});

    Regs r;
    r.set_ax(0x4B00);
    r.ds = frame.at(kPathAt).seg;
    r.set_dx(frame.at(kPathAt).off);
    r.es = frame.at(kParamsAt).seg;
    r.set_bx(frame.at(kParamsAt).off);
    if (Error e = error_of(dos(r)); e != Error::none) return {e};
    // This uses up the child's code, so callers take it from the result and not from return_code.
    // 0103h splits into termination 1 and exit code 3.
    uint16_t code = return_code();
    return {Error::none, uint8_t(code >> 8), uint8_t(code)};
}

uint16_t return_code() {
    return dos_ax(0x4D00).ax();
}

}  // namespace pcsim::doscall
