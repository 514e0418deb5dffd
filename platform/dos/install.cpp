/*
 * Brings the simulated DOS up on a Machine and serves its smaller interrupts. install_dos binds
 * the state area and registers the host handlers by id; dos_power_on later resets that state,
 * writes stubs for those ids into simulated memory and points interrupt vectors at them.
 * dos_begin_run starts a run on whatever state it finds, powering on first when the state carries
 * no magic. The memory calls at the end pass through to the block allocator, with a switch that
 * makes allocations fail on purpose.
 */
#include "platform/dos/breaks.hpp"
#include "platform/dos/char_devices.hpp"
#include "platform/dos/console.hpp"
#include "platform/dos/country.hpp"
#include "platform/dos/critical.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/dos_state.hpp"
#include "platform/dos/int21.hpp"
#include "platform/dos/kernel.hpp"
#include "platform/dos/layout.hpp"
#include "platform/dos/process.hpp"
#include "platform/machine/machine.hpp"
#include "platform/machine/stub.hpp"
#include "platform/machine/stub_ids.hpp"
#include "platform/storage/drive_media.hpp"

namespace pcsim::dos {
namespace {

void int20_handler(Machine& m, Regs&) {
    m.terminate(TermType::normal, 0);
}

void int22_handler(Machine&, Regs&) {}

void int29_handler(Machine& m, Regs& r) {
    con_out(m, r.al());
}

// AH=13h exchanges DOS's two disk handler records with DS:DX and ES:BX; other functions return
// as they came.
void int2f_handler(Machine& m, Regs& r) {
    if (r.ah() != 0x13) return;
    DosState& s = dos_state(m);
    const FarPtr rom = m.builtin_stub(kBiosInt13Disk);  // a state made before the records were kept
    // A packed value of zero counts as no record, and the ROM entry is handed out in its place.
    FarPtr handler = s.disk_handler ? FarPtr::from_packed(s.disk_handler) : rom;
    FarPtr halt = s.disk_halt_handler ? FarPtr::from_packed(s.disk_halt_handler) : rom;
    // DS:DX and ES:BX are both input and output, so the old records are already in locals before
    // the state and then the registers are overwritten.
    s.disk_handler = FarPtr{r.ds, r.dx()}.packed();
    s.disk_halt_handler = FarPtr{r.es, r.bx()}.packed();
    r.ds = handler.seg;
    r.set_dx(handler.off);
    r.es = halt.seg;
    r.set_bx(halt.off);
}

}  // namespace

DosState& dos_state(Machine& m) {
    return m.state().area<DosState>(Area::dos);
}

DosKernel& kernel(Machine& m) {
    DosKernel* k = m.find_device<DosKernel>();
    if (!k) m.fatal("DOS is not installed in this program");
    return *k;
}

void install_dos(Machine& m) {
    m.state().bind_area(Area::dos, sizeof(DosState), "DOS");
    storage::media_area(m);
    m.add_device(std::make_unique<DosKernel>(m));
    m.register_builtin(kDosInt20, int20_handler);
    m.register_builtin(kDosInt21, int21_handler);
    m.register_builtin(kDosInt22, int22_handler);
    m.register_builtin(kDosInt23, int23_default);
    m.register_builtin(kDosInt24, int24_default);
    m.register_builtin(kDosInt1B, int1b_handler);
    m.register_builtin(kDosInt29, int29_handler);
    m.register_builtin(kDosInt2F, int2f_handler);
    m.register_builtin(kDosCaseMap, case_map_handler);
    m.set_terminate_handler([&m](TermType term, uint8_t code) { end_program(m, term, code); });
}

namespace {

// The diskette parameter table in RAM at 0000:0522, where DOS keeps its copy of the BIOS's: vector
// 1Eh points at it, and its sectors per track are the largest the machine's drives take.
void copy_diskette_table(Machine& m) {
    constexpr uint32_t kTableCopy = 0x522;
    constexpr uint8_t kSectorsByType[5] = {0, 9, 15, 9, 18};
    // The source is found through vector 1Eh, so the copy has to be made before that vector is
    // turned to the new table.
    uint32_t rom = m.mem().linear(m.vector(0x1E));
    for (uint32_t i = 0; i < 11; ++i) m.mem().write8(kTableCopy + i, m.mem().read8(rom + i));
    // Port 70h selects the CMOS byte that port 71h then returns, with one drive type in each
    // nibble. A byte of 42h gives types 4 and 2, so 18 and 15 sectors, and 18 wins.
    m.out8(0x70, 0x10);
    uint8_t types = m.in8(0x71);
    uint8_t largest = 0;
    for (uint8_t t : {uint8_t(types >> 4), uint8_t(types & 0x0F)})
        if (t < 5 && kSectorsByType[t] > largest) largest = kSectorsByType[t];
    // With no known type in either nibble the copied value stays.
    if (largest) m.mem().write8(kTableCopy + 4, largest);
    m.set_vector(0x1E, {0, uint16_t(kTableCopy)});
}

}  // namespace

void dos_power_on(Machine& m) {
    DosState& s = dos_state(m);
    // Clears everything from an earlier power-on; the magic and the disk records must be set after
    // this.
    s = DosState{};
    s.magic = kDosStateMagic;
    for (uint16_t id : {kDosInt20, kDosInt21, kDosInt22, kDosInt23, kDosInt24, kDosInt1B, kDosInt29,
                        kDosCaseMap, kDosInt2F}) {
        m.write_builtin_stub(id);
    }
    m.set_vector(0x20, m.builtin_stub(kDosInt20));
    m.set_vector(0x21, m.builtin_stub(kDosInt21));
    m.set_vector(0x1B, m.builtin_stub(kDosInt1B));
    m.set_vector(0x29, m.builtin_stub(kDosInt29));
    m.set_vector(0x2F, m.builtin_stub(kDosInt2F));
    s.disk_handler = s.disk_halt_handler = m.builtin_stub(kBiosInt13Disk).packed();
    write_device_headers(m);
    copy_diskette_table(m);
    storage::setup_drives(m);
    dos_begin_run(m);
}

void dos_begin_run(Machine& m) {
    DosState& s = dos_state(m);
    // dos_power_on calls back here at its end, by then with the magic set, so the recursion goes
    // one level deep.
    if (s.magic != kDosStateMagic) {
        dos_power_on(m);
        return;
    }
    reset_processes(m);
}

MemResult allocate_memory(Machine& m, uint16_t paragraphs) {
    DosState& s = dos_state(m);
    ++s.alloc_requests;
    // With alloc_fail_after at 2, requests one and two reach the allocator and the third fails,
    // however small it is.
    if (s.alloc_fault_armed && s.alloc_requests > s.alloc_fail_after) {
        MemResult r;
        r.error = MemError::no_memory;
        r.largest = largest_free_block(m);
        return r;
    }
    return allocate_block(m, paragraphs, current_psp(m));
}

MemError free_memory(Machine& m, uint16_t segment) {
    return free_block(m, segment);
}

MemResult resize_memory(Machine& m, uint16_t segment, uint16_t paragraphs) {
    return resize_block(m, segment, paragraphs);
}

}  // namespace pcsim::dos
