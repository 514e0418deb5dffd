/*
 * Wraps four IOCTL subfunctions, each loading AX and BX through one helper and returning a zero or
 * false value beside any error.
 */
#include "platform/doscall/ioctl.hpp"

#include "platform/doscall/call.hpp"

namespace pcsim::doscall {
namespace {

Regs ioctl(uint8_t al, uint16_t bx) {
    Regs r;
    r.set_ah(0x44);
    r.set_al(al);
    r.set_bx(bx);
    return dos(r);
}

}  // namespace

Result<uint16_t> handle_info(uint16_t handle) {
    Regs r = ioctl(0x00, handle);
    Error e = error_of(r);
    return {e, e == Error::none ? r.dx() : uint16_t(0)};
}

Result<bool> drive_is_fixed(uint8_t drive) {
    Regs r = ioctl(0x08, drive);
    Error e = error_of(r);
    // The error test must come first: a failed call leaves its code in AX, and invalid_function is
    // 1, which would read as fixed.
    return {e, e == Error::none && r.ax() == 1};
}

Result<bool> drive_is_remote(uint8_t drive) {
    Regs r = ioctl(0x09, drive);
    Error e = error_of(r);
    return {e, e == Error::none && (r.dx() & 0x1000)};
}

Result<uint8_t> logical_drive_map(uint8_t drive) {
    Regs r = ioctl(0x0E, drive);
    Error e = error_of(r);
    return {e, e == Error::none ? r.al() : uint8_t(0)};
}

}  // namespace pcsim::doscall
