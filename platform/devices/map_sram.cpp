/*
 * Keeps the per-block attribute bytes and turns them into two effects: the page kind of governed
 * blocks in this process's memory, and the cost of a timed read. A guest write passes through the
 * window into set_entry, which stores the byte in the shared state, reapplies the page kind and
 * empties the line tags. Fault settings and the governed set must be ready before page kinds are
 * first applied, because apply_kind depends on both.
 */
#include "platform/devices/map_sram.hpp"

#include <cstring>

#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {
constexpr int kShadowFirst = 28;  // E0000h
constexpr int kFirstMegabyteEntries = 32;
constexpr int kVideoFirst = 20, kVideoLast = 23;
}  // namespace

MapSram::MapSram(Machine& m, SystemBoardState* s, std::function<bool()> window_open)
    : m_(m), s_(s), window_open_(std::move(window_open)) {
    const ProfileTable& root = m.profile().root();
    stuck_ = StuckBit::read(root, "faults.map_stuck", 7, {"entry"});
    if (stuck_.planted)
        stuck_entry_ = int(fault_int(*root.table("faults.map_stuck"), "entry", 0, kMapEntries - 1));
    if (root.has("faults.map_alias_bit")) alias_bit_ = int(fault_int(root, "faults.map_alias_bit", 0, 12));
    protect_dead_ = root.get_bool("faults.map_protect_dead", false);
    std::string cache = root.get_string("faults.cache", "");
    if (cache == "no_speedup") {
        no_speedup_ = true;
    } else if (cache == "map_bit_dead") {
        cache_bit_dead_ = true;
    } else if (!cache.empty()) {
        root.fail("faults.cache", "expected \"no_speedup\" or \"map_bit_dead\", not \"" + cache + "\"");
    }
    // The blocks whose page kind the map rules: RAM as the machine has it, and the shadow of the ROMs.
    for (int n = 0; n < kMapEntries; ++n) {
        uint32_t phys = uint32_t(n) * kMapStride;
        // The size test comes first, so page_kind is asked only about addresses inside memory. The
        // set is fixed here because apply_kind later turns protected blocks into ROM, which this
        // RAM test would then miss.
        bool ram = phys < m.mem().size() && m.mem().page_kind(phys) == PageKind::ram;
        bool video = n >= kVideoFirst && n <= kVideoLast;
        bool shadow = n >= kShadowFirst && n < kFirstMegabyteEntries;
        // One bit per entry: entry 28 is bit 4 of byte 3.
        if ((ram && !video) || shadow) governed_[n / 8] |= uint8_t(1 << (n % 8));
    }
    m.mem().map_mmio(kMapWindowBase, uint32_t(kMapEntries) * kMapStride, this);
    apply_page_kinds();
}

bool MapSram::governed(int n) const {
    return governed_[n / 8] & (1 << (n % 8));
}

uint8_t MapSram::power_on_entry(int n) {
    return n >= 24 && n < kFirstMegabyteEntries ? 0x98 : 0x00;
}

void MapSram::power_on() {
    // Written straight to the state, not through set_entry, so a planted alias bit does not copy
    // these values elsewhere.
    for (int n = 0; n < kMapEntries; ++n) s_->map[n] = power_on_entry(n);
    apply_page_kinds();
    invalidate_cache();
}

void MapSram::apply_kind(int n) {
    if (!governed(n)) return;
    bool protect = (entry(n) & kMapProtect) && !protect_dead_;
    m_.mem().set_page_kind(uint32_t(n) * kMapStride, kMapStride, protect ? PageKind::rom : PageKind::ram);
}

void MapSram::apply_page_kinds() {
    for (int n = 0; n < kMapEntries; ++n) apply_kind(n);
}

uint8_t MapSram::entry(int n) const {
    uint8_t v = s_->map[n];
    // The stuck bit is applied on reading; the shared state keeps the byte as written.
    return stuck_.planted && n == stuck_entry_ ? uint8_t(stuck_.apply(v)) : v;
}

void MapSram::set_entry(int n, uint8_t v) {
    s_->map[n] = v;
    apply_kind(n);
    if (alias_bit_ >= 0) {
        int alias = n + (1 << alias_bit_);
        // With alias bit 12, entry 5000 would reach 9096, past the 8192 entries, so the second
        // write is dropped.
        if (alias < kMapEntries) {
            s_->map[alias] = v;
            apply_kind(alias);
        }
    }
    invalidate_cache();
}

uint8_t MapSram::mmio_read(uint32_t phys) {
    if (!window_open_()) return 0xFF;
    uint32_t off = phys - kMapWindowBase;
    return off % kMapStride == 0 ? entry(int(off / kMapStride)) : 0x00;
}

void MapSram::mmio_write(uint32_t phys, uint8_t value) {
    if (!window_open_()) return;
    uint32_t off = phys - kMapWindowBase;
    if (off % kMapStride == 0) set_entry(int(off / kMapStride), value);
}

uint32_t MapSram::timed_read_ns(uint32_t phys, bool internal_cache, bool external_cache) {
    if (no_speedup_ || !(internal_cache || external_cache)) return kUncachedReadNs;
    int n = int(phys / kMapStride);
    // Returns before the tags are touched, so an uncacheable read never evicts a line.
    if (n < kMapEntries && (entry(n) & kMapNoCache) && !cache_bit_dead_) return kUncachedReadNs;
    uint32_t line = phys / 16;
    uint32_t& tag = line_tag_[line % kLines];
    if (tag == line + 1) return kCachedReadNs;
    tag = line + 1;
    return kUncachedReadNs;
}

void MapSram::invalidate_cache() {
    line_tag_.fill(0);
}

}  // namespace pcsim
