// INT 17h, the printer service, as the AT's BIOS: ports from the BIOS data area's LPT table,
// time-outs from 0040:0078 + port.
//   AH=00h  prints AL: the data, a wait for not busy, a strobe (control 0Dh, then 0Ch)
//   AH=01h  initialises the printer: control 08h, a short delay, 0Ch
//   AH=02h  the status
// Every call answers AH = (status AND F8h) XOR 48h, with bit 0 set after a time-out.

#include "platform/bios/bios_data_area.hpp"
#include "platform/bios/handlers.hpp"
#include "platform/bios/port_wait.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {
constexpr uint64_t kInitPulseNs = 100000;  // INIT held low for 100 us
}  // namespace

void bios_int17(Machine& m, Regs& r) {
    const uint16_t n = r.dx();
    if (n >= 3) return;
    BiosDataArea& b = bda(m);
    const uint16_t base = b.lpt_base[n];
    if (base == 0) return;
    const uint16_t status_port = uint16_t(base + 1), control_port = uint16_t(base + 2);
    bool timed_out = false;
    switch (r.ah()) {
        case 0x00:
            m.out8(base, r.al());
            timed_out = !wait_for_port(m, b.lpt_timeout[n], [&] { return (m.in8(status_port) & 0x80) != 0; });
            if (!timed_out) {
                m.out8(control_port, 0x0D);
                m.out8(control_port, 0x0C);
            }
            break;
        case 0x01: {
            m.out8(control_port, 0x08);
            uint64_t until = m.now() + kInitPulseNs;
            while (m.now() < until) m.idle();
            m.out8(control_port, 0x0C);
            break;
        }
        case 0x02:
            break;
        default:
            return;
    }
    uint8_t status = uint8_t((m.in8(status_port) & 0xF8) ^ 0x48);
    r.set_ah(uint8_t(status | (timed_out ? 0x01 : 0x00)));
}

}  // namespace pcsim
