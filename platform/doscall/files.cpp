/*
 * Each DOS call here is made by loading its registers, running it and reading a value from the
 * registers only when it succeeded. Calls that take one path share named_call; reads and writes
 * share transfer_call, around which in_pieces splits a C++ buffer into pieces that fit the
 * transfer area. read_far and write_far go to transfer_call directly, as their buffer is already
 * in simulated memory. Nothing is kept here between calls: handles and file positions belong to
 * DOS.
 */
#include "platform/doscall/files.hpp"

#include <algorithm>

#include "platform/doscall/call.hpp"
#include "platform/doscall/far_memory.hpp"
#include "platform/doscall/transfer.hpp"

namespace pcsim::doscall {
namespace {

constexpr uint16_t kNameBytes = kMaxName + 1;

// A call that takes one name at DS:DX, with AX and CX as given.
Regs named_call(std::string_view name, uint16_t ax, uint16_t cx, Error& error) {
    // The outcome goes into `error`, and the registers mean something only when it is none; the
    // early returns give default ones.
    error = check_name(name);
    if (error != Error::none) return {};
    TransferFrame frame(kNameBytes);
    if (!frame.ok()) {
        error = Error::no_transfer_room;
        return {};
    }
    put_asciz(frame.at(), name);
    Regs r;
    r.set_ax(ax);
    r.set_cx(cx);
    r.ds = frame.at().seg;
    r.set_dx(frame.at().off);
    r = dos(r);
    error = error_of(r);
    return r;
}

Result<uint16_t> handle_of(std::string_view name, uint16_t ax, uint16_t cx) {
    Error e;
    Regs r = named_call(name, ax, cx, e);
    // A failed call leaves its error code in AX, which must not pass for a handle.
    return {e, e == Error::none ? r.ax() : uint16_t(0)};
}

Result<uint16_t> transfer_call(uint8_t ah, uint16_t handle, FarPtr buffer, uint16_t count) {
    Regs r;
    r.set_ah(ah);
    r.set_bx(handle);
    r.set_cx(count);
    r.ds = buffer.seg;
    r.set_dx(buffer.off);
    r = dos(r);
    Error e = error_of(r);
    return {e, e == Error::none ? r.ax() : uint16_t(0)};
}

// Pieces of at most the transfer area's size; `move` copies a piece in (write) or out (read).
template <class Move>
Result<uint16_t> in_pieces(uint8_t ah, uint16_t handle, size_t count, Move move) {
    // The total comes back in 16 bits, so a larger count could not be reported.
    if (count > 0xFFFF) return {Error::count_too_large};
    size_t piece = std::min(count, transfer_capacity());
    // A count of zero goes on, since a write of no bytes is still a call with an effect.
    if (piece == 0 && count > 0) return {Error::no_transfer_room};
    TransferFrame frame(piece);
    if (!frame.ok()) return {Error::no_transfer_room};
    size_t done = 0;
    // The body runs once even for a count of zero. With a 4096-byte area, 10000 bytes go as 4096,
    // 4096 and 1808; if the second call moves only 1000, the loop ends with 5096.
    do {
        uint16_t n = uint16_t(std::min(piece, count - done));
        if (ah == 0x40) move(frame.at(), done, n);
        Result<uint16_t> r = transfer_call(ah, handle, frame.at(), n);
        // Earlier pieces have already moved the file position, so their count is returned and the
        // error dropped; an error is reported only when the first piece fails.
        if (!r.ok()) return done == 0 ? r : Result<uint16_t>{Error::none, uint16_t(done)};
        // Only the bytes DOS delivered are copied; the rest of the caller's buffer stays as it
        // was.
        if (ah == 0x3F) move(frame.at(), done, r.value);
        done += r.value;
        if (r.value < n) break;
    } while (done < count);
    return {Error::none, uint16_t(done)};
}

}  // namespace

Result<uint16_t> open(std::string_view path, uint8_t mode) {
    // The mode goes in AL: read_write with no_inherit is 82h and gives AX 3D82h.
    return handle_of(path, uint16_t(0x3D00 | mode), 0);
}

Result<uint16_t> create(std::string_view path, uint8_t attributes) {
    return handle_of(path, 0x3C00, attributes);
}

Result<uint16_t> create_new(std::string_view path, uint8_t attributes) {
    return handle_of(path, 0x5B00, attributes);
}

Result<uint16_t> read(uint16_t handle, std::span<uint8_t> out) {
    return in_pieces(0x3F, handle, out.size(),
                     [&](FarPtr at, size_t done, uint16_t n) { copy_from_far(at, out.subspan(done, n)); });
}

Result<uint16_t> write(uint16_t handle, std::span<const uint8_t> in) {
    return in_pieces(0x40, handle, in.size(),
                     [&](FarPtr at, size_t done, uint16_t n) { copy_to_far(at, in.subspan(done, n)); });
}

Result<uint16_t> write(uint16_t handle, std::string_view text) {
    return write(handle, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

Result<uint16_t> read_far(uint16_t handle, FarPtr buffer, uint16_t count) {
    return transfer_call(0x3F, handle, buffer, count);
}

Result<uint16_t> write_far(uint16_t handle, FarPtr buffer, uint16_t count) {
    return transfer_call(0x40, handle, buffer, count);
}

Result<uint32_t> seek(uint16_t handle, int32_t offset, SeekFrom from) {
    Regs r;
    r.set_ah(0x42);
    r.set_al(uint8_t(from));
    r.set_bx(handle);
    // The offset is split into CX:DX with its sign kept: -10 goes as FFFFh and FFF6h. The new
    // position comes back in DX:AX.
    r.set_cx(uint16_t(uint32_t(offset) >> 16));
    r.set_dx(uint16_t(offset));
    r = dos(r);
    Error e = error_of(r);
    return {e, e == Error::none ? (uint32_t(r.dx()) << 16 | r.ax()) : 0u};
}

Result<uint32_t> file_length(uint16_t handle) {
    Result<uint32_t> at = seek(handle, 0, SeekFrom::current);
    if (!at.ok()) return at;
    Result<uint32_t> end = seek(handle, 0, SeekFrom::end);
    if (!end.ok()) return end;
    // The cast is undone bit for bit in seek, so positions from 80000000h up survive. If this step
    // fails the length is withheld, because the position is no longer where the caller left it.
    Result<uint32_t> back = seek(handle, int32_t(at.value), SeekFrom::start);
    if (!back.ok()) return back;
    return end;
}

Result<FileStamp> file_stamp(uint16_t handle) {
    Regs r;
    r.set_ax(0x5700);
    r.set_bx(handle);
    r = dos(r);
    Error e = error_of(r);
    // DOS gives the date in DX and the time in CX, matching the order of FileStamp's fields.
    return {e, e == Error::none ? FileStamp{r.dx(), r.cx()} : FileStamp{}};
}

Error set_file_stamp(uint16_t handle, FileStamp stamp) {
    Regs r;
    r.set_ax(0x5701);
    r.set_bx(handle);
    r.set_cx(stamp.time);
    r.set_dx(stamp.date);
    return error_of(dos(r));
}

Error close(uint16_t handle) {
    Regs r;
    r.set_ah(0x3E);
    r.set_bx(handle);
    return error_of(dos(r));
}

Result<uint16_t> duplicate(uint16_t handle) {
    Regs r;
    r.set_ah(0x45);
    r.set_bx(handle);
    r = dos(r);
    Error e = error_of(r);
    return {e, e == Error::none ? r.ax() : uint16_t(0)};
}

Error duplicate_to(uint16_t handle, uint16_t target) {
    Regs r;
    r.set_ah(0x46);
    r.set_bx(handle);
    r.set_cx(target);
    return error_of(dos(r));
}

Error delete_file(std::string_view path) {
    Error e;
    named_call(path, 0x4100, 0, e);
    return e;
}

Error rename(std::string_view from, std::string_view to) {
    if (Error e = check_name(from); e != Error::none) return e;
    if (Error e = check_name(to); e != Error::none) return e;
    // One frame holds both names, since DOS reads them in the same call: the old one at DS:DX, the
    // new one at ES:DI.
    TransferFrame frame(2 * kNameBytes);
    if (!frame.ok()) return Error::no_transfer_room;
    put_asciz(frame.at(), from);
    put_asciz(frame.at(kNameBytes), to);
    Regs r;
    r.set_ah(0x56);
    r.ds = frame.at().seg;
    r.set_dx(frame.at().off);
    r.es = frame.at(kNameBytes).seg;
    r.set_di(frame.at(kNameBytes).off);
    return error_of(dos(r));
}

Result<uint8_t> get_attributes(std::string_view path) {
    Error e;
    Regs r = named_call(path, 0x4300, 0, e);
    // This call answers in CX, not AX, so handle_of would not do.
    return {e, e == Error::none ? uint8_t(r.cx()) : uint8_t(0)};
}

Error set_attributes(std::string_view path, uint8_t attributes) {
    Error e;
    named_call(path, 0x4301, attributes, e);
    return e;
}

}  // namespace pcsim::doscall
