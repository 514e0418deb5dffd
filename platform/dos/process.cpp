/*
 * Builds, runs and ends DOS programs as memory blocks, a PSP and a process record. reset_processes
 * must come first: it lays the memory chain and makes DOS's own PSP, the parent of the first
 * program. create_program then adds a child and makes it current, adopt_program ties it to this
 * simulator process, and end_program_for undoes it and returns to the parent. ensure_program does
 * the start on demand. The current PSP, the DTA and the last return code are shared through the
 * DOS state.
 */
#include "platform/dos/process.hpp"

#include <algorithm>
#include <cstring>

#include "platform/dos/char_devices.hpp"
#include "platform/dos/dos_state.hpp"
#include "platform/dos/environment.hpp"
#include "platform/dos/file_faults.hpp"
#include "platform/dos/file_services.hpp"
#include "platform/dos/kernel.hpp"
#include "platform/dos/layout.hpp"
#include "platform/dos/mem_io.hpp"
#include "platform/dos/memory_blocks.hpp"
#include "platform/dos/paths.hpp"
#include "platform/dos/power_cut.hpp"
#include "platform/dos/records.hpp"
#include "platform/machine/machine.hpp"
#include "platform/storage/drive_media.hpp"

namespace pcsim::dos {
namespace {

void fill_blank_fcb(uint8_t* fcb) {
    fcb[0] = 0;
    std::memset(fcb + 1, ' ', 11);
}

std::string block_name(std::string_view dos_path) {
    size_t slash = dos_path.find_last_of("\\/:");
    std::string_view base = slash == std::string_view::npos ? dos_path : dos_path.substr(slash + 1);
    // find gives npos when there is no dot, so min covers both cases: CHKDAT.EXE keeps CHKDAT, and
    // LONGNAME12.EXE keeps LONGNAME.
    base = base.substr(0, std::min(base.find('.'), size_t(8)));
    return std::string(base);
}

std::string root_of(uint8_t drive) {
    return std::string(1, char('A' + drive)) + ":\\";
}

Psp base_psp(uint16_t seg) {
    Psp p{};
    p.int20[0] = 0xCD;
    p.int20[1] = 0x20;
    const uint8_t call[5] = {0x9A, 0xF0, 0xFE, 0x1D, 0xF0};
    std::memcpy(p.call_dos, call, sizeof call);
    p.jft_size = kJftSize;
    p.jft_pointer = FarPtr{seg, uint16_t(offsetof(Psp, jft))}.packed();
    p.previous = 0xFFFFFFFFu;
    p.dos_version = uint16_t(kDosMajor | (kDosMinor << 8));
    p.int21_retf[0] = 0xCD;
    p.int21_retf[1] = 0x21;
    p.int21_retf[2] = 0xCB;
    fill_blank_fcb(p.fcb1);
    fill_blank_fcb(p.fcb2);
    p.tail[0] = '\r';
    return p;
}

}  // namespace

std::vector<std::string> first_environment(Machine& m) {
    uint8_t boot = storage::boot_drive(m);
    // The boot drive comes first, then the others by letter. COMSPEC takes the first drive that
    // holds COMMAND.COM and stays on the boot drive when none does.
    std::vector<uint8_t> order = {boot};
    for (uint8_t d = 0; d < 26; ++d) {
        if (d != boot && storage::drive_kind(m, d) != storage::DriveKind::none) order.push_back(d);
    }
    std::string comspec = root_of(boot) + "COMMAND.COM";
    // Looked up on the drives themselves: there may be no program yet to make DOS calls for, and
    // a shared diskette letter is not switched (no prompt to change diskettes).
    const std::vector<storage::Name83> name = {*storage::parse_name83("COMMAND.COM")};
    Drives& drives = kernel(m).drives;
    for (uint8_t d : order) {
        storage::DriveFs* fs = drives.exists(d) ? drives.fs(d) : nullptr;
        uint8_t attributes = 0;
        if (fs && fs->get_attributes(name, attributes) == DosError::none) {
            comspec = root_of(d) + "COMMAND.COM";
            break;
        }
    }
    std::string path = root_of(boot);
    for (uint8_t d : order) {
        if (d != boot && storage::drive_kind(m, d) == storage::DriveKind::host_dir) path += ";" + root_of(d);
    }
    return {"COMSPEC=" + comspec, "PATH=" + path};
}

uint16_t memory_end(Machine& m) {
    uint32_t end = m.stub_pool_base() / 16;
    uint16_t kb = m.mem().read16(0x413);
    // The BIOS word at 0040:0013 counts kilobytes of 64 paragraphs each, so 640 gives A000h. The
    // lower of this and the stub pool's base wins, and a 0 in the word is ignored.
    if (kb != 0 && uint32_t(kb) * 64 < end) end = uint32_t(kb) * 64;
    return uint16_t(end);
}

uint16_t current_psp(Machine& m) {
    ensure_program(m);
    return dos_state(m).current_psp;
}

// Each failure returns before current_psp changes and frees the blocks taken so far, so the parent
// stays the running program.
Result<uint16_t> create_program(Machine& m, const ChildSpec& spec) {
    using R = Result<uint16_t>;
    DosState& s = dos_state(m);
    uint16_t parent = s.current_psp ? s.current_psp : kKernelPspSeg;
    Psp parent_psp = load<Psp>(m, seg_ptr(parent));

    std::vector<std::string> vars;
    size_t size = spec.environment_size;
    uint16_t parent_env = parent_psp.environment;
    if (spec.environment) {
        vars = *spec.environment;
    } else if (parent_env) {
        vars = decode_environment(m, parent_env, size_t(block_size(m, parent_env)) * 16).vars;
    } else {
        vars = first_environment(m);
    }
    if (size == 0) size = parent_env ? size_t(block_size(m, parent_env)) * 16 : kDefaultEnvironmentSize;
    std::string bytes = encode_environment(vars, spec.dos_path);
    if (bytes.size() > kMaxEnvironmentSize) return R::failure(err::bad_environment);
    size = std::min(std::max(size, bytes.size()), kMaxEnvironmentSize);
    // Rounds up to whole paragraphs: 513 bytes take 33.
    uint16_t env_paragraphs = uint16_t((size + 15) / 16);

    // The new PSP is not known yet, so DOS owns the block until set_block_owner hands it over;
    // free_blocks_of goes by the owner and would otherwise not release it with the program.
    MemResult env = allocate_block(m, env_paragraphs, kOwnerDos);
    if (env.error != MemError::none) return R::failure(DosError(env.error));
    uint16_t largest = largest_free_block(m);
    // Takes the whole of the largest block although resize_block soon cuts it to
    // kProgramParagraphs, because memory_top is worked out from the uncut size.
    MemResult prog = largest >= kProgramParagraphs ? allocate_block(m, largest, kOwnerDos)
                                                   : MemResult{MemError::no_memory};
    if (prog.error != MemError::none) {
        free_block(m, env.segment);
        return R::failure(err::no_memory);
    }
    uint16_t psp = prog.segment;
    std::string zeros(size_t(env_paragraphs) * 16 - bytes.size(), '\0');
    write_bytes(m, seg_ptr(env.segment), bytes + zeros);

    if (!new_proc_record(m, psp, parent)) {
        free_block(m, prog.segment);
        free_block(m, env.segment);
        return R::failure(err::no_memory);
    }
    resize_block(m, psp, kProgramParagraphs);
    std::string name = block_name(spec.dos_path);
    set_block_owner(m, env.segment, psp);
    set_block_owner(m, psp, psp, name);

    Psp p = base_psp(psp);
    p.memory_top = uint16_t(psp + largest);
    // These are the vectors in force before the program runs; end_program_for puts the saved
    // copies back.
    p.terminate = m.vector(0x22).packed();
    p.ctrl_break = m.vector(0x23).packed();
    p.critical = m.vector(0x24).packed();
    p.parent = parent;
    inherit_handles(m, parent, p);
    p.environment = env.segment;
    // Anything but a full 16 bytes leaves the blank FCB from base_psp.
    if (spec.fcb1.size() == 16) std::memcpy(p.fcb1, spec.fcb1.data(), 16);
    if (spec.fcb2.size() == 16) std::memcpy(p.fcb2, spec.fcb2.data(), 16);
    size_t tail = std::min(spec.tail.size(), kMaxTail);
    p.tail_length = uint8_t(tail);
    std::memcpy(p.tail, spec.tail.data(), tail);
    p.tail[tail] = '\r';
    store(m, seg_ptr(psp), p);

    s.current_psp = psp;
    s.dta = FarPtr{psp, 0x80}.packed();
    return {DosError::none, psp};
}

void discard_program(Machine& m, uint16_t psp) {
    DosState& s = dos_state(m);
    // Read before free_blocks_of gives up the memory that holds it, since the parent is needed at
    // the end. Unlike end_program_for, this leaves the vectors and the last return code as they
    // are.
    Psp p = load<Psp>(m, seg_ptr(psp));
    close_all_handles(m, psp);
    free_blocks_of(m, psp);
    free_proc_record(m, psp);
    s.current_psp = p.parent;
    s.dta = FarPtr{p.parent, 0x80}.packed();
}

// Takes a PSP as this process's own program only if it is the current one, begins with the bytes
// CD 20 and sits in a block that it owns itself. Otherwise nothing changes and the result is
// false.
bool adopt_program(Machine& m, uint16_t psp) {
    DosState& s = dos_state(m);
    if (psp == 0 || s.current_psp != psp) return false;
    Psp p = load<Psp>(m, seg_ptr(psp));
    if (p.int20[0] != 0xCD || p.int20[1] != 0x20) return false;
    std::vector<BlockInfo> blocks = list_blocks(m);
    bool owned = std::any_of(blocks.begin(), blocks.end(),
                             [psp](const BlockInfo& b) { return b.segment == psp && b.owner == psp; });
    if (!owned) return false;
    DosKernel& k = kernel(m);
    k.own_psp = psp;
    k.ending = false;  // a process that ran a program before (pcsim's first program) starts another
    if (m.slot() >= 0) m.core().procs.slot[m.slot()].psp = psp;
    return true;
}

Result<uint16_t> start_program(Machine& m, const ChildSpec& spec) {
    Result<uint16_t> r = create_program(m, spec);
    if (r.ok()) adopt_program(m, r.value);
    return r;
}

void ensure_program(Machine& m) {
    DosKernel& k = kernel(m);
    // Once a program has ended, own_psp is 0 again, and only k.ending keeps a later call from
    // starting the same program anew.
    if (k.own_psp != 0 || k.ending || m.slot() < 0) return;
    const ProcessEntry& e = m.core().procs.slot[m.slot()];
    ChildSpec spec;
    spec.dos_path = std::string(e.name, strnlen(e.name, sizeof e.name));
    start_program(m, spec);
}

void end_program_for(Machine& m, uint16_t psp, TermType term, uint8_t code) {
    DosState& s = dos_state(m);
    Psp p = load<Psp>(m, seg_ptr(psp));
    close_all_handles(m, psp);
    m.set_vector(0x22, FarPtr::from_packed(p.terminate));
    m.set_vector(0x23, FarPtr::from_packed(p.ctrl_break));
    m.set_vector(0x24, FarPtr::from_packed(p.critical));
    free_blocks_of(m, psp);
    free_proc_record(m, psp);
    // The high byte tells how the program ended and the low byte is its code: a TermType of value
    // 3 with code 1 gives 0301h.
    s.last_return = uint16_t((uint8_t(term) << 8) | code);
    s.last_return_valid = 1;
    s.current_psp = p.parent;
    s.dta = FarPtr{p.parent, 0x80}.packed();
    s.break_pending = 0;
    s.in_critical = 0;
}

void end_program(Machine& m, TermType term, uint8_t code) {
    DosKernel& k = kernel(m);
    if (k.own_psp == 0 || k.ending) return;
    k.ending = true;
    end_program_for(m, k.own_psp, term, code);
    k.own_psp = 0;
}

// Gives each return code once: reading clears it, so a second call gets 0.
uint16_t take_return_code(Machine& m) {
    DosState& s = dos_state(m);
    uint16_t v = s.last_return_valid ? s.last_return : 0;
    s.last_return_valid = 0;
    s.last_return = 0;
    return v;
}

// Puts DOS back to its state before the first program. The vectors are set before the kernel's
// PSP, which copies them, and that PSP is stored before a program can inherit handles from it.
void reset_processes(Machine& m) {
    DosState& s = dos_state(m);
    reset_file_table(m);
    std::memset(static_cast<void*>(s.proc), 0, sizeof s.proc);
    std::memset(static_cast<void*>(&s.con), 0, sizeof s.con);
    s.break_on = 0;
    s.break_pending = 0;
    s.last_return = 0;
    s.last_return_valid = 0;
    s.in_critical = 0;
    s.shared_ab_letter = 0;
    s.alloc_requests = 0;
    s.alloc_fault_armed = 0;
    s.alloc_fail_after = 0;
    if (auto faults = m.profile().root().table("faults")) {
        if (auto n = faults->find_int("form_heap_bytes"); n && *n < 0)
            faults->fail("form_heap_bytes", "must be 0 or more");
        if (auto n = faults->find_int("dos_alloc_fail_after")) {
            if (*n < 0) faults->fail("dos_alloc_fail_after", "must be 0 or more");
            // A flag of its own, because a count of 0 is a valid setting and differs from having
            // no key at all.
            s.alloc_fault_armed = 1;
            s.alloc_fail_after = uint32_t(*n);
        }
    }
    load_file_faults(m);
    load_power_cut(m);

    init_memory_chain(m, kFirstMcbSeg, memory_end(m));
    m.set_vector(0x22, m.builtin_stub(kDosInt22));
    m.set_vector(0x23, m.builtin_stub(kDosInt23));
    m.set_vector(0x24, m.builtin_stub(kDosInt24));
    Psp k = base_psp(kKernelPspSeg);
    k.memory_top = kFirstMcbSeg;
    // DOS is its own parent, so the line of parents ends here.
    k.parent = kKernelPspSeg;
    k.terminate = m.vector(0x22).packed();
    k.ctrl_break = m.vector(0x23).packed();
    k.critical = m.vector(0x24).packed();
    open_standard_handles(m, k);
    store(m, seg_ptr(kKernelPspSeg), k);
    // The first record has to be DOS's, as current_proc falls back on it.
    ProcRecord& r = s.proc[0];
    r.psp = kKernelPspSeg;
    r.drive = storage::boot_drive(m);
    s.current_psp = kKernelPspSeg;
    s.dta = FarPtr{kKernelPspSeg, 0x80}.packed();
}

}  // namespace pcsim::dos
