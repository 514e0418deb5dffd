// INT 14h, the serial-port service, as the AT's BIOS: ports from the BIOS data area's COM table,
// time-outs from 0040:007C + port.
//   AH=00h  AL = rate (bits 7-5: 110 to 9600 baud), parity (4-3), stop bits (2), word length (1-0):
//           sets the divisor and the line control; AH = line status, AL = modem status
//   AH=01h  sends AL: DTR and RTS on, waits for DSR, CTS, then THRE; AH = line status, bit 7 on a
//           time-out
//   AH=02h  receives: DTR on, waits for DSR, then data ready; AH = line status AND 1Eh (80h on a
//           time-out), AL the character
//   AH=03h  AH = line status, AL = modem status

#include "platform/bios/bios_data_area.hpp"
#include "platform/bios/handlers.hpp"
#include "platform/bios/port_wait.hpp"
#include "platform/devices/uart16x50.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {

constexpr uint16_t kDivisors[8] = {1047, 768, 384, 192, 96, 48, 24, 12};

}  // namespace

void bios_int14(Machine& m, Regs& r) {
    using namespace uart;
    const uint16_t n = r.dx();
    if (n >= 4) return;
    BiosDataArea& b = bda(m);
    const uint16_t base = b.com_base[n];
    if (base == 0) return;
    const uint8_t seconds = b.com_timeout[n];
    auto lsr = [&] { return m.in8(uint16_t(base + kLsr)); };
    auto msr = [&] { return m.in8(uint16_t(base + kMsr)); };
    auto status = [&] {
        uint8_t line = lsr();
        r.set_ax(uint16_t((line << 8) | msr()));
    };
    switch (r.ah()) {
        case 0x00: {
            const uint8_t al = r.al();
            const uint16_t divisor = kDivisors[al >> 5];
            m.out8(uint16_t(base + kLcr), kLcrDlab);
            m.out8(uint16_t(base + kData), uint8_t(divisor));
            m.out8(uint16_t(base + kIer), uint8_t(divisor >> 8));
            m.out8(uint16_t(base + kLcr), uint8_t(al & 0x1F));
            m.out8(uint16_t(base + kIer), 0);
            status();
            return;
        }
        case 0x01: {
            m.out8(uint16_t(base + kMcr), kMcrDtr | kMcrRts);
            bool ok = wait_for_port(m, seconds, [&] { return (msr() & kMsrDsr) != 0; }) &&
                      wait_for_port(m, seconds, [&] { return (msr() & kMsrCts) != 0; }) &&
                      wait_for_port(m, seconds, [&] { return (lsr() & kLsrThre) != 0; });
            if (!ok) {
                r.set_ah(uint8_t(lsr() | 0x80));
                return;
            }
            m.out8(uint16_t(base + kData), r.al());
            r.set_ah(lsr());
            return;
        }
        case 0x02: {
            m.out8(uint16_t(base + kMcr), kMcrDtr);
            bool ok = wait_for_port(m, seconds, [&] { return (msr() & kMsrDsr) != 0; }) &&
                      wait_for_port(m, seconds, [&] { return (lsr() & kLsrDr) != 0; });
            if (!ok) {
                r.set_ah(0x80);
                return;
            }
            uint8_t line = lsr();
            r.set_ax(uint16_t(((line & 0x1E) << 8) | m.in8(uint16_t(base + kData))));
            return;
        }
        case 0x03:
            status();
            return;
        default:
            return;
    }
}

}  // namespace pcsim
