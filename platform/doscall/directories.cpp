/*
 * Asks DOS about drives and directories, passing paths and answers through transfer frames that
 * DOS reaches by far pointer. The calls that take a path share path_call and differ only in AH;
 * the current drive needs registers alone.
 */
#include "platform/doscall/directories.hpp"

#include "platform/doscall/call.hpp"
#include "platform/doscall/far_memory.hpp"
#include "platform/doscall/transfer.hpp"

namespace pcsim::doscall {
namespace {

// DOS keeps a directory to 64 bytes; the frame holds as much as any name, so a longer answer
// cannot run past it.
constexpr uint16_t kDirectoryBytes = kMaxName + 1;

Error path_call(uint8_t ah, std::string_view path) {
    // A bad name ends here, before a frame is taken or DOS is called.
    if (Error e = check_name(path); e != Error::none) return e;
    TransferFrame frame(kMaxName + 1);
    if (!frame.ok()) return Error::no_transfer_room;
    put_asciz(frame.at(), path);
    Regs r;
    r.set_ah(ah);
    r.ds = frame.at().seg;
    r.set_dx(frame.at().off);
    return error_of(dos(r));
}

}  // namespace

uint8_t current_drive() {
    return dos_ax(0x1900).al();
}

uint8_t set_current_drive(uint8_t drive) {
    Regs r;
    r.set_ah(0x0E);
    r.set_dl(drive);
    return dos(r).al();
}

Result<std::string> current_directory(uint8_t drive) {
    TransferFrame frame(kDirectoryBytes);
    if (!frame.ok()) return {Error::no_transfer_room};
    Regs r;
    r.set_ah(0x47);
    // DL counts from 1 here, while 0Eh and 19h count from 0: C: is 3 here and 2 there.
    r.set_dl(drive);
    r.ds = frame.at().seg;
    r.set_si(frame.at().off);
    Error e = error_of(dos(r));
    if (e != Error::none) return {e};
    return {Error::none, get_asciz(frame.at(), kDirectoryBytes)};
}

Error change_directory(std::string_view path) {
    return path_call(0x3B, path);
}

Error make_directory(std::string_view path) {
    return path_call(0x39, path);
}

Error remove_directory(std::string_view path) {
    return path_call(0x3A, path);
}

}  // namespace pcsim::doscall
