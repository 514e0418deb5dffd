/*
 * Models request latching, priority and acknowledgement for a cascaded pair of interrupt
 * controllers. set_line records requests in irr, highest_request picks the level to serve,
 * acknowledge or a poll moves it into isr, and an end-of-interrupt command clears it there. The
 * slave's request to the master is computed on demand rather than stored. The chip registers live
 * in the state behind s_, while the planted mask fault belongs to this object.
 */
#include "platform/devices/pic.hpp"

#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {
using namespace pic;
constexpr int kCascade = kCascadeIrq;

// Levels in priority order, highest first, for a given lowest-priority level.
int nth_priority(int lowest, int n) {
    // With lowest 7 the order is 0, 1, ... 7; with lowest 2 it is 3, 4, 5, 6, 7, 0, 1, 2.
    return (lowest + 1 + n) & 7;
}
}  // namespace

void Pic::claim(Machine& m) {
    m.bus().claim(kMasterCommandPort, kMasterDataPort, this);
    m.bus().claim(kSlaveCommandPort, kSlaveDataPort, this);
    m.bus().claim(kMasterElcrPort, kSlaveElcrPort, this);
    m.set_interrupt_controller(this);
}

// Leaves both chips operational without an initialisation sequence, as init_step is zeroed, but
// with every line masked.
void Pic::power_on() {
    for (int c = 0; c < 2; ++c) {
        Pic8259State& p = s_->chip[c];
        p = {};
        p.imr = 0xFF;
        p.lowest_priority = 7;
        p.vector_base = c == 0 ? kMasterVectors : kSlaveVectors;
        p.icw1 = kIcw1 | kIcw1NeedsIcw4;
        p.icw4 = kIcw4Mode8086;
    }
}

void Pic::begin_run() {
    for (Pic8259State& p : s_->chip) p.isr = 0;
}

uint8_t Pic::effective_irr(int chip) const {
    uint8_t irr = s_->chip[chip].irr;
    // Only an unmasked slave request that the slave's own priorities allow raises the cascade bit.
    // The call goes from chip 0 to chip 1 and no further, so the mutual recursion ends there.
    if (chip == 0 && highest_request(1) >= 0) irr |= 1u << kCascade;
    return irr;
}

int Pic::highest_in_service(int chip) const {
    const Pic8259State& p = s_->chip[chip];
    for (int n = 0; n < 8; ++n) {
        int lvl = nth_priority(p.lowest_priority, n);
        if (p.isr & (1u << lvl)) return lvl;
    }
    return -1;
}

int Pic::highest_request(int chip) const {
    const Pic8259State& p = s_->chip[chip];
    uint8_t req = uint8_t(effective_irr(chip) & ~p.imr);
    if (!req) return -1;
    // Walks from the highest priority down. With level 3 in service in the default order, a
    // request on 1 is found first and returned, while one on 5 is never reached.
    for (int n = 0; n < 8; ++n) {
        int lvl = nth_priority(p.lowest_priority, n);
        bool in_service = p.isr & (1u << lvl);
        // A level in service blocks itself and every lower level; the special mask mode lifts that
        // for the levels it masks in the ISR.
        if (in_service && !p.special_mask) {
            // In special fully nested mode the master's cascade input lets a higher slave request through.
            bool nested =
                chip == 0 && lvl == kCascade && (p.icw4 & kIcw4SpecialFullyNested) && (req & (1u << lvl));
            return nested ? lvl : -1;
        }
        if (req & (1u << lvl)) return lvl;
    }
    return -1;
}

bool Pic::interrupt_pending() const {
    return highest_request(0) >= 0;
}

uint8_t Pic::acknowledge() {
    Pic8259State& m = s_->chip[0];
    int lvl = highest_request(0);
    // No register changes for a spurious interrupt, so nothing is left in service; with base 08h
    // the vector is 0Fh.
    if (lvl < 0) return uint8_t(m.vector_base + 7);
    if (lvl == kCascade && !(m.irr & (1u << kCascade))) {
        Pic8259State& sl = s_->chip[1];
        int sl_lvl = highest_request(1);
        // A slave interrupt is in service on both chips, so its handler must end it on both. IRQ
        // 12 sets bit 4 on the slave and bit 2 here, and returns 74h with base 70h.
        if (!(m.icw4 & kIcw4AutoEoi)) m.isr |= 1u << kCascade;
        if (sl_lvl < 0) return uint8_t(sl.vector_base + 7);
        if (!(sl.icw4 & kIcw4AutoEoi)) sl.isr |= uint8_t(1u << sl_lvl);
        if (!(sl.elcr & (1u << sl_lvl))) sl.irr &= uint8_t(~(1u << sl_lvl));
        return uint8_t(sl.vector_base + sl_lvl);
    }
    if (!(m.icw4 & kIcw4AutoEoi)) m.isr |= uint8_t(1u << lvl);
    // An edge request is used up by the acknowledge. One marked as level in the ELCR stays, and
    // can interrupt again after the end-of-interrupt if the line is still high.
    if (!(m.elcr & (1u << lvl))) m.irr &= uint8_t(~(1u << lvl));
    return uint8_t(m.vector_base + lvl);
}

