/*
 * Turns the profile's board identifiers into port answers and a control byte per slot. The
 * constructor fills ids_ once, and whether an entry is set then decides what power_on enables,
 * which ports claim takes and what in8 answers. The control bytes sit in the shared state block,
 * where both port writes and the channel check callback installed by claim change them.
 */
#include "platform/devices/eisa_slots.hpp"

#include "platform/devices/system_control.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {

EisaId read_id(const ProfileTable& t, const char* text_key, const char* bytes_key) {
    if (auto text = t.find_string(text_key)) {
        if (auto id = compress_eisa_id(*text)) return *id;
        t.fail(text_key, "expected three capital letters and four hex digits, such as \"KES1021\"");
    }
    auto raw = t.find_int(bytes_key);
    if (!raw)
        t.fail(text_key,
               "a board needs its EISA identifier (" + std::string(text_key) + " or " + bytes_key + ")");
    if (*raw < 0 || *raw > 0xFFFFFFFFll) t.fail(bytes_key, "four bytes are 0-FFFFFFFFh");
    uint32_t v = uint32_t(*raw);
    // The highest byte goes to the first port: 2CB32110h is read as 2Ch, B3h, 21h, 10h.
    return EisaId{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

}  // namespace

EisaSlotIds::EisaSlotIds(const Machine& m, EisaSlotsState* s) : s_(s) {
    const ProfileTable& root = m.profile().root();
    if (root.has("machine.eisa_id") || root.has("machine.eisa_id_bytes")) {
        ids_[0] = read_id(*root.table("machine"), "eisa_id", "eisa_id_bytes");
    }
    for (const ProfileTable& s : root.tables("slot")) {
        auto n = s.find_int("number");
        if (!n) s.fail("number", "a [[slot]] needs its number");
        if (*n < 1 || *n > 15) s.fail("number", "EISA slots are numbered 1-15 (0 is the system board)");
        if (ids_[size_t(*n)]) s.fail("number", "slot " + std::to_string(*n) + " is given twice");
        ids_[size_t(*n)] = read_id(s, "id", "id_bytes");
    }
}

void EisaSlotIds::power_on() {
    for (int z = 0; z < eisa_slots::kSlots; ++z) s_->control[z] = ids_[size_t(z)] ? eisa_slots::kEnable : 0;
}

void EisaSlotIds::claim(Machine& m) {
    for (uint16_t z = 0; z < eisa_slots::kSlots; ++z) {
        // Slot 0 stops at C83h because it has no control port, while slot 1 takes 1C80h-1C84h.
        if (ids_[z])
            m.bus().claim(uint16_t(z << 12 | eisa_slots::kIdFirstPort),
                          uint16_t(z << 12 | (z ? eisa_slots::kControlPort : eisa_slots::kIdLastPort)), this);
    }
    if (MemoryFaults* f = m.memory_faults()) {
        // The callback holds on to this object and to the machine, so both must outlive its use.
        f->set_channel_check_sink([this, &m](int slot) {
            s_->control[slot] |= eisa_slots::kChannelCheck;
            if (SystemControl* sc = m.find_device<SystemControl>()) sc->channel_check();
        });
    }
}

void EisaSlotIds::out8(uint16_t port, uint8_t v) {
    if ((port & 0xFFF) != eisa_slots::kControlPort) return;
    uint8_t& c = s_->control[port >> 12];
    // The seen bit survives an ordinary write: with 03h stored, writing 01h leaves 03h and writing
    // 05h leaves 01h.
    c = uint8_t((c & eisa_slots::kChannelCheck) | (v & eisa_slots::kEnable));
    if (v & eisa_slots::kClearChannelCheck) c &= uint8_t(~eisa_slots::kChannelCheck);
}

uint8_t EisaSlotIds::in8(uint16_t port) {
    const auto& id = ids_[port >> 12];
    if (!id) return 0xFF;
    if ((port & 0xFFF) == eisa_slots::kControlPort) return s_->control[port >> 12];
    return (*id)[port & 3];
}

}  // namespace pcsim
