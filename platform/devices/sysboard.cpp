/*
 * Models the system-board registers, the on-board port addresses derived from them, and the text
 * report of the board. The constructor checks the profile and keeps the power-on values;
 * power_on() copies those into the shared state, which in8 and out8 then work on. Speed is pushed
 * to the processor whenever C00h changes, while the port bases, the EEPROM page and the map
 * window's gate are worked out from the state at each use.
 */
#include "platform/devices/sysboard.hpp"

#include <cstdio>
#include <string>

#include "platform/devices/cpu_registers.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {

constexpr uint32_t kCr0CacheDisable = 1u << 30;

uint8_t board_byte(const ProfileTable& root, std::string_view key) {
    // An absent key counts as 0; one that is present must fit a byte.
    return uint8_t(root.has(key) ? fault_int(root, key, 0, 0xFF) : 0);
}

// The on-board port among a [[parallel]] or [[serial]] list, checked against where the board puts it.
bool onboard_port(const ProfileTable& root, std::string_view list, uint16_t placed, const char* reg) {
    bool found = false;
    for (const ProfileTable& t : root.tables(list)) {
        if (!t.get_bool("onboard", false)) continue;
        if (found) t.fail("onboard", "only one on-board port of a kind");
        found = true;
        // A table without a base gets -1, which no 16-bit port equals, so it is refused below.
        int64_t base = t.get_int("base", -1);
        if (base != placed) {
            char where[64];
            std::snprintf(where, sizeof where, "the board's %s puts its on-board port at %Xh", reg, placed);
            t.fail("base",
                   placed ? where : std::string("the board's ") + reg + " turns its on-board port off");
        }
    }
    return found;
}

}  // namespace

uint16_t SystemBoard::parallel_base_of(uint8_t c01) {
    // Indexed by bits 0-1: C01h = 02h gives 378h, and 0 means off.
    static constexpr uint16_t kBases[4] = {0, 0x3BC, 0x378, 0x278};
    return kBases[c01 & kC01ParallelMask];
}

uint16_t SystemBoard::serial_base_of(uint8_t c00) {
    // Both 0 and 3 turn the port off.
    static constexpr uint16_t kBases[4] = {0, 0x3F8, 0x2F8, 0};
    return kBases[c00 & kC00SerialMask];
}

SystemBoard::SystemBoard(Machine& m, SystemBoardState* s) : m_(m), s_(s), eeprom_(m.profile(), s) {
    const ProfileTable& root = m.profile().root();
    if (std::optional<ProfileTable> t = root.table("system_board")) t->check_keys({"c00", "c01", "c00_bit7"});
    power_c00_ = board_byte(root, "system_board.c00");
    power_c01_ = board_byte(root, "system_board.c01");
    bit7_ = root.get_bool("system_board.c00_bit7", false);
    // The bases are checked against the power-on bytes, since a program may move the ports later.
    onboard_lpt_ = onboard_port(root, "parallel", parallel_base_of(power_c01_), "C01h");
    onboard_com_ = onboard_port(root, "serial", serial_base_of(power_c00_), "C00h");
    std::string fixed = root.get_string("faults.board_fixed", "");
    if (fixed == "lpt") {
        fixed_lpt_ = true;
    } else if (fixed == "com") {
        fixed_com_ = true;
    } else if (!fixed.empty()) {
        root.fail("faults.board_fixed", "expected \"lpt\" or \"com\", not \"" + fixed + "\"");
    }
    speed_dead_ = root.get_bool("faults.board_speed_dead", false);
    c03_stuck_ = StuckBit::read(root, "faults.board_c03_stuck", 7);
    CpuRegisters refuse_a_bad_fault(m.profile());  // the processor checks' fault, read when they run
    // The map gets a function rather than a flag, so it sees C00h bit 6 as it is at each call and
    // out8 need not tell it of a change. The state must outlive the map.
    map_ = std::make_unique<MapSram>(m, s, [s] { return (s->c00 & kC00MapOpen) != 0; });
}

void SystemBoard::claim(Machine& m) {
    // C02h is left out of the claims: it belongs to the i860 board.
    m.bus().claim(kBoardC00, kBoardC01, this);
    m.bus().claim(kBoardC03, kBoardC03, this);
    m.bus().claim(kEepromWindow, kEepromWindow + kEepromPageBytes - 1, this);
}

