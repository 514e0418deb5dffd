/*
 * Serves byte reads and writes on an array in the shared board state, applying the profile's
 * faults on the way. Reads and writes both go through decode, so they agree on which page an
 * address means. The stuck bit alters only the value returned, not the stored byte.
 */
#include "platform/devices/cfg_eeprom.hpp"

#include <cstring>

#include "platform/machine/profile.hpp"

namespace pcsim {

CfgEeprom::CfgEeprom(const Profile& p, SystemBoardState* s) : s_(s) {
    const ProfileTable& root = p.root();
    stuck_ = StuckBit::read(root, "faults.eeprom_stuck", 7, {"page", "byte"});
    if (stuck_.planted) {
        ProfileTable t = *root.table("faults.eeprom_stuck");
        stuck_page_ = int(fault_int(t, "page", 0, kEepromPages - 1));
        stuck_byte_ = int(fault_int(t, "byte", 0, kEepromPageBytes - 1));
    }
    if (root.has("faults.eeprom_page_bit_ignored"))
        ignored_page_bit_ = int(fault_int(root, "faults.eeprom_page_bit_ignored", 0, 7));
    write_dead_ = root.get_bool("faults.eeprom_write_dead", false);
}

void CfgEeprom::power_on() {
    // The flag sits in the same state as the contents, so a later power-on keeps what was written.
    if (s_->eeprom_made) return;
    std::memset(s_->eeprom, 0xFF, sizeof s_->eeprom);
    s_->eeprom_made = 1;
}

uint8_t CfgEeprom::decode(uint8_t page) const {
    // With bit 3 ignored, page 0Ah lands on page 02h.
    return ignored_page_bit_ < 0 ? page : uint8_t(page & ~(1u << ignored_page_bit_));
}

uint8_t CfgEeprom::read(uint8_t page, int byte) const {
    uint8_t p = decode(page);
    uint8_t v = s_->eeprom[p][byte];
    // Matched after decoding, so the stuck bit shows through each page number that decodes to this
    // page.
    if (stuck_.planted && p == stuck_page_ && byte == stuck_byte_) v = uint8_t(stuck_.apply(v));
    return v;
}

void CfgEeprom::write(uint8_t page, int byte, uint8_t v) {
    if (!write_dead_) s_->eeprom[decode(page)][byte] = v;
}

}  // namespace pcsim
