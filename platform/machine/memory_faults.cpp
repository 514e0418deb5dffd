/*
 * Turns the profile's memory fault tables into a checked list and applies it to the RAM accesses
 * that reach this handler. Construction parses the tables and marks the affected pages in Memory,
 * which must also be given the object through set_fault_handler. An access first resolves its
 * address to a cell, then goes down the list in profile order, so a later fault works on the
 * result of an earlier one.
 */
#include "platform/machine/memory_faults.hpp"

#include <string>

namespace pcsim {

namespace {

struct KindInfo {
    const char* name;
    MemoryFault::Kind kind;
    std::initializer_list<std::string_view> keys;
};

// The keys of a row are both the accepted and the required ones: parse() refuses others and
// demands those listed.
const KindInfo kKinds[] = {
    {"stuck", MemoryFault::Kind::stuck, {"kind", "address", "bit", "value"}},
    {"coupled", MemoryFault::Kind::coupled, {"kind", "address", "bit", "to"}},
    {"alias", MemoryFault::Kind::alias, {"kind", "line", "from"}},
    {"decay", MemoryFault::Kind::decay, {"kind", "address", "bit", "ms"}},
    {"parity", MemoryFault::Kind::parity, {"kind", "address"}},
    {"channel_check", MemoryFault::Kind::channel_check, {"kind", "address", "slot"}},
};

int64_t required(const ProfileTable& t, const char* key, int64_t lo, int64_t hi, const std::string& range) {
    std::optional<int64_t> v = t.find_int(key);
    if (!v) t.fail(key, std::string("this kind of memory fault needs `") + key + "`");
    if (*v < lo || *v > hi) t.fail(key, range);
    return *v;
}

MemoryFault parse(const ProfileTable& t, uint64_t memory_size) {
    std::string kind = t.get_string("kind", "");
    const KindInfo* info = nullptr;
    for (const KindInfo& k : kKinds)
        if (kind == k.name) info = &k;
    if (!info)
        t.fail("kind", "a memory fault's kind is stuck, coupled, alias, decay, parity or channel_check");
    t.check_keys(info->keys);
    const int64_t top = int64_t(memory_size) - 1;
    const std::string inside = "an address inside the machine's memory (0-" + std::to_string(top) + ")";
    MemoryFault f{info->kind};
    auto has = [&](std::string_view key) {
        for (std::string_view k : info->keys)
            if (k == key) return true;
        return false;
    };
    if (has("address")) f.address = uint32_t(required(t, "address", 0, top, inside));
    if (has("bit")) f.bit = int(required(t, "bit", 0, 7, "a bit of the byte, 0-7"));
    if (has("value")) f.value = int(required(t, "value", 0, 1, "a stuck bit reads 0 or 1"));
    if (has("to")) f.to = uint32_t(required(t, "to", 0, top, inside));
    if (has("ms"))
        f.decay_ns = uint64_t(required(t, "ms", 1, 3600000, "1 to 3600000 milliseconds")) * 1000000;
    if (has("slot")) f.slot = int(required(t, "slot", 1, 15, "EISA slots are numbered 1-15"));
    // An alias reuses `bit` for the line number and `address` for the start, so check the kind
    // before reading either as a faulty byte.
    if (f.kind == MemoryFault::Kind::alias) {
        f.bit = int(required(t, "line", 0, 31, "an address line, 0-31"));
        f.address = uint32_t(required(t, "from", 0, top, inside));
    }
    return f;
}

}  // namespace

MemoryFaults::MemoryFaults(const Profile& profile, Memory& mem, const Clock& clock) : clock_(clock) {
    for (const ProfileTable& t : profile.root().tables("faults.memory"))
        faults_.push_back(parse(t, mem.size()));
    written_ns_.assign(faults_.size(), clock_.now());
    for (const MemoryFault& f : faults_) {
        // An alias can move any address from its start up, so its range runs to the end of memory.
        // A coupled fault needs no mark on `to`, which changes while the write to `address` is
        // handled.
        if (f.kind == MemoryFault::Kind::alias)
            mem.mark_fault_pages(f.address, mem.size() - f.address);
        else
            mem.mark_fault_pages(f.address, 1);
    }
}

uint32_t MemoryFaults::cell_of(uint32_t phys) const {
    for (const MemoryFault& f : faults_)
        if (f.kind == MemoryFault::Kind::alias && phys >= f.address) phys &= ~(1u << f.bit);
    return phys;
}

uint8_t MemoryFaults::fault_read8(uint32_t phys, uint8_t* cells) {
    uint32_t cell = cell_of(phys);
    uint8_t v = cells[cell];
    for (size_t i = 0; i < faults_.size(); ++i) {
        const MemoryFault& f = faults_[i];
        if (f.kind == MemoryFault::Kind::alias || f.address != cell) continue;
        uint8_t bit = uint8_t(1u << f.bit);
        switch (f.kind) {
            case MemoryFault::Kind::stuck:
                v = f.value ? uint8_t(v | bit) : uint8_t(v & ~bit);
                break;
            // Only the returned value is flipped; the cell keeps its contents.
            case MemoryFault::Kind::decay:
                if (clock_.now() - written_ns_[i] >= f.decay_ns) v ^= bit;
                break;
            case MemoryFault::Kind::parity:
                if (parity_) parity_();
                break;
            case MemoryFault::Kind::channel_check:
                if (channel_check_) channel_check_(f.slot);
                break;
            default:
                break;
        }
    }
    return v;
}

void MemoryFaults::fault_write8(uint32_t phys, uint8_t value, uint8_t* cells) {
    uint32_t cell = cell_of(phys);
    // Stored before the faults run, so a coupled fault whose `to` is this same cell flips the new
    // value.
    cells[cell] = value;
    for (size_t i = 0; i < faults_.size(); ++i) {
        const MemoryFault& f = faults_[i];
        if (f.kind == MemoryFault::Kind::coupled && f.address == cell) cells[f.to] ^= uint8_t(1u << f.bit);
        // Any byte refreshes the dword: a write to 0x1001 restarts a fault at 0x1002, as both
        // round down to 0x1000.
        if (f.kind == MemoryFault::Kind::decay && (f.address & ~3u) == (cell & ~3u))
            written_ns_[i] = clock_.now();
    }
}

}  // namespace pcsim
