/*
 * Reads and writes single fields of a LaunchBlock in emulated memory, adding each field's offsetof
 * to the block's far base. No copy is held on this side, so each call sees the memory as it
 * stands. Words travel unsigned, and the signed fields are cast on the way in and out.
 */
#include "apps/mainmenu/block_access.hpp"

#include <array>

#include "platform/doscall/far_memory.hpp"
#include "platform/machine/program_io.hpp"

namespace mainmenu {

using pcsim::peekw;
using pcsim::pokew;

uint16_t BlockAccess::flags() const {
    return peekw(at(offsetof(LaunchBlock, flags)));
}
void BlockAccess::set_flags(uint16_t v) {
    pokew(at(offsetof(LaunchBlock, flags)), v);
}
int16_t BlockAccess::depth() const {
    return int16_t(peekw(at(offsetof(LaunchBlock, depth))));
}
void BlockAccess::set_depth(int16_t v) {
    pokew(at(offsetof(LaunchBlock, depth)), uint16_t(v));
}
int16_t BlockAccess::error() const {
    return int16_t(peekw(at(offsetof(LaunchBlock, error))));
}
// n must be an index within levels, since the record's address is computed from it directly.
int16_t BlockAccess::selected(int n) const {
    return int16_t(peekw(level(n) + uint16_t(offsetof(MenuLevelRecord, selected))));
}
void BlockAccess::set_selected(int n, int16_t v) {
    pokew(level(n) + uint16_t(offsetof(MenuLevelRecord, selected)), uint16_t(v));
}
void BlockAccess::set_handle(int n, int16_t h) {
    pokew(level(n) + uint16_t(offsetof(MenuLevelRecord, handle)), uint16_t(h));
    const std::array<uint8_t, sizeof(MenuLevelRecord::rest)> zeros{};
    pcsim::doscall::copy_to_far(level(n) + uint16_t(offsetof(MenuLevelRecord, rest)), zeros);
}

std::string BlockAccess::command() const {
    return pcsim::doscall::get_asciz(at(offsetof(LaunchBlock, command)), kCommandSize - 1);
}
// The cut at kCommandSize - 1 leaves the last byte of the field for the terminating NUL.
void BlockAccess::set_command(std::string_view text) {
    pcsim::doscall::put_asciz(at(offsetof(LaunchBlock, command)), text.substr(0, kCommandSize - 1));
}
std::string BlockAccess::config_path() const {
    return pcsim::doscall::get_asciz(at(offsetof(LaunchBlock, config_path)),
                                     sizeof(LaunchBlock::config_path) - 1);
}

}  // namespace mainmenu
