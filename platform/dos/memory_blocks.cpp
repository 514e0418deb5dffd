/*
 * Manages DOS memory as a chain of control blocks that lives in simulated memory itself. A header
 * takes one paragraph and its block begins in the next, so the header for segment S is at S - 1.
 * The functions work on copies of headers, and a change counts only once it is stored. walk is the
 * common way through the chain and reports damage. Freeing merely marks a block; free neighbours
 * are joined later, by an allocation or a resize that passes them.
 */
#include "platform/dos/memory_blocks.hpp"

#include <cstring>
#include <optional>

#include "platform/dos/layout.hpp"
#include "platform/dos/records.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim::dos {
namespace {

constexpr int kMaxBlocks = 0xA000;  // more headers than paragraphs of memory: a loop

uint32_t at(uint16_t seg) {
    return uint32_t(seg) << 4;
}

Mcb load(Machine& m, uint16_t seg) {
    Mcb h;
    m.mem().read_block(at(seg), {reinterpret_cast<uint8_t*>(&h), sizeof h});
    return h;
}

void store(Machine& m, uint16_t seg, const Mcb& h) {
    m.mem().write_block(at(seg), {reinterpret_cast<const uint8_t*>(&h), sizeof h});
}

bool valid(const Mcb& h) {
    return h.type == kMcbMore || h.type == kMcbLast;
}

uint16_t first_mcb() {
    return kFirstMcbSeg;
}

// The header after `seg`'s, checked; nothing past the last or when the chain is broken.
std::optional<uint16_t> next_of(uint16_t seg, const Mcb& h) {
    if (h.type == kMcbLast) return std::nullopt;
    // A header at 0100h with size 10h is followed by one at 0111h. The sum is made in 32 bits so
    // that running past FFFFh is noticed and does not wrap to low memory.
    uint32_t next = uint32_t(seg) + 1 + h.size;
    if (next > 0xFFFF) return std::nullopt;
    return uint16_t(next);
}

// Walks the chain; calls f(seg, header) for each; false when it is broken.
template <class F>
bool walk(Machine& m, F f) {
    uint16_t seg = first_mcb();
    for (int n = 0; n < kMaxBlocks; ++n) {
        Mcb h = load(m, seg);
        if (!valid(h)) return false;
        // Stopping early at f's wish counts as success, so true vouches only for the part of the
        // chain that was visited.
        if (!f(seg, h)) return true;
        h = load(m, seg);  // f may have merged the blocks after this one
        if (h.type == kMcbLast) return true;
        auto next = next_of(seg, h);
        if (!next) return false;
        seg = *next;
    }
    return false;
}

// Merges the free blocks that follow the free block at `seg` into it.
bool merge_following(Machine& m, uint16_t seg, Mcb& h) {
    while (h.type == kMcbMore) {
        auto next = next_of(seg, h);
        if (!next) return false;
        Mcb n = load(m, *next);
        if (!valid(n)) return false;
        if (n.owner != kOwnerFree) break;
        // The swallowed header's paragraph joins the block too: 10h and 20h make 31h.
        h.size = uint16_t(h.size + 1 + n.size);
        // Taking over the type moves the end mark when the last block is merged.
        h.type = n.type;
    }
    // Stored only after the whole run was found valid, so a broken chain leaves the header as it
    // was.
    store(m, seg, h);
    return true;
}

// Cuts `h` (at `seg`) to `size` paragraphs; the rest becomes a free block after it.
void split(Machine& m, uint16_t seg, Mcb& h, uint16_t size) {
    if (h.size <= size) {
        store(m, seg, h);
        return;
    }
    Mcb rest{};
    rest.type = h.type;
    rest.owner = kOwnerFree;
    // One paragraph goes to the new header: 50h cut to 20h leaves 2Fh. A surplus of a single
    // paragraph leaves a free block of size 0, which keeps the chain linked.
    rest.size = uint16_t(h.size - size - 1);
    h.type = kMcbMore;
    h.size = size;
    store(m, seg, h);
    store(m, uint16_t(seg + 1 + size), rest);
}

bool is_block(Machine& m, uint16_t block_seg, bool& broken) {
    bool found = false;
    broken = !walk(m, [&](uint16_t seg, const Mcb&) {
        // A segment counts only when a header of the chain stands right before it, so an address
        // inside a block is not accepted.
        found = uint16_t(seg + 1) == block_seg;
        return !found;
    });
    return found;
}

}  // namespace

void init_memory_chain(Machine& m, uint16_t first, uint16_t end) {
    Mcb h{};
    h.type = kMcbLast;
    h.owner = kOwnerFree;
    // The end is exclusive and the header takes one paragraph: 0100h to 9000h gives 8EFFh.
    h.size = uint16_t(end - first - 1);
    store(m, first, h);
}

