/*
 * Gives the guest a byte store behind an address latch and a data port. The guest writes the low
 * and high address bytes, then reads or writes the data port, which acts on the latched address
 * and does not advance it. Some addresses are answered by the monitor setting or a small mailbox
 * state machine instead of the store. Address, contents and mailbox state share one state
 * structure, whose contents are filled once and survive later power-ons.
 */
#include "platform/devices/xcmos.hpp"

#include <algorithm>

#include "platform/devices/board_setup.hpp"
#include "platform/devices/vga.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

void Xcmos::claim(Machine& m) {
    m.bus().claim(xcmos::kAddressLowPort, xcmos::kDataPort, this);
}

void Xcmos::power_on() {
    s_->address = xcmos::kParkedAddress;
    s_->mailbox_status = s_->mailbox_answer = s_->mailbox_step = 0;
    // The address latch and mailbox restart at each power-on, but the stored bytes are kept once
    // they have been set up.
    if (s_->initialised) return;
    std::fill(std::begin(s_->data), std::end(s_->data), 0);
    for (const ProfileTable& o : m_.profile().root().tables("post.xcmos")) {
        o.check_keys({"address", "value"});
        if (!o.has("address") || !o.has("value")) o.fail("address", "an override needs address and value");
        int64_t a = o.get_int("address", 0), v = o.get_int("value", 0);
        if (a < 0 || a >= int64_t(kXcmosSize)) o.fail("address", "extended CMOS addresses are 0-1FFFh");
        if (v < 0 || v > 0xFF) o.fail("value", "a byte is 0-255");
        // Overrides are applied in table order, so a later entry for the same address replaces an
        // earlier one.
        s_->data[a] = uint8_t(v);
    }
    s_->initialised = 1;
}

bool Xcmos::reachable(uint16_t addr) const {
    if (!store_ || addr >= kXcmosSize) return false;
    // Bytes from kOpenBytes up also need the board setup to have opened them; with no setup device
    // they stay closed.
    return addr < xcmos::kOpenBytes || (setup_ && setup_->xcmos_high_open());
}

uint8_t Xcmos::in8(uint16_t port) {
    switch (port) {
        case xcmos::kAddressLowPort:
            return uint8_t(s_->address);
        case xcmos::kAddressHighPort:
            return uint8_t(s_->address >> 8);
        default:
            // The special addresses are tested before reachable(), so they answer even when the
            // store is closed or absent.
            if (s_->address == xcmos::kMonitorSense)
                return mono_monitor_of(m_.profile()) ? 0x00 : xcmos::kMonitorColour;
            if (mailbox_ && (s_->address == xcmos::kMailboxStatus || s_->address == xcmos::kMailboxData))
                return read_mailbox(s_->address);
            // Unreachable bytes read FFh, and out8() drops writes to them.
            return reachable(s_->address) ? s_->data[s_->address] : 0xFF;
    }
}

void Xcmos::out8(uint16_t port, uint8_t v) {
    switch (port) {
        case xcmos::kAddressLowPort:
            // Each address port replaces its own half: with 1234h latched, writing 56h to the low
            // port gives 1256h. The latch holds all 16 bits, so reachable() has to check the
            // range.
            s_->address = uint16_t((s_->address & 0xFF00) | v);
            break;
        case xcmos::kAddressHighPort:
            s_->address = uint16_t((s_->address & 0x00FF) | v << 8);
            break;
        default:
            if (mailbox_ && (s_->address == xcmos::kMailboxStatus || s_->address == xcmos::kMailboxData))
                write_mailbox(s_->address, v);
            else if (reachable(s_->address))
                s_->data[s_->address] = v;
            break;
    }
}

uint8_t Xcmos::read_mailbox(uint16_t addr) {
    if (addr == xcmos::kMailboxStatus) return s_->mailbox_status;
    // Reading the answer withdraws the waiting flag but keeps the byte, so a repeated read returns
    // the same value. Reading the status changes nothing.
    s_->mailbox_status &= uint8_t(~xcmos::kMailboxAnswerWaits);
    return s_->mailbox_answer;
}

void Xcmos::write_mailbox(uint16_t addr, uint8_t v) {
    if (addr == xcmos::kMailboxData) {
        // The byte written does not matter: any data write posts the same fixed answer.
        s_->mailbox_answer = xcmos::kMailboxAnswer;
        s_->mailbox_status |= xcmos::kMailboxAnswerWaits;
        return;
    }
    // Ready needs kMailboxOpen1 and then kMailboxOpen2 as consecutive status writes. Another value
    // in between resets the step, while a repeated kMailboxOpen1 keeps the sequence alive.
    if (s_->mailbox_step == 1 && v == xcmos::kMailboxOpen2) {
        s_->mailbox_status |= xcmos::kMailboxReady;
        s_->mailbox_step = 0;
        return;
    }
    s_->mailbox_step = v == xcmos::kMailboxOpen1 ? 1 : 0;
}

}  // namespace pcsim
