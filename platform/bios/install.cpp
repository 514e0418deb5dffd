/*
 * Connects the BIOS handlers to the machine in two stages. Installing binds the BIOS state and
 * registers each handler under its stub id, without touching memory's vector table. Power-on then
 * builds the ROMs, points the vectors at the stubs and brings up the hardware and the data area,
 * with interrupts off until the disk work begins. One handler table serves both stages, which
 * keeps ids and vectors in step.
 */
#include "platform/bios/install.hpp"

#include "platform/bios/bios_state.hpp"
#include "platform/bios/board_init.hpp"
#include "platform/bios/data_area_power_on.hpp"
#include "platform/bios/fixed_disk.hpp"
#include "platform/bios/handlers.hpp"
#include "platform/bios/rom.hpp"
#include "platform/bios/rom_layout.hpp"
#include "platform/machine/machine.hpp"
#include "platform/machine/stub_ids.hpp"

namespace pcsim {

namespace {

// The default behind all 256 vectors: an interrupt nobody has claimed returns with nothing done.
void iret_handler(Machine&, Regs&) {}

// [faults] rom_byte = { address = 0xE0000-0xFFFFF, xor }: a ROM byte changed, its sum no longer 0.
void plant_rom_fault(Machine& m) {
    const ProfileTable& root = m.profile().root();
    std::optional<ProfileTable> t = root.table("faults.rom_byte");
    if (!t) return;
    t->check_keys({"address", "xor"});
    // The defaults lie outside the accepted ranges, so once the table is present, leaving out
    // either key is reported as an error.
    int64_t at = t->get_int("address", -1), x = t->get_int("xor", 0);
    if (at < 0xE0000 || at > 0xFFFFF) t->fail("address", "a ROM byte lies at E0000h-FFFFFh");
    if (x < 1 || x > 0xFF) t->fail("xor", "must be between 1 and 255");
    // Flips the chosen bits of the byte already there: 55h with an xor of 01h becomes 54h. An xor
    // of 0 would change nothing, hence its refusal above.
    m.mem().rom_write8(uint32_t(at), uint8_t(m.mem().read8(uint32_t(at)) ^ x));
}

struct VectorHandler {
    uint8_t vector;
    uint16_t id;
    BuiltinHandler fn;
};

constexpr VectorHandler kHandlers[] = {
    {0x08, kBiosInt08Timer, bios_int08},   {0x09, kBiosInt09Keyboard, bios_int09},
    {0x10, kBiosInt10Video, bios_int10},   {0x11, kBiosInt11Equipment, bios_int11},
    {0x12, kBiosInt12Memory, bios_int12},  {0x14, kBiosInt14Serial, bios_int14},
    {0x15, kBiosInt15System, bios_int15},  {0x16, kBiosInt16Keyboard, bios_int16},
    {0x17, kBiosInt17Printer, bios_int17}, {0x1A, kBiosInt1ATime, bios_int1a},
    {0x1B, kBiosInt1BBreak, bios_int1b},   {0x70, kBiosInt70Rtc, bios_int70},
    {0x02, kBiosInt02Nmi, bios_int02},     {0x75, kBiosInt75Coprocessor, bios_int75},
    {0x13, kBiosInt13Disk, bios_int13},    {0x40, kBiosInt40Diskette, bios_int40},
    {0x76, kBiosInt76Disk, bios_int76},    {0x0E, kBiosInt0EDiskette, bios_int0e},
    {0x74, kBiosInt74Aux, bios_int74},
};

// Data pointers in the vector table: video parameters, diskette parameters, the two halves of the
// 8x8 font.
constexpr struct {
    // These vectors hold addresses of tables in the BIOS segment, not of code, so they get no
    // stub.
    uint8_t vector;
    uint16_t off;
} kDataVectors[] = {
    {0x1D, kRomVideoParams},
    {0x1E, kRomDisketteParams},
    {0x1F, kRomFont8High},
    {0x43, kRomFont8Low},
};

}  // namespace

void install_bios(Machine& m) {
    bind_bios_state(m);
    m.register_builtin(kBuiltinIret, iret_handler);
    for (const auto& h : kHandlers) m.register_builtin(h.id, h.fn);
    m.register_builtin(kBiosIrqMaster, bios_irq_master);
    m.register_builtin(kBiosIrqSlave, bios_irq_slave);
    m.register_builtin(kBiosInt71Redirect, bios_int71_redirect);
    m.register_builtin(kBiosPowerOnEntry, bios_power_on_entry);
    install_keyboard_bios(m);
}

// Expects install_bios to have registered the handlers that the stubs lead to.
void bios_power_on(Machine& m) {
    m.cli();
    build_roms(m);
    // Has to follow build_roms, because it alters a byte of the finished ROM.
    plant_rom_fault(m);
    for (int v = 0; v < 256; ++v) m.set_vector(uint8_t(v), m.builtin_stub(kBuiltinIret));
    // The vectors are filled from the general to the particular, and later writes win. 0Eh first
    // gets the IRET stub, then the unexpected-IRQ stub, and at last the diskette handler from the
    // table. Reversing the order would bury the real handlers.
    for (uint8_t v = 0x0A; v <= 0x0F; ++v) m.set_vector(v, m.builtin_stub(kBiosIrqMaster));
    for (uint8_t v = 0x71; v <= 0x77; ++v) m.set_vector(v, m.builtin_stub(kBiosIrqSlave));
    m.set_vector(0x71, m.builtin_stub(kBiosInt71Redirect));
    for (const auto& h : kHandlers) m.set_vector(h.vector, m.builtin_stub(h.id));
    for (const auto& d : kDataVectors) m.set_vector(d.vector, {kBiosSeg, d.off});

    init_interrupt_controllers(m);
    init_system_timer(m);
    init_real_time_clock(m);
    init_data_area(m);
    bios_state(m) = {};
    // Interrupts come on only after the vectors, controllers and data area are ready, and before
    // the disk work, since the fixed-disk power-on needs them enabled.
    m.sti();
    diskette_power_on(m);
    fixed_disk_power_on(m);
}

}  // namespace pcsim