void Pic::set_line(int irq, bool high) {
    // IRQ 11 is chip 1, bit 3.
    Pic8259State& p = s_->chip[irq >> 3];
    uint8_t bit = uint8_t(1u << (irq & 7));
    bool was = p.lines & bit;
    p.lines = high ? (p.lines | bit) : (p.lines & ~bit);
    bool level = (p.elcr & bit) || (p.icw1 & kIcw1Level);
    if (level) {
        p.irr = high ? (p.irr | bit) : (p.irr & ~bit);
    } else if (high && !was) {
        // Needs a low-to-high change, so raising a line that is already high adds nothing.
        // Dropping an edge line leaves irr set, which is why pulse leaves a request behind.
        p.irr |= bit;
    }
}

void Pic::eoi(int chip, int level, bool rotate) {
    Pic8259State& p = s_->chip[chip];
    // highest_in_service gives -1 when nothing is in service; the shift below needs a real level,
    // and the rotation is skipped too.
    if (level < 0) return;
    p.isr &= uint8_t(~(1u << level));
    // The level just ended goes to the back: after ending level 3, level 4 is highest.
    if (rotate) p.lowest_priority = uint8_t(level);
}

uint8_t Pic::poll_read(int chip) {
    Pic8259State& p = s_->chip[chip];
    // Cleared before the search, so a poll command covers a single read even when nothing is
    // requested. A request on level 5 returns 85h.
    p.poll = 0;
    int lvl = highest_request(chip);
    if (lvl < 0) return 0;
    p.isr |= uint8_t(1u << lvl);
    if (!(p.elcr & (1u << lvl))) p.irr &= uint8_t(~(1u << lvl));
    return uint8_t(kPollRequest | lvl);
}

void Pic::write_command(int chip, uint8_t v) {
    Pic8259State& p = s_->chip[chip];
    // Tested before the other commands because bit 4 alone marks ICW1. It restarts initialisation
    // from any state; irr, the line levels and the ELCR are kept.
    if (v & kIcw1) {
        p.icw1 = v;
        p.imr = 0;
        p.isr = 0;
        p.read_isr = 0;
        p.special_mask = 0;
        p.lowest_priority = 7;
        if (!(v & kIcw1NeedsIcw4)) p.icw4 = 0;
        p.init_step = 2;
        return;
    }
    if ((v & kOcw3Mask) == kOcw3) {
        if (v & kOcw3Poll) p.poll = 1;
        // The register choice changes only when its enabling bit is set, so a plain poll command,
        // 0Ch, leaves the earlier choice in force.
        if (v & kOcw3ReadRegister) p.read_isr = v & kOcw3ReadIsr;
        if (v & kOcw3SetSpecialMask) p.special_mask = (v & kOcw3SpecialMask) ? 1 : 0;
        return;
    }
    int level = v & 7;
    switch (v & kOcw2CommandMask) {  // OCW2
        case kEoi:
            eoi(chip, highest_in_service(chip), false);
            break;
        case kSpecificEoi:
            eoi(chip, level, false);
            break;
        case kRotateOnEoi:
            eoi(chip, highest_in_service(chip), true);
            break;
        case kRotateOnSpecificEoi:
            eoi(chip, level, true);
            break;
        case kSetPriority:
            p.lowest_priority = uint8_t(level);
            break;
        default:
            break;
    }
}

void Pic::write_data(int chip, uint8_t v) {
    Pic8259State& p = s_->chip[chip];
    switch (p.init_step) {
        case 2:
            p.vector_base = v & 0xF8;
            // ICW1 decides which words follow: 11h steps 2, 3, 4, 0, while 13h (single) steps 2,
            // 4, 0. Until step 0 is reached, writes to this port do not change the mask.
            p.init_step = (p.icw1 & kIcw1Single) ? ((p.icw1 & kIcw1NeedsIcw4) ? 4 : 0) : 3;
            return;
        case 3:
            // The ICW3 value is not kept, as the cascade level is fixed at kCascade.
            p.init_step = (p.icw1 & kIcw1NeedsIcw4) ? 4 : 0;
            return;
        case 4:
            p.icw4 = v;
            p.init_step = 0;
            return;
        default:
            p.imr = v;
            if (chip == mask_fault_chip_)
                p.imr = mask_fault_value_ ? uint8_t(v | mask_fault_bit_) : uint8_t(v & ~mask_fault_bit_);
            return;
    }
}

uint8_t Pic::in8(uint16_t port) {
    switch (port) {
        case kMasterCommandPort:
        case kSlaveCommandPort: {
            int chip = port == kSlaveCommandPort;
            Pic8259State& p = s_->chip[chip];
            if (p.poll) return poll_read(chip);
            return p.read_isr ? p.isr : p.irr;
        }
        case kMasterDataPort:
            return s_->chip[0].imr;
        case kSlaveDataPort:
            return s_->chip[1].imr;
        case kMasterElcrPort:
            return s_->chip[0].elcr;
        case kSlaveElcrPort:
            return s_->chip[1].elcr;
        default:
            return 0xFF;
    }
}

void Pic::out8(uint16_t port, uint8_t v) {
    switch (port) {
        case kMasterCommandPort:
            write_command(0, v);
            break;
        case kSlaveCommandPort:
            write_command(1, v);
            break;
        case kMasterDataPort:
            write_data(0, v);
            break;
        case kSlaveDataPort:
            write_data(1, v);
            break;
        case kMasterElcrPort:
            s_->chip[0].elcr = v & kMasterElcrWritable;
            break;
        case kSlaveElcrPort:
            s_->chip[1].elcr = v & kSlaveElcrWritable;
            break;
        default:
            break;
    }
}

}  // namespace pcsim
