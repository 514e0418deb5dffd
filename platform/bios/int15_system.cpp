// INT 15h, system services: the event waits (83h, 86h), the keyboard intercept (4Fh), the block
// move (87h), extended memory size (88h), device busy and interrupt complete (90h, 91h), the
// system configuration table (C0h), the extended BIOS data area's segment (C1h) and the EISA
// configuration memory (D8h). Other functions: CF=1, AH=86h.

#include <array>
#include <vector>

#include "platform/bios/bios_data_area.hpp"
#include "platform/bios/ebda.hpp"
#include "platform/bios/event_wait.hpp"
#include "platform/bios/handlers.hpp"
#include "platform/bios/key_script_feed.hpp"
#include "platform/bios/power_on_log.hpp"
#include "platform/bios/rom_layout.hpp"
#include "platform/devices/eisa_config.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {

void unsupported(Regs& r) {
    r.set_ah(0x86);
    r.set_cf(true);
}

void event_wait(Machine& m, Regs& r) {
    switch (r.al()) {
        case 0x00:
            if (!start_event_wait(m, {r.es, r.bx()}, uint32_t(r.cx()) << 16 | r.dx())) {
                r.set_ah(0x80);
                r.set_cf(true);
                return;
            }
            break;
        case 0x01:
            cancel_event_wait(m);
            break;
        default:
            unsupported(r);
            return;
    }
    r.set_cf(false);
}

// Waits CX:DX microseconds with interrupts enabled; the wait's own flag is 0040:00A0. A clock
// whose periodic interrupt never comes would hold the machine here for good: the wait gives up,
// with CF set, once twice its time and a second more have passed.
void wait(Machine& m, Regs& r) {
    BiosDataArea& b = bda(m);
    end_port_poll_run(m);
    constexpr uint32_t kPresentedWaitUs = 500000;  // a pause that long shows the operator a screen
    const uint32_t us = uint32_t(r.cx()) << 16 | r.dx();
    if (us >= kPresentedWaitUs) m.present();
    if (!start_event_wait(m, {kBdaSeg, uint16_t(offsetof(BiosDataArea, wait_active))}, us)) {
        r.set_ah(0x83);
        r.set_cf(true);
        return;
    }
    const uint64_t give_up = m.now() + 2 * uint64_t(us) * kNsPerUs + kNsPerSec;
    uint32_t saved = m.pushf();
    m.sti();
    while (!(b.wait_active & 0x80) && m.now() < give_up) m.idle();
    m.popf(saved);
    const bool done = b.wait_active & 0x80;
    if (!done) cancel_event_wait(m);
    b.wait_active = 0;
    r.set_cf(!done);
}

// AX=D801h: function CH of slot CL into the 320 bytes at DS:SI. AX=D802h: empty every slot, BX
// kept as the word of the last clear. AX=D803h: the CX bytes at DS:SI as the next slot's function
// blocks. Machines without EISA have no configuration memory and answer every D8xxh as unsupported.
void eisa_config_service(Machine& m, Regs& r) {
    EisaConfig* store = m.find_device<EisaConfig>();
    if (!store || r.al() < 0x01 || r.al() > 0x03) {
        unsupported(r);
        return;
    }
    if (r.al() == 0x02) {
        store->clear(r.bx());
        r.set_ah(eisa_config::kOk);
        r.set_cf(false);
        return;
    }
    if (r.al() == 0x03) {
        std::vector<uint8_t> bytes(r.cx());
        const FarPtr at{r.ds, r.si()};
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = m.peek8(at + uint16_t(i));
        uint8_t status = store->write_next_slot(bytes);
        r.set_ah(status);
        r.set_cf(status != eisa_config::kOk);
        return;
    }
    std::array<uint8_t, eisa_config::kBlockSize> block{};
    const auto [status, copied] = store->read(r.cl(), r.ch(), block);
    if (copied) {
        const FarPtr at{r.ds, r.si()};
        for (size_t i = 0; i < block.size(); ++i) m.poke8(at + uint16_t(i), block[i]);
    }
    r.set_ah(status);
    r.set_cf(status != eisa_config::kOk);
}