MemResult allocate_block(Machine& m, uint16_t paragraphs, uint16_t owner) {
    MemResult r;
    uint16_t largest = 0;
    std::optional<uint16_t> chosen;
    bool merge_failed = false;
    bool ok = walk(m, [&](uint16_t seg, const Mcb& found) {
        if (found.owner != kOwnerFree) return true;
        Mcb h = found;
        if (!merge_following(m, seg, h)) {
            // Returning false makes walk report success, so the failed merge needs a flag of its
            // own.
            merge_failed = true;
            return false;
        }
        if (h.size > largest) largest = h.size;
        if (h.size >= paragraphs) {
            // First fit: the lowest block that is large enough is taken, and later ones are not
            // looked at.
            chosen = seg;
            return false;
        }
        return true;
    });
    if (!ok || merge_failed) {
        r.error = MemError::chain_broken;
        return r;
    }
    if (!chosen) {
        r.error = MemError::no_memory;
        r.largest = largest;
        return r;
    }
    Mcb h = load(m, *chosen);
    split(m, *chosen, h, paragraphs);
    h.owner = owner;
    // Removes the name that an earlier owner may have left.
    std::memset(h.name, 0, sizeof h.name);
    store(m, *chosen, h);
    r.segment = uint16_t(*chosen + 1);
    return r;
}

MemError free_block(Machine& m, uint16_t segment) {
    bool broken = false;
    bool found = is_block(m, segment, broken);
    if (broken) return MemError::chain_broken;
    if (!found) return MemError::bad_block;
    Mcb h = load(m, uint16_t(segment - 1));
    h.owner = kOwnerFree;
    store(m, uint16_t(segment - 1), h);
    return MemError::none;
}

MemResult resize_block(Machine& m, uint16_t segment, uint16_t paragraphs) {
    MemResult r;
    bool broken = false;
    bool found = is_block(m, segment, broken);
    if (broken || !found) {
        r.error = broken ? MemError::chain_broken : MemError::bad_block;
        return r;
    }
    uint16_t seg = uint16_t(segment - 1);
    Mcb h = load(m, seg);
    // Take in the free blocks that follow, then give back what is not wanted.
    while (h.type == kMcbMore) {
        auto next = next_of(seg, h);
        if (!next) {
            r.error = MemError::chain_broken;
            return r;
        }
        Mcb n = load(m, *next);
        if (!valid(n)) {
            r.error = MemError::chain_broken;
            return r;
        }
        if (n.owner != kOwnerFree) break;
        h.size = uint16_t(h.size + 1 + n.size);
        h.type = n.type;
    }
    r.segment = segment;
    if (h.size < paragraphs) {
        // The free blocks taken in stay with the block even though the call fails. A block of 10h
        // before a free 20h, asked to grow to 40h, ends at 31h and reports 31h as its largest.
        store(m, seg, h);
        r.error = MemError::no_memory;
        r.largest = h.size;
        return r;
    }
    split(m, seg, h, paragraphs);
    return r;
}

void free_blocks_of(Machine& m, uint16_t owner) {
    // Blocks with this owner are free already.
    if (owner == kOwnerFree) return;
    walk(m, [&](uint16_t seg, const Mcb& found) {
        if (found.owner == owner) {
            Mcb h = found;
            h.owner = kOwnerFree;
            store(m, seg, h);
        }
        return true;
    });
}

void set_block_owner(Machine& m, uint16_t segment, uint16_t owner, std::string_view name) {
    uint16_t seg = uint16_t(segment - 1);
    Mcb h = load(m, seg);
    if (!valid(h)) return;
    h.owner = owner;
    // An empty name keeps the one in the header.
    if (!name.empty()) {
        std::memset(h.name, 0, sizeof h.name);
        // A name that fills the field has no closing NUL, so readers must bound its length as
        // list_blocks does.
        std::memcpy(h.name, name.data(), std::min(name.size(), sizeof h.name));
    }
    store(m, seg, h);
}

uint16_t block_size(Machine& m, uint16_t segment) {
    Mcb h = load(m, uint16_t(segment - 1));
    return valid(h) ? h.size : 0;
}

uint16_t largest_free_block(Machine& m) {
    // Free neighbours count as one block, as the next allocation would merge them.
    uint16_t largest = 0;
    uint32_t run = 0;
    bool in_run = false;
    walk(m, [&](uint16_t, const Mcb& h) {
        if (h.owner == kOwnerFree) {
            // The header between two free blocks counts as usable, so 10h and 20h side by side
            // give 31h; nothing in memory is changed.
            run = in_run ? run + 1 + h.size : h.size;
            in_run = true;
            if (run > largest) largest = uint16_t(std::min<uint32_t>(run, 0xFFFF));
        } else {
            in_run = false;
        }
        return true;
    });
    return largest;
}

std::vector<BlockInfo> list_blocks(Machine& m) {
    std::vector<BlockInfo> out;
    bool ok = walk(m, [&](uint16_t seg, const Mcb& h) {
        std::string name(h.name, strnlen(h.name, sizeof h.name));
        out.push_back({uint16_t(seg + 1), h.owner, h.size, h.type == kMcbLast, name});
        return true;
    });
    // A broken chain gives an empty list, not the part that was read before the damage.
    if (!ok) out.clear();
    return out;
}

}  // namespace pcsim::dos
