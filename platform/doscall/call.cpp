/*
 * Issues INT 21h on a copy of the caller's registers and reads failure from carry and AX.
 */
#include "platform/doscall/call.hpp"

#include "platform/machine/program_io.hpp"

namespace pcsim::doscall {

Regs dos(Regs r) {
    intr(0x21, r);
    return r;
}

Regs dos_ax(uint16_t ax) {
    Regs r;
    r.set_ax(ax);
    return dos(r);
}

Error error_of(const Regs& r) {
    if (!r.cf()) return Error::none;
    return r.ax() == 0 ? Error::invalid_function : Error(r.ax());
}

Error check_name(std::string_view name) {
    // DOS reads a name up to its first NUL, so one inside would cut it short.
    if (name.empty() || name.find('\0') != std::string_view::npos) return Error::bad_name;
    if (name.size() > kMaxName) return Error::name_too_long;
    return Error::none;
}

}  // namespace pcsim::doscall