// The base and limit of a descriptor of the block move's table: base bytes 2-4 and 7, limit 0-1.
struct MoveDescriptor {
    uint32_t base;
    uint32_t limit;
};

MoveDescriptor move_descriptor(Machine& m, FarPtr at) {
    uint32_t base = uint32_t(m.peek8(at + 2)) | uint32_t(m.peek8(at + 3)) << 8 |
                    uint32_t(m.peek8(at + 4)) << 16 | uint32_t(m.peek8(at + 7)) << 24;
    return {base, m.peek16(at)};
}

// CX words from the table's source descriptor (10h) to its destination (18h), by physical address:
// the A20 gate does not apply. Nothing else of the table is written. A read that raises an NMI (a
// parity error) ends the move with AH=01h: the BIOS takes the NMI itself, the latch in port 61h
// stays for the caller.
void block_move(Machine& m, Regs& r) {
    FarPtr table{r.es, r.si()};
    uint32_t bytes = uint32_t(r.cx()) * 2;
    MoveDescriptor src = move_descriptor(m, table + 0x10);
    MoveDescriptor dst = move_descriptor(m, table + 0x18);
    if (r.cx() > 0x8000 || (bytes && (bytes - 1 > src.limit || bytes - 1 > dst.limit))) {
        r.set_ah(0x02);
        r.set_cf(true);
        return;
    }
    Memory& mem = m.mem();
    CpuState& cpu = m.core().cpu;
    const uint8_t blocked = cpu.nmi_blocked;
    cpu.nmi_blocked = 1;
    mem.move8(src.base, dst.base, bytes);
    const bool parity = mem.stopped_for_nmi();
    cpu.nmi_blocked = blocked;
    if (parity) {
        cpu.nmi_pending = 0;
        r.set_ah(0x01);
        r.set_cf(true);
        return;
    }
    r.set_ah(0x00);
    r.set_cf(false);
}

}  // namespace

void bios_int15(Machine& m, Regs& r) {
    switch (r.ah()) {
        case 0x4F:
            r.set_cf(true);  // keep the scan code
            break;
        case 0x83:
            event_wait(m, r);
            break;
        case 0x86:
            wait(m, r);
            break;
        case 0x90:  // device busy, 91h interrupt complete: nothing waits on them here
        case 0x91: {
            // [faults] int15_9000_carry: the fixed disk's busy call answers with a carry.
            bool carry = r.ax() == 0x9000 && m.profile().root().get_bool("faults.int15_9000_carry", false);
            r.set_ah(0x00);
            r.set_cf(carry);
            break;
        }
        case 0x87:
            block_move(m, r);
            break;
        case 0x88: {
            uint32_t kb = m.profile().extended_memory_kb();
            r.set_ax(uint16_t(kb > 0xFFFF ? 0xFFFF : kb));
            r.set_cf(false);
            break;
        }
        case 0x21:
            // machine.power_on_log = false: a BIOS without the service.
            if (r.al() != 0x00 || !m.profile().root().get_bool("machine.power_on_log", true)) {
                unsupported(r);
                break;
            }
            // The power-on error log: BX codes at ES:DI.
            r.set_bx(m.mem().read8(kPowerOnLogCount.linear()));
            r.es = kPowerOnLogCodes.seg;
            r.set_di(kPowerOnLogCodes.off);
            r.set_ah(0x00);
            r.set_cf(false);
            break;
        case 0xD8:
            eisa_config_service(m, r);
            break;
        case 0xC1:
            r.es = uint16_t(ebda_base(m) >> 4);
            r.set_cf(false);
            break;
        case 0xC0:
            r.es = kBiosSeg;
            r.set_bx(kRomConfigTable);
            r.set_ah(0x00);
            r.set_cf(false);
            break;
        default:
            unsupported(r);
            break;
    }
}

}  // namespace pcsim