void SystemBoard::power_on() {
    // Bit 7 is kept out of the stored byte; in8 supplies it from the profile.
    s_->c00 = power_c00_ & uint8_t(~kC00Bit7);
    s_->c01 = power_c01_;
    s_->c03 = 0;
    map_->power_on();
    eeprom_.power_on();
    // Has to follow the store to c00, from which the processor's speed is derived.
    apply_speed();
}

void SystemBoard::apply_speed() {
    // Both bits are compared, so only 10b slows the processor: C00h = 21h does, 31h does not.
    m_.core().cpu.slowed = !speed_dead_ && (s_->c00 & kC00SpeedMask) == kC00SpeedSlow;
}

uint16_t SystemBoard::onboard_parallel_base() const {
    if (!onboard_lpt_) return 0;
    // Under the fault the address comes from the power-on byte, though C01h still stores and reads
    // back what was written.
    return parallel_base_of(fixed_lpt_ ? power_c01_ : s_->c01);
}

uint16_t SystemBoard::onboard_serial_base() const {
    if (!onboard_com_) return 0;
    return serial_base_of(fixed_com_ ? power_c00_ : s_->c00);
}

uint32_t SystemBoard::timed_read_ns(uint32_t phys) {
    // The two caches are switched separately: CR0 bit 30 for the processor's, C01h bit 4 for the
    // board's. Each bit turns its cache off when set.
    bool internal = !(m_.core().cpu.cr0 & kCr0CacheDisable);
    bool external = !(s_->c01 & kC01CacheOff);
    return map_->timed_read_ns(phys, internal, external);
}

uint8_t SystemBoard::in8(uint16_t port) {
    switch (port) {
        case kBoardC00:
            return uint8_t((s_->c00 & ~kC00Bit7) | (bit7_ ? kC00Bit7 : 0));
        case kBoardC01:
            return s_->c01;
        case kBoardC03:
            // Returns the page after the stuck bit, the same value that selects EEPROM bytes. With
            // bit 2 stuck at 1, writing 00h reads back 04h and selects page 4.
            return page();
        default:
            break;
    }
    if (port >= kEepromWindow && port < kEepromWindow + kEepromPageBytes)
        return eeprom_.read(page(), port - kEepromWindow);
    return 0xFF;
}

void SystemBoard::out8(uint16_t port, uint8_t v) {
    switch (port) {
        case kBoardC00:
            s_->c00 = v & uint8_t(~kC00Bit7);
            apply_speed();
            return;
        case kBoardC01:
            s_->c01 = v;
            return;
        case kBoardC03:
            s_->c03 = v;
            return;
        default:
            break;
    }
    if (port >= kEepromWindow && port < kEepromWindow + kEepromPageBytes) {
        // With bit 6 clear the write is dropped silently; reads through the window need no such
        // bit.
        if (s_->c00 & kC00MapOpen) eeprom_.write(page(), port - kEepromWindow, v);
    }
}

std::string system_board_report(Machine& m) {
    SystemBoard* board = m.find_device<SystemBoard>();
    if (!board) return {};
    std::string out;
    char buf[16];
    // Goes through the machine's ports and not the board, so C02h and C04h-C06h show whatever
    // device answers there.
    for (uint16_t port = kBoardC00; port <= 0xC06; ++port) {
        std::snprintf(buf, sizeof buf, "%03Xh %02X\n", port, m.in8(port));
        out += buf;
    }
    for (int n = 0; n < kMapEntries; ++n) {
        uint8_t v = board->map().entry(n);
        if (v == MapSram::power_on_entry(n)) continue;
        std::snprintf(buf, sizeof buf, "map %d %02X\n", n, v);
        out += buf;
    }
    for (int page = 0; page < kEepromPages; ++page) {
        std::snprintf(buf, sizeof buf, "page %02X:", page);
        out += buf;
        for (int i = 0; i < kEepromPageBytes; ++i) {
            // Reads the EEPROM by page number directly, which leaves C03h as the program set it.
            std::snprintf(buf, sizeof buf, " %02X", board->eeprom().read(uint8_t(page), i));
            out += buf;
        }
        out += '\n';
    }
    return out;
}

}  // namespace pcsim
