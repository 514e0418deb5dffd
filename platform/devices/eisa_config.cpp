/*
 * Keeps a packed store of function blocks, ordered by slot, and serves reads and slot writes on
 * it. The constructor only parses the profile into block images and planted faults; power_on puts
 * the images into the store, once. No slot offsets are kept: first_block derives them from the
 * function counts, so store_slot must move the later slots' blocks whenever a slot changes size.
 * Rewriting the whole store takes a clear, then one write_next_slot per slot in ascending order.
 */
#include "platform/devices/eisa_config.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/devices/eisa_id.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

namespace ec = eisa_config;

namespace {

// Both bounds are inclusive. The value is handed back so that a check can sit inside the cast that
// narrows it.
int64_t checked(const ProfileTable& t, std::string_view key, int64_t v, int64_t lo, int64_t hi,
                const std::string& what) {
    if (v < lo || v > hi) t.fail(key, what);
    return v;
}

std::vector<uint8_t> block_of(const ProfileTable& e) {
    std::vector<uint8_t> b(ec::kBlockSize, 0);
    if (auto text = e.find_string("id")) {
        auto id = compress_eisa_id(*text);
        if (!id) e.fail("id", "expected three capital letters and four hex digits, such as \"KES0109\"");
        std::copy(id->begin(), id->end(), b.begin() + ec::kIdOffset);
    }
    if (auto sel = e.find_int_array("selections")) {
        if (sel->size() > ec::kSelectionsSize)
            e.fail("selections", "a function has at most 26 selection bytes");
        for (size_t i = 0; i < sel->size(); ++i)
            b[ec::kSelectionsOffset + i] =
                uint8_t(checked(e, "selections", (*sel)[i], 0, 0xFF, "a byte is 0-255"));
    }
    if (auto irq = e.find_int_array("irq")) {
        // An empty list would set the information bit with no entry behind it.
        if (irq->empty()) e.fail("irq", "give at least one IRQ, or leave the key out");
        if (irq->size() > ec::kIrqEntries) e.fail("irq", "a function has at most 7 IRQ entries");
        b[ec::kFunctionInfoOffset] |= ec::kFunctionInfoIrq;
        for (size_t i = 0; i < irq->size(); ++i) {
            uint8_t v = uint8_t(checked(e, "irq", (*irq)[i], 0, 15, "IRQ numbers are 0-15"));
            // Bit 7 goes on all entries but the last: IRQs 3 and 15 are stored as 83h 00h 0Fh 00h.
            if (i + 1 < irq->size()) v |= ec::kIrqMore;
            b[ec::kIrqOffset + 2 * i] = v;
        }
    }
    return b;
}

}  // namespace

EisaConfig::EisaConfig(const Machine& m, EisaConfigState* s) : s_(s) {
    const ProfileTable& root = m.profile().root();
    for (const ProfileTable& e : root.tables("post.eisa")) {
        e.check_keys({"slot", "id", "selections", "irq"});
        auto slot = e.find_int("slot");
        if (!slot) e.fail("slot", "an EISA function needs its slot (0-63)");
        checked(e, "slot", *slot, 0, ec::kSlots - 1, "EISA configuration slots are 0-63");
        // This limit is what lets power_on ignore the result of store_slot: the profile's blocks
        // together fit.
        if (power_on_entries_.size() == size_t(ec::kMaxBlocks))
            e.fail("slot", "the EISA configuration memory holds at most 128 function blocks");
        power_on_entries_.push_back({int(*slot), block_of(e)});
    }
    for (const ProfileTable& f : root.tables("faults.eisa_read")) {
        f.check_keys({"slot", "function", "status"});
        auto slot = f.find_int("slot");
        auto status = f.find_int("status");
        if (!slot) f.fail("slot", "a planted status needs its slot (0-255)");
        if (!status) f.fail("status", "a planted status needs its status (80h-87h)");
        checked(f, "slot", *slot, 0, 0xFF, "slots are 0-255 as CL gives them");
        checked(f, "status", *status, 0x80, 0x87, "statuses are 80h-87h");
        PlantedStatus p{int(*slot), std::nullopt, uint8_t(*status)};
        if (auto fn = f.find_int("function"))
            p.function = int(checked(f, "function", *fn, 0, 0xFF, "functions are 0-255"));
        planted_.push_back(p);
    }
    if (auto n = root.find_int("faults.eisa_write_fail_after")) {
        checked(root, "faults.eisa_write_fail_after", *n, 0, 0xFFFFFFFF, "must be 0 or more");
        // A limit of 0 is a real setting, under which the first write already fails; without the
        // key there is no limit.
        write_fail_after_ = uint32_t(*n);
    }
}

