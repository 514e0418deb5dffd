/*
 * Models segment registers, descriptor tables and exception gates on top of the machine's linear
 * memory. Loading a segment fills its cache in the CPU state, and later accesses use only that
 * cache: segment_address checks the limit and gives a linear address, then the read, write or
 * block call goes to memory. Failed checks end in raise_exception, which looks up a handler
 * through gate_target and does not return. Interrupts are polled around the memory accesses, after
 * the address check, so a handler can run between two steps of a longer operation.
 */
#include "platform/machine/protected_mode.hpp"

#include <cstdio>

#include "platform/machine/machine.hpp"
#include "platform/machine/stub.hpp"

namespace pcsim {

namespace {

// Indexed by int(Seg), so the order must match that enum's values.
constexpr const char* kSegNames[kSegmentRegisters] = {"ES", "CS", "SS", "DS", "FS", "GS"};

// `digits` is a minimum width, zero-filled. A 32-bit value needs at most 8 digits, so the buffer
// holds any width used here.
std::string hex(uint32_t v, int digits) {
    char b[16];
    std::snprintf(b, sizeof b, "%0*X", digits, v);
    return b;
}

struct Descriptor {
    uint32_t base;
    uint32_t limit;  // in bytes
    uint8_t access;
};

// Base and limit lie scattered over the 8 bytes: the limit in bytes 0, 1 and the low half of 6,
// the base in 2, 3, 4 and 7. A granular limit counts 4 KB units and covers the whole last unit, so
// a raw 0 becomes FFFh and a raw FFFFFh becomes FFFFFFFFh.
Descriptor read_descriptor(const Memory& mem, uint32_t at) {
    uint8_t d[8];
    for (uint32_t i = 0; i < 8; ++i) d[i] = mem.read8(at + i);
    uint32_t limit = d[0] | uint32_t(d[1]) << 8 | uint32_t(d[6] & 0x0F) << 16;
    if (d[6] & descriptor::kGranular) limit = limit << 12 | 0xFFF;
    return {d[2] | uint32_t(d[3]) << 8 | uint32_t(d[4]) << 16 | uint32_t(d[7]) << 24, limit, d[5]};
}

std::string selector_text(uint16_t selector) {
    return "selector " + hex(selector, 4) + "h";
}

// The GDT descriptor of a selector; raises #GP when the selector lies outside the table (or in an LDT).
Descriptor gdt_descriptor(Machine& m, uint16_t selector, const std::string& use) {
    const CpuState& cpu = m.core().cpu;
    // The low three bits are privilege level and table choice, and the rest is already the byte
    // offset of the entry. All 8 bytes must fit: selector 10h needs a table limit of at least 17h.
    uint32_t index = selector & ~7u;
    if ((selector & 4) || index + 7 > cpu.gdtr_limit)
        raise_exception(m, exception::kGeneralProtection,
                        use + ": " + selector_text(selector) + " is outside the descriptor table (limit " +
                            hex(cpu.gdtr_limit, 4) + "h)");
    return read_descriptor(m.mem(), cpu.gdtr_base + index);
}

struct Pseudo {
    uint16_t limit;
    uint32_t base;
};

// Returns both fields before a caller changes a register, so the limit and base come from the same
// read.
Pseudo load_pseudo(Machine& m, uint32_t at) {
    m.poll_interrupts();
    return {m.mem().read16(at), m.mem().read32(at + 2)};
}

void store_pseudo(Machine& m, uint32_t at, uint16_t limit, uint32_t base) {
    m.poll_interrupts();
    m.mem().write16(at, limit);
    m.mem().write32(at + 2, base);
}

// An access byte of 0 marks a cache emptied by loading a null selector, which gets its own
// wording. Faults through SS raise the stack exception, all others general protection.
[[noreturn]] void past_limit(Machine& m, Seg s, uint32_t offset, uint32_t bytes) {
    const SegmentCache& c = m.core().cpu.seg[int(s)];
    std::string what = c.access == 0 ? std::string("access through ") + kSegNames[int(s)] + " (null selector)"
                                     : std::string("access past the limit: ") + kSegNames[int(s)] + ":" +
                                           hex(offset, 8) + "h, " + std::to_string(bytes) + " bytes (limit " +
                                           hex(c.limit, 8) + "h)";
    raise_exception(m, s == Seg::ss ? exception::kStackFault : exception::kGeneralProtection, what);
}

}  // namespace

// 9Bh is a present, readable code segment and 93h a present, writable data segment. CR0 and the
// GDT register are left alone. The interrupt table limit 3FFh covers 256 real-mode vectors of 4
// bytes.
void reset_segments(CpuState& cpu) {
    for (int i = 0; i < kSegmentRegisters; ++i) {
        cpu.seg[i] = {};
        cpu.seg[i].access = i == int(Seg::cs) ? 0x9B : 0x93;
        cpu.seg[i].limit = 0xFFFF;
    }
    cpu.idtr_base = 0;
    cpu.idtr_limit = 0x3FF;
}

bool protected_mode(const CpuState& cpu) {
    return (cpu.cr0 & kCr0ProtectionEnable) != 0;
}

// The segment caches stay as they were when PE changes, so bases and limits loaded earlier remain
// in force until a segment is loaded again.
void write_cr0(Machine& m, uint32_t v) {
    if (v & kCr0Paging) m.fatal("paging switched on (CR0 " + hex(v, 8) + "h): not modelled");
    m.core().cpu.cr0 = v;
}

// The caches are reset only when protected mode was on, so limits a program raised and kept after
// returning to real mode itself are not touched here.
bool leave_protected_mode(CpuState& cpu) {
    if (!protected_mode(cpu)) return false;
    cpu.cr0 &= ~(kCr0ProtectionEnable | kCr0Paging);
    reset_segments(cpu);
    return true;
}

void load_gdtr(Machine& m, uint32_t at) {
    Pseudo p = load_pseudo(m, at);
    m.core().cpu.gdtr_limit = p.limit;
    m.core().cpu.gdtr_base = p.base;
}

void load_idtr(Machine& m, uint32_t at) {
    Pseudo p = load_pseudo(m, at);
    m.core().cpu.idtr_limit = p.limit;
    m.core().cpu.idtr_base = p.base;
}

void store_gdtr(Machine& m, uint32_t at) {
    store_pseudo(m, at, m.core().cpu.gdtr_limit, m.core().cpu.gdtr_base);
}

void store_idtr(Machine& m, uint32_t at) {
    store_pseudo(m, at, m.core().cpu.idtr_limit, m.core().cpu.idtr_base);
}

// All checks come before the cache is written, so a load that faults leaves the segment's former
// contents in place for the handler.
void load_segment(Machine& m, Seg s, uint16_t selector) {
    SegmentCache& c = m.core().cpu.seg[int(s)];
    if (!protected_mode(m.core().cpu)) {
        // Limit and access byte are kept on purpose: a 4 GB limit loaded in protected mode still
        // applies after the switch back.
        c.selector = selector;
        c.base = uint32_t(selector) << 4;
        return;
    }
    std::string use = std::string("load of ") + kSegNames[int(s)];
    // Selectors 0 to 3 are all null, as the low two bits are only a privilege level. Loading one
    // into a data segment is allowed and faults at the first access instead.
    if ((selector & ~3u) == 0) {
        if (s == Seg::ss || s == Seg::cs)
            raise_exception(m, exception::kGeneralProtection, use + ": null selector");
        c = {};
        c.selector = selector;
        return;
    }
    Descriptor d = gdt_descriptor(m, selector, use);
    bool data = (d.access & descriptor::kSegment) && !(d.access & descriptor::kCode);
    bool readable_code = (d.access & descriptor::kSegment) && (d.access & descriptor::kCode) &&
                         (d.access & descriptor::kReadWrite);
    // CS takes code only, SS writable data only, and the other registers any data or code that can
    // be read.
    bool fits = s == Seg::cs   ? (d.access & descriptor::kSegment) && (d.access & descriptor::kCode)
                : s == Seg::ss ? data && (d.access & descriptor::kReadWrite)
                               : data || readable_code;
    if (!fits)
        raise_exception(m, exception::kGeneralProtection,
                        use + ": " + selector_text(selector) + " has access byte " + hex(d.access, 2) +
                            "h, not a segment of that kind");
    // Presence is tested after the type, so a descriptor wrong in both ways reports general
    // protection.
    if (!(d.access & descriptor::kPresent))
        raise_exception(m, s == Seg::ss ? exception::kStackFault : exception::kNotPresent,
                        use + ": " + selector_text(selector) + " is not present");
    c.selector = selector;
    c.access = d.access;
    c.base = d.base;
    c.limit = d.limit;
}

void far_jump(Machine& m, uint16_t selector) {
    load_segment(m, Seg::cs, selector);
}

const SegmentCache& segment(const Machine& m, Seg s) {
    return const_cast<Machine&>(m).core().cpu.seg[int(s)];
}

// The last byte, not the first, is held against the limit, in 64 bits so that the sum cannot wrap:
// offset FFFFFFFFh with 4 bytes ends at 100000002h and is refused. A zero length is refused too,
// which is why the block calls return early on a count of 0. With A20 off, linear 100010h becomes
// 10h.
uint32_t segment_address(Machine& m, Seg s, uint32_t offset, uint32_t bytes) {
    const SegmentCache& c = m.core().cpu.seg[int(s)];
    if (c.access == 0 || bytes == 0 || uint64_t(offset) + bytes - 1 > c.limit)
        past_limit(m, s, offset, bytes);
    uint32_t linear = c.base + offset;
    return m.mem().a20() ? linear : linear & ~(1u << 20);
}

uint8_t seg_read8(Machine& m, Seg s, uint32_t offset) {
    uint32_t a = segment_address(m, s, offset, 1);
    m.poll_interrupts();
    return m.mem().read8(a);
}

uint16_t seg_read16(Machine& m, Seg s, uint32_t offset) {
    uint32_t a = segment_address(m, s, offset, 2);
    m.poll_interrupts();
    return m.mem().read16(a);
}

// The second poll comes after the access, so an NMI which the read itself raised is taken before
// the value is returned.
uint32_t seg_read32(Machine& m, Seg s, uint32_t offset) {
    uint32_t a = segment_address(m, s, offset, 4);
    m.poll_interrupts();
    uint32_t v = m.mem().read32(a);
    m.poll_interrupts();
    return v;
}

void seg_write8(Machine& m, Seg s, uint32_t offset, uint8_t v) {
    uint32_t a = segment_address(m, s, offset, 1);
    m.poll_interrupts();
    m.mem().write8(a, v);
}

void seg_write16(Machine& m, Seg s, uint32_t offset, uint16_t v) {
    uint32_t a = segment_address(m, s, offset, 2);
    m.poll_interrupts();
    m.mem().write16(a, v);
}

void seg_write32(Machine& m, Seg s, uint32_t offset, uint32_t v) {
    uint32_t a = segment_address(m, s, offset, 4);
    m.poll_interrupts();
    m.mem().write32(a, v);
    m.poll_interrupts();
}

// With A20 off a range that crosses bit 20 wraps; it goes dword by dword then.
void seg_fill32(Machine& m, Seg s, uint32_t offset, uint32_t count, uint32_t value, bool down) {
    if (count == 0) return;
    // The whole range is checked before the first write, so a fill that would cross the limit
    // writes nothing.
    uint32_t a = segment_address(m, s, offset, count * 4);
    m.poll_interrupts();
    if (!m.mem().a20()) {
        for (uint32_t n = 0; n < count; ++n)
            seg_write32(m, s, offset + 4 * (down ? count - 1 - n : n), value);
        return;
    }
    // Going up, the start moves past what is written. Going down, the start stays and the
    // shrinking count takes off the top. If a fill of 10 stops for an NMI after 3 dwords, `done`
    // becomes 4 and the next call gets the remaining 6.
    for (uint32_t done = 0; done < count;) {
        uint32_t left = count - done;
        done += m.mem().fill32(down ? a : a + 4 * done, left, value, down);
        m.poll_interrupts();
        if (!m.mem().stopped_for_nmi()) break;
        ++done;  // that dword is written; the fill goes on after it
    }
}

uint32_t seg_compare32(Machine& m, Seg s, uint32_t offset, uint32_t count, uint32_t value) {
    if (count == 0) return 0;
    uint32_t a = segment_address(m, s, offset, count * 4);
    m.poll_interrupts();
    if (!m.mem().a20()) {
        for (uint32_t i = 0; i < count; ++i) {
            // A changed raise count means this read caused an NMI. The scan then stops at this
            // dword even if its value matched.
            uint32_t raises = m.core().cpu.nmi_raises;
            if (seg_read32(m, s, offset + 4 * i) != value || m.core().cpu.nmi_raises != raises) return i;
        }
        return count;
    }
    uint32_t passed = m.mem().compare32(a, count, value);
    m.poll_interrupts();
    return passed;
}

// A dword that fails the comparison or raises an NMI on its read is not overwritten, so its
// contents remain for the caller to examine. The result counts steps, not addresses: going down, 2
// means the top two dwords passed.
uint32_t seg_march32(Machine& m, Seg s, uint32_t offset, uint32_t count, uint32_t expect, uint32_t write,
                     bool down) {
    if (count == 0) return 0;
    uint32_t a = segment_address(m, s, offset, count * 4);
    m.poll_interrupts();
    if (!m.mem().a20()) {
        for (uint32_t n = 0; n < count; ++n) {
            uint32_t at = offset + 4 * (down ? count - 1 - n : n);
            uint32_t raises = m.core().cpu.nmi_raises;
            if (seg_read32(m, s, at) != expect || m.core().cpu.nmi_raises != raises) return n;
            seg_write32(m, s, at, write);
        }
        return count;
    }
    uint32_t passed = m.mem().march32(a, count, expect, write, down);
    m.poll_interrupts();
    return passed;
}

// Both ranges are checked before anything is copied, the source first, so its fault is reported
// when both are bad.
void seg_copy32(Machine& m, Seg dst, uint32_t doffset, Seg src, uint32_t soffset, uint32_t count) {
    if (count == 0) return;
    uint32_t from = segment_address(m, src, soffset, count * 4);
    uint32_t to = segment_address(m, dst, doffset, count * 4);
    m.poll_interrupts();
    if (!m.mem().a20()) {
        for (uint32_t i = 0; i < count; ++i)
            seg_write32(m, dst, doffset + 4 * i, seg_read32(m, src, soffset + 4 * i));
        return;
    }
    m.mem().copy(from, to, count * 4);
    m.poll_interrupts();
}

// Refuses with a reason instead of raising, so raise_exception can use it without recursing. `why`
// may be null.
std::optional<FarPtr> gate_target(Machine& m, uint8_t vector, std::string* why) {
    const CpuState& cpu = m.core().cpu;
    auto refuse = [&](const std::string& w) -> std::optional<FarPtr> {
        if (why) *why = w;
        return std::nullopt;
    };
    uint32_t at = uint32_t(vector) * 8;
    if (at + 7 > cpu.idtr_limit)
        return refuse("past the interrupt table's limit " + hex(cpu.idtr_limit, 4) + "h");
    const Memory& mem = m.mem();
    uint32_t gate = cpu.idtr_base + at;
    uint8_t type = mem.read8(gate + 5);
    // The whole byte is compared, so a gate without the present bit, such as 0Eh, is refused.
    if (type != descriptor::kInterruptGate386 && type != descriptor::kTrapGate386 &&
        type != descriptor::kInterruptGate286 && type != descriptor::kTrapGate286)
        return refuse("gate type " + hex(type, 2) + "h is not a present interrupt or trap gate");
    uint32_t offset = mem.read16(gate);
    // Only 386 gates hold the upper half of the offset. For a 286 gate it stays zero.
    if (type == descriptor::kInterruptGate386 || type == descriptor::kTrapGate386)
        offset |= uint32_t(mem.read16(gate + 6)) << 16;
    uint16_t selector = mem.read16(gate + 2);
    uint32_t index = selector & ~7u;
    if ((selector & 4) || index == 0 || index + 7 > cpu.gdtr_limit)
        return refuse("the gate's " + selector_text(selector) + " is not in the descriptor table");
    Descriptor d = read_descriptor(mem, cpu.gdtr_base + index);
    if ((d.access & (descriptor::kPresent | descriptor::kSegment | descriptor::kCode)) !=
        (descriptor::kPresent | descriptor::kSegment | descriptor::kCode))
        return refuse("the gate's " + selector_text(selector) + " is not a present code segment");
    if (offset > d.limit)
        return refuse("the gate's offset " + hex(offset, 8) + "h is past its segment's limit");
    uint32_t linear = d.base + offset;
    // The result must fit a real-mode far pointer, hence the 1 MB bound: linear 12345h becomes
    // 1234:0005.
    if (linear >= 0x100000 || !read_stub(mem, linear))
        return refuse("the gate leads to " + hex(linear, 8) + "h, where there is no handler");
    return FarPtr{uint16_t(linear >> 4), uint16_t(linear & 0xF)};
}

// Every path ends in a fatal call or in a handler that does not come back. The virtual interrupt
// flag is cleared while the handler runs, and is put back only if it returns, just before the
// program is ended.
void raise_exception(Machine& m, uint8_t vector, const std::string& what) {
    std::string v = "exception " + hex(vector, 2) + "h";
    if (!protected_mode(m.core().cpu)) m.fatal(what + " (" + v + " in real mode)");
    std::string why;
    std::optional<FarPtr> target = gate_target(m, vector, &why);
    if (!target) m.fatal(what + "; " + v + " has no usable gate: " + why);
    Regs r;
    uint8_t saved = m.core().cpu.vif;
    m.core().cpu.vif = 0;
    m.call_far(*target, r);
    m.core().cpu.vif = saved;
    m.fatal(what + "; the handler of " + v + " returned to the faulting access");
}

}  // namespace pcsim
