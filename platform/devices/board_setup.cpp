/*
 * Answers the set-up mode ports from a BoardSetupState kept outside the object. Ports 94h and 96h
 * merely store what is written; each access to the other ports then looks at the stored pair to
 * decide whether the board, or on an MCA machine a POS slot, is selected. The constructor reads
 * what the profile fixes, while power_on fills the state, so it must run before the ports are
 * used.
 */
#include "platform/devices/board_setup.hpp"

#include "platform/devices/disk_spec.hpp"
#include "platform/devices/vga.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

using namespace board_setup;

BoardSetup::BoardSetup(Machine& m, BoardSetupState* s) : m_(m), s_(s) {
    const ProfileTable& root = m.profile().root();
    // Held in 64 bits until the range is checked: 10000h narrowed first would pass as 0.
    int64_t id = root.get_int("machine.board_id", 0xFFFF);
    if (id < 0 || id > 0xFFFF) root.fail("machine.board_id", "a 16-bit identifier is 0-FFFFh");
    board_id_ = uint16_t(id);
    colour_monitor_ = !mono_monitor_of(m.profile());
    mca_ = root.get_bool("machine.mca", false);
    // Slots that no adapter fills keep FFFFh, the answer of an empty slot.
    pos_ids_.fill(0xFFFF);
    if (mca_) {
        for (const McaAdapterSpec& a : read_disk_config(m.profile()).mca_adapters)
            pos_ids_[size_t(a.slot)] = a.pos_id;
    }
}

void BoardSetup::claim(Machine& m) {
    m.bus().claim(kSystemSetupPort, kSystemSetupPort, this);
    m.bus().claim(kAdapterSetupPort, kAdapterSetupPort, this);
    m.bus().claim(kIdLowPort, kIdHighPort, this);
    m.bus().claim(kMonitorPort, kMonitorPort, this);
    m.bus().claim(kSetupRegisterPort, kSetupRegisterPort, this);
}

void BoardSetup::power_on() {
    const ProfileTable& root = m_.profile().root();
    int64_t zero = root.get_int("faults.board_id_zero_reads", 0);
    if (zero < 0) root.fail("faults.board_id_zero_reads", "must not be negative");
    *s_ = {};
    s_->port94 = kSystemSetupOff;
    s_->port96 = kAdapterSetupOff;
    s_->port107 = kSetupRegisterPowerOn;
    s_->zero_reads_left = uint32_t(zero);
}

uint8_t BoardSetup::in8(uint16_t port) {
    switch (port) {
        case kSystemSetupPort:
            return s_->port94;
        case kAdapterSetupPort:
            return s_->port96;
        case kIdLowPort:
        case kIdHighPort: {
            // Tested before setup_mode(), which is false while 96h is non-zero. With 96h = 0Ah,
            // bit 3 is set and bits 0-2 pick slot 2.
            if (mca_ && (s_->port96 & kPosSetup)) {
                uint16_t id = pos_ids_[s_->port96 & kPosSlotMask];
                return port == kIdLowPort ? uint8_t(id) : uint8_t(id >> 8);
            }
            if (!setup_mode()) return 0xFF;
            if (s_->zero_reads_left) {
                s_->id_ports_read |= port == kIdLowPort ? 1 : 2;
                // A reading counts once both ports were read, in either order; reading one port
                // twice uses up nothing.
                if (s_->id_ports_read == 3) {
                    s_->id_ports_read = 0;
                    --s_->zero_reads_left;
                }
                return 0;
            }
            return port == kIdLowPort ? uint8_t(board_id_) : uint8_t(board_id_ >> 8);
        }
        case kSetupRegisterPort:
            return setup_mode() ? s_->port107 : 0xFF;
        case kMonitorPort:
            if (!setup_mode() || board_id_ != kTypeBBoard) return 0xFF;
            return colour_monitor_ ? 0xFF : uint8_t(0xFF & ~kMonitorColour);
        default:
            return 0xFF;
    }
}

void BoardSetup::out8(uint16_t port, uint8_t v) {
    switch (port) {
        case kSystemSetupPort:
            s_->port94 = v;
            break;
        case kAdapterSetupPort:
            s_->port96 = v;
            break;
        case kSetupRegisterPort:
            if (setup_mode()) s_->port107 = v;
            break;
        default:
            break;
    }
}

}  // namespace pcsim