void EisaConfig::power_on() {
    // The flag lives in the battery-backed state, so a later power-on keeps what programs have
    // written, even an emptied store.
    if (s_->initialised) return;
    std::memset(s_, 0, sizeof *s_);
    for (int slot = 0; slot < ec::kSlots; ++slot) {
        std::vector<uint8_t> bytes;
        for (const Entry& e : power_on_entries_)
            if (e.slot == slot) bytes.insert(bytes.end(), e.block.begin(), e.block.end());
        if (!bytes.empty()) store_slot(slot, bytes);
    }
    s_->initialised = 1;
}

// With function counts 1, 0, 2 the blocks of slot 2 start at index 1.
size_t EisaConfig::first_block(int slot) const {
    size_t n = 0;
    for (int z = 0; z < slot; ++z) n += s_->functions[z];
    return n;
}

// The caller must keep `function` below the slot's count, or the result is a block of another slot
// or an unused one. The span points into the store, so a later store_slot or clear changes what it
// shows.
ConstEisaBlock EisaConfig::block(int slot, int function) const {
    return ConstEisaBlock(s_->blocks[first_block(slot) + size_t(function)], ec::kBlockSize);
}

void EisaConfig::clear(uint16_t word) {
    std::memset(s_->blocks, 0, sizeof s_->blocks);
    std::memset(s_->functions, 0, sizeof s_->functions);
    s_->last_clear = word;
    s_->next_slot = 0;
}

bool EisaConfig::store_slot(int slot, std::span<const uint8_t> bytes) {
    // Rounds up: 321 bytes take two blocks, no bytes take none.
    const size_t want = (bytes.size() + ec::kBlockSize - 1) / ec::kBlockSize;
    const size_t have = s_->functions[slot];
    size_t total = 0;
    for (uint8_t n : s_->functions) total += n;
    // Checked before anything moves, with the slot's old blocks counted as free, so a refusal
    // leaves the store as it was.
    if (total - have + want > size_t(ec::kMaxBlocks)) return false;
    const size_t first = first_block(slot);
    // Move the later slots' blocks to their new place, then fill this slot's.
    uint8_t(*blocks)[ec::kBlockSize] = s_->blocks;
    // The ranges can overlap, hence memmove. With 10 blocks in use and a slot at index 4 growing
    // from 1 to 3, five blocks move from index 5 to 7.
    std::memmove(blocks[first + want], blocks[first + have], (total - first - have) * ec::kBlockSize);
    std::memset(blocks[first], 0, want * ec::kBlockSize);
    if (!bytes.empty()) std::memcpy(blocks[first], bytes.data(), bytes.size());
    // A shrinking slot leaves stale copies at the end: going from 10 blocks to 8 clears indexes 8
    // and 9.
    if (total - have + want < total)
        std::memset(blocks[total - have + want], 0, (have - want) * ec::kBlockSize);
    s_->functions[slot] = uint8_t(want);
    return true;
}

uint8_t EisaConfig::write_next_slot(std::span<const uint8_t> bytes) {
    // Only successful writes are counted, and a failure does not advance next_slot, so the same
    // slot is tried again.
    if (write_fail_after_ && s_->writes_this_run >= *write_fail_after_) return ec::kWriteFailed;
    if (s_->next_slot >= ec::kSlots || !store_slot(s_->next_slot, bytes)) return ec::kStoreFull;
    ++s_->writes_this_run;
    ++s_->next_slot;
    return ec::kOk;
}

EisaConfig::ReadResult EisaConfig::read(unsigned slot, unsigned function, EisaBlock out) const {
    // Planted statuses come before the range checks, so they also work for slots past 63. The
    // first match in profile order wins.
    for (const PlantedStatus& p : planted_) {
        if (unsigned(p.slot) != slot || (p.function && unsigned(*p.function) != function)) continue;
        if (p.status == ec::kCopiedWithStatus && slot < unsigned(ec::kSlots) &&
            function < unsigned(s_->functions[slot])) {
            ConstEisaBlock b = block(int(slot), int(function));
            std::copy(b.begin(), b.end(), out.begin());
            return {p.status, true};
        }
        return {p.status, false};
    }
    // The slot's range must be checked before it indexes the counts.
    if (slot >= unsigned(ec::kSlots)) return {ec::kInvalidSlot, false};
    if (s_->functions[slot] == 0) return {ec::kEmptySlot, false};
    if (function >= s_->functions[slot]) return {ec::kInvalidFunction, false};
    ConstEisaBlock b = block(int(slot), int(function));
    std::copy(b.begin(), b.end(), out.begin());
    return {ec::kOk, true};
}

}  // namespace pcsim
