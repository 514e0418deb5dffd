/*
 * Takes the maker's status reports through INT 10h and keeps the last one in the BIOS area. A
 * report is announced by one call and copied from guest memory by the next; the copy also counts
 * it and writes a trace record. The reader for tests and tools works from that stored state alone.
 */
#include "platform/bios/status_display.hpp"

#include <algorithm>
#include <cstring>

#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {

bool maker_machine(Machine& m) {
    return !m.profile().root().get_string("machine.maker", "").empty();
}

}  // namespace

StatusDisplayState& status_display_state(Machine& m) {
    static_assert(kStatusDisplayOffset + sizeof(StatusDisplayState) <= kBiosAreaSize);
    return *reinterpret_cast<StatusDisplayState*>(m.state().area_base(Area::bios) + kStatusDisplayOffset);
}

// The report is read up to its FFh, at most kStatusTextMax bytes, never past its segment.
bool bios_status_display(Machine& m, Regs& r) {
    if (!maker_machine(m)) return false;
    StatusDisplayState& s = status_display_state(m);
    switch (r.ax()) {
        case 0xAA0E:
            s.announced = 1;
            return true;
        case 0xAA0F: {
            size_t n = 0;
            // The offset is 32 bits wide so that it can pass FFFFh: with DI=FFFEh at most two
            // bytes are read, instead of wrapping to the segment's start.
            for (uint32_t off = r.di(); n < kStatusTextMax && off <= 0xFFFF; ++off, ++n) {
                uint8_t c = m.mem().read8(m.mem().linear({r.es, uint16_t(off)}));
                if (c == 0xFF) break;
                s.text[n] = char(c);
            }
            // n is at most 127 here, so the NUL still fits the 128-byte array.
            s.text[n] = '\0';
            s.length = uint8_t(n);
            s.announced = 0;
            ++s.reports;
            m.trace().record(m.now(), TraceKind::bios_status, uint16_t(n), s.reports);
            return true;
        }
        default:
            return false;
    }
}

std::string last_status_report(Machine& m) {
    const StatusDisplayState& s = status_display_state(m);
    return std::string(s.text, std::min<size_t>(s.length, kStatusTextMax));
}

}  // namespace pcsim
