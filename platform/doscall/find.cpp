/*
 * Searches directories with DOS calls that keep their state in the disk transfer area (DTA).
 * search_call lends DOS a DTA in a transfer frame, filled from the caller's FindData and copied
 * back afterwards, so each search carries its own state. find_first must come first, and find_next
 * needs the same record as the last call left it.
 */
#include "platform/doscall/find.hpp"

#include "platform/doscall/call.hpp"
#include "platform/doscall/far_memory.hpp"
#include "platform/doscall/transfer.hpp"

namespace pcsim::doscall {
namespace {

constexpr uint16_t kDtaAt = 0;
constexpr uint16_t kPatternAt = sizeof(FindData);

// Runs `r` with the DTA at `dta` (holding `data`), then copies the DTA back to `data`.
Error search_call(Regs r, FarPtr dta, FindData& data) {
    FarPtr kept = get_dta();
    store_far(dta, data);
    set_dta(dta);
    Error e = error_of(dos(r));
    // The record is copied back and the program's own DTA restored whether or not the search
    // succeeded; the error is only passed on.
    data = load_far<FindData>(dta);
    set_dta(kept);
    return e;
}

}  // namespace

FarPtr get_dta() {
    Regs r = dos_ax(0x2F00);
    return {r.es, r.bx()};
}

void set_dta(FarPtr dta) {
    Regs r;
    r.set_ah(0x1A);
    r.ds = dta.seg;
    r.set_dx(dta.off);
    dos(r);
}

Error find_first(std::string_view pattern, uint8_t attributes, FindData& data) {
    if (Error e = check_name(pattern); e != Error::none) return e;
    TransferFrame frame(kPatternAt + kMaxName + 1);
    if (!frame.ok()) return Error::no_transfer_room;
    put_asciz(frame.at(kPatternAt), pattern);
    Regs r;
    r.set_ah(0x4E);
    r.set_cx(attributes);
    r.ds = frame.at(kPatternAt).seg;
    r.set_dx(frame.at(kPatternAt).off);
    data = {};
    return search_call(r, frame.at(kDtaAt), data);
}

Error find_next(FindData& data) {
    TransferFrame frame(sizeof(FindData));
    if (!frame.ok()) return Error::no_transfer_room;
    Regs r;
    r.set_ah(0x4F);
    return search_call(r, frame.at(kDtaAt), data);
}

}  // namespace pcsim::doscall
