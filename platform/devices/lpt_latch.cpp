/*
 * Keeps one byte for each of three fixed port addresses, 3BCh, 378h and 278h, in a state block it
 * is given; claim puts the bases named in the profile on the bus, and an address outside the three
 * reads FFh.
 */
#include "platform/devices/lpt_latch.hpp"

#include <string>

#include "platform/machine/machine.hpp"

namespace pcsim {

int LptLatches::index_of(uint16_t port) {
    for (int i = 0; i < 3; ++i) {
        if (kLptBases[i] == port) return i;
    }
    return -1;
}

uint8_t LptLatches::in8(uint16_t port) {
    int i = index_of(port);
    return i < 0 ? 0xFF : s_->data[i];
}

void LptLatches::out8(uint16_t port, uint8_t v) {
    int i = index_of(port);
    if (i >= 0) s_->data[i] = v;
}

void LptLatches::power_on() {
    *s_ = {};
}

uint8_t LptLatches::latch(uint16_t base) const {
    int i = index_of(base);
    return i < 0 ? 0xFF : s_->data[i];
}

std::vector<uint16_t> LptLatches::bases_of(const Profile& p) {
    const ProfileTable& root = p.root();
    if (!root.has("parallel")) return {0x378};
    std::vector<uint16_t> out;
    for (const ProfileTable& t : root.tables("parallel")) {
        int64_t base = t.get_int("base", -1);
        // The cast alone would let 0x10378 through as 0x378, hence the check of the uncut value; a
        // missing base arrives as -1, becomes FFFFh and is refused.
        if (index_of(uint16_t(base)) < 0 || base > 0xFFFF)
            t.fail("base", "expected 0x3BC, 0x378 or 0x278, not " + std::to_string(base));
        out.push_back(uint16_t(base));
    }
    return out;
}

void LptLatches::claim(Machine& m) {
    for (uint16_t base : bases_of(m.profile())) m.bus().claim(base, base, this);
}

}  // namespace pcsim
