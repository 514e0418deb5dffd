/*
 * Builds the overlay's file image in memory and ties its entry stub to ovl_entry. image_bytes()
 * lays the stub, board ID, defaults and CFG text at the offsets of layout.hpp, with zeros between
 * them. image_size() must give exactly the length built there, because Module places the records
 * right behind it.
 */
#include "overlay/boardovl/image.hpp"

#include <algorithm>

#include "overlay/boardovl/entry.hpp"
#include "overlay/boardovl/layout.hpp"
#include "platform/machine/machine.hpp"
#include "platform/machine/stub.hpp"
#include "platform/machine/stub_ids.hpp"

namespace boardovl {
namespace {

// The maker's code 2Ch B3h and the board's product byte 01h.
constexpr uint8_t kCarriedId[3] = {0x2C, 0xB3, 0x01};

// The factory defaults, in the order they are written.
std::vector<uint8_t> default_pairs() {
    // 30 pairs here, then 12, 1 and 8 more, make the 51 of kDefaultPairs. Register 0Bh comes
    // twice, so the order matters: the later 02h is the value to remain. The bank registers 20h
    // and 21h are left out and keep what they hold.
    std::vector<uint8_t> p = {0x0B, 0x82, 0x00, 0x00, 0x01, 0x03, 0x02, 0x00, 0x03, 0x03, 0x04, 0x12,
                              0x05, 0x03, 0x06, 0x00, 0x07, 0x01, 0x08, 0x01, 0x09, 0x90, 0x0A, 0x26,
                              0x0B, 0x02, 0x0E, 0x00, 0x10, 0x20, 0x11, 0x00, 0x12, 0x00, 0x13, 0x00,
                              0x14, 0x03, 0x15, 0x80, 0x16, 0x02, 0x17, 0x00, 0x18, 0x00, 0x19, 0x00,
                              0x1A, 0x00, 0x1B, 0x00, 0x1C, 0x00, 0x1D, 0x30, 0x1E, 0x00, 0x1F, 0x0C};
    for (uint8_t r = 0x22; r <= 0x2D; ++r) p.insert(p.end(), {r, 0x00});
    p.insert(p.end(), {0x32, 0x19});
    for (uint8_t r = 0x38; r <= 0x3F; ++r) p.insert(p.end(), {r, 0x00});
    return p;
}

}  // namespace

std::vector<uint8_t> image_bytes() {
    std::vector<uint8_t> b(kCfgOffset, 0);
    // The 16 stub bytes fill 0008h-0017h exactly, up to the board ID at 0018h.
    std::array<uint8_t, 16> stub = pcsim::stub_bytes({pcsim::kOverlayBoardEntry, 0, {}});
    std::copy(stub.begin(), stub.end(), b.begin() + kEntryOffset);
    std::copy(std::begin(kCarriedId), std::end(kCarriedId), b.begin() + kBoardIdOffset);
    std::vector<uint8_t> defaults = default_pairs();
    std::copy(defaults.begin(), defaults.end(), b.begin() + kDefaultsOffset);
    const std::string& cfg = cfg_text();
    b.insert(b.end(), cfg.begin(), cfg.end());
    b.push_back(0);
    return b;
}

size_t image_size() {
    return size_t(kCfgOffset) + cfg_text().size() + 1;
}

void register_entry(pcsim::Machine& m) {
    m.register_builtin(pcsim::kOverlayBoardEntry, ovl_entry);
}

}  // namespace boardovl
