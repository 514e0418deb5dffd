/*
 * Simulates a diskette drive: step pulses move the head, and what it shows or finds follows from
 * the head's position, the drive type and the image's geometry. Sector reads and writes go through
 * reading(), which turns the physical cylinder into a logical one, and place_of(), which finds the
 * data in the plain image or beside it. Writes to consecutive image blocks gather in pending_
 * until settle() hands them to the medium, so read() and format() settle first, and a caller must
 * settle when its command ends. Planted faults are consulted along the way and can change the
 * outcome.
 */
#include "platform/devices/floppy_drive.hpp"

#include <algorithm>
#include <vector>

#include "platform/machine/clock.hpp"

namespace pcsim {

namespace {

constexpr int kSectorBytes = 512;
constexpr uint8_t kSectorSizeCode = 2;

// The recorded form of an image by its geometry.
struct MediumForm {
    bool five_inch = false;
    bool high_density = false;
    bool known = false;
};

// Geometry alone decides the form: 80 cylinders of 9 sectors count as 3.5-inch double density,
// never as a 5.25-inch medium.
MediumForm form_of(uint16_t cylinders, uint16_t spt) {
    if (cylinders == 40 && spt == 9) return {true, false, true};
    if (cylinders == 80 && spt == 15) return {true, true, true};
    if (cylinders == 80 && spt == 9) return {false, false, true};
    if (cylinders == 80 && spt == 18) return {false, true, true};
    return {};  // 2.88 MB and anything else: no track these drives can read
}

}  // namespace

// Searches the faults planted for the unit first and then, for places on the medium only, the
// medium's own record. A call can use up one of a fault's limited firings, so ask only when the
// operation really gets that far.
const DisketteFault* FloppyDrive::fault(DisketteWhere where, DisketteEffect effect, uint8_t op, int c, int h,
                                        int r) {
    auto at = [&](const DisketteFault& f) {
        if (f.where == DisketteWhere::chs)
            return int(f.place[0]) == c && int(f.place[1]) == h && int(f.place[2]) == r;
        if (f.where == DisketteWhere::track) return int(f.place[0]) == c && int(f.place[1]) == h;
        return true;
    };
    if (faulted_.faults && !faulted_.faults->empty()) {
        if (const DisketteFault* f = faulted_.faults->fire(faulted_.unit, where, effect, op, at)) return f;
    }
    if (where != DisketteWhere::chs && where != DisketteWhere::track) return nullptr;
    // The medium's own, from its side record.
    const std::vector<DisketteMedium::Fault>& own = medium_->faults();
    for (size_t i = 0; i < own.size(); ++i) {
        if (own[i].healed) continue;
        std::optional<DisketteFault> f = parse_diskette_fault_text(own[i].text, nullptr);
        if (!f || f->effect != effect || !(f->ops & op)) continue;
        if (f->where != where || !at(*f)) continue;
        // A count of 0 on an unhealed fault means no limit, so only limited ones are counted down.
        // The call may invalidate the list behind own, which must not be touched after it.
        if (own[i].left) medium_->count_fault(i);
        // Copied to a member because the parsed fault ends with this iteration; the returned
        // pointer holds until another medium fault is found.
        medium_hit_ = *f;
        return &medium_hit_;
    }
    return nullptr;
}

bool FloppyDrive::any_faults() {
    return (faulted_.faults && !faulted_.faults->empty()) || !medium_->faults().empty();
}

// Events are noticed late, when the line is read or the head steps. Only a difference in the count
// matters, so several events in between set the line once.
void FloppyDrive::follow_media_events() {
    uint32_t e = medium_->events();
    if (e != s_->seen_events) {
        s_->seen_events = e;
        if (type_ != k360K) s_->change_line = 1;
    }
}

void FloppyDrive::power_on() {
    s_->cylinder = 0;
    s_->change_line = type_ != k360K ? 1 : 0;
    // Taking the present count as seen keeps events from before power-on from setting the line
    // again after a step has cleared it.
    s_->seen_events = medium_->events();
}

void FloppyDrive::step(bool outward) {
    // Must come before the pulse takes effect: a diskette inserted since the last look sets the
    // line, and this same pulse then clears it.
    follow_media_events();
    int top = type_ == k360K ? 41 : 83;
    if (!outward) {
        // A stuck head limits inward travel only. With arg[0] at 20 it gets no further than
        // cylinder 20, while outward pulses still move it and do not consult the fault.
        if (const DisketteFault* f = fault(DisketteWhere::drive, DisketteEffect::head_stuck, kDisketteSeek))
            top = std::min(top, int(f->arg[0]));
    }
    if (outward && s_->cylinder > 0) --s_->cylinder;
    if (!outward && s_->cylinder < top) ++s_->cylinder;
    if (medium_->kind() != DisketteMedium::Kind::none) s_->change_line = 0;
}

bool FloppyDrive::write_protected() {
    if (const DisketteFault* f = fault(DisketteWhere::drive, DisketteEffect::wp_stuck, kDisketteAny))
        return f->arg[0] != 0;
    return medium_->kind() != DisketteMedium::Kind::none && medium_->write_protected();
}

bool FloppyDrive::change_line() {
    follow_media_events();
    if (type_ == k360K) return false;
    if (const DisketteFault* f = fault(DisketteWhere::drive, DisketteEffect::change_stuck, kDisketteAny))
        return f->arg[0] != 0;
    return s_->change_line;
}

uint64_t FloppyDrive::turn_ns() {
    if (medium_->kind() != DisketteMedium::Kind::image) return 0;
    if (fault(DisketteWhere::drive, DisketteEffect::noindex, kDisketteAny)) return 0;
    // One turn takes 1/6 s (about 166.7 ms) in the 1.2 MB drive and 1/5 s (200 ms) in the others.
    return type_ == k1200K ? kNsPerSec / 6 : kNsPerSec / 5;
}

// A medium can be readable while cylinder stays -1, with the head between or beyond the recorded
// tracks, so callers test both.
FloppyDrive::Reading FloppyDrive::reading() {
    Reading r;
    if (medium_->kind() != DisketteMedium::Kind::image) return r;
    MediumForm f = form_of(medium_->cylinders(), medium_->sectors_per_track());
    if (!f.known) return r;
    int step = 1;
    switch (type_) {
        case k360K:
            if (!f.five_inch || f.high_density) return r;
            r.rate = kRate250;
            break;
        case k1200K:
            if (!f.five_inch) return r;
            r.rate = f.high_density ? kRate500 : kRate300;
            step = f.high_density ? 1 : 2;
            break;
        case k720K:
            if (f.five_inch || f.high_density) return r;
            r.rate = kRate250;
            break;
        case k1440K:
            if (f.five_inch) return r;
            r.rate = f.high_density ? kRate500 : kRate250;
            break;
        default:
            return r;
    }
    r.readable = true;
    // With step 2, physical cylinder 10 is logical 5, 11 lies between tracks and leaves -1, and 80
    // would be logical 40, past the end of a 40-cylinder medium.
    if (s_->cylinder % step == 0 && s_->cylinder / step < medium_->cylinders())
        r.cylinder = s_->cylinder / step;
    return r;
}

std::vector<FdcId> FloppyDrive::track_ids(int head, FdcRate rate) {
    Reading r = reading();
    std::vector<FdcId> ids;
    if (!r.readable || r.cylinder < 0 || head > 1) return ids;
    if (fault(DisketteWhere::track, DisketteEffect::amnf, kDisketteAny, r.cylinder, head)) return ids;
    // A side record replaces the plain layout entirely: if it says unformatted or names another
    // rate, no IDs are found, even where the plain layout would have matched.
    if (std::optional<DisketteMedium::Track> t = medium_->track(r.cylinder, head)) {
        if (t->formatted && t->rate == rate) ids = t->ids;
    } else if (r.rate == rate) {
        for (int s = 1; s <= medium_->sectors_per_track(); ++s)
            ids.push_back({uint8_t(r.cylinder), uint8_t(head), uint8_t(s), kSectorSizeCode});
    }
    if (any_faults()) {
        std::erase_if(ids, [&](const FdcId& id) {
            return fault(DisketteWhere::chs, DisketteEffect::idnf, kDisketteAny, id.c, head, id.r) != nullptr;
        });
    }
    return ids;
}

FloppyDrive::Place FloppyDrive::place_of(int head, FdcRate rate, const FdcId& id) {
    Reading r = reading();
    int spt = medium_->sectors_per_track();
    Place p;
    if (!r.readable || r.cylinder < 0 || head > 1) return p;
    std::optional<DisketteMedium::Track> t = medium_->track(r.cylinder, head);
    if (t) {
        // The whole ID has to match one in the record, size code included.
        if (!t->formatted || t->rate != rate || std::find(t->ids.begin(), t->ids.end(), id) == t->ids.end())
            return p;
        p.filler = t->filler;
    } else if (r.rate != rate) {
        return p;
    }
    if (any_faults() &&
        (fault(DisketteWhere::track, DisketteEffect::amnf, kDisketteAny, r.cylinder, head) ||
         fault(DisketteWhere::chs, DisketteEffect::idnf, kDisketteAny, r.cylinder, head, id.r)))
        return p;
    p.cylinder = r.cylinder;
    // The plain image holds the sectors of the medium's own layout; the others are kept beside it.
    if (id.c == r.cylinder && id.h == head && id.n == kSectorSizeCode && id.r >= 1 && id.r <= spt) {
        p.found = true;
        // With 9 sectors per track, cylinder 5, head 1, sector 3 gives (5 * 2 + 1) * 9 + 3 - 1 =
        // block 101.
        p.lba = (int64_t(id.c) * 2 + head) * spt + id.r - 1;
    } else {
        // An ID outside the plain layout exists only if a side record listed it, which was checked
        // above.
        p.found = t.has_value();
    }
    return p;
}

FdcData FloppyDrive::read(int head, FdcRate rate, const FdcId& id, std::span<uint8_t> out) {
    // Sectors still waiting in pending_ have to reach the medium first, or this read could return
    // their old contents.
    if (!settle()) return FdcData::crc;
    Place p = place_of(head, rate, id);
    if (!p.found || out.size() != id.bytes()) return FdcData::not_found;
    if (p.lba >= 0) {
        if (out.size() != kSectorBytes || !medium_->read(uint32_t(p.lba), out)) return FdcData::crc;
    } else if (std::optional<std::vector<uint8_t>> kept = medium_->sector(p.cylinder, head, id);
               kept && kept->size() == out.size()) {
        std::copy(kept->begin(), kept->end(), out.begin());
    } else {
        std::fill(out.begin(), out.end(), p.filler);
    }
    constexpr uint8_t kReads = kDisketteRead | kDisketteVerify;
    if (!any_faults()) return FdcData::ok;
    // These faults strike after the data are fetched. unc turns the result into a CRC error;
    // corrupt flips the bits of arg[1] in one byte of the caller's buffer and does not itself
    // change the result, and the medium keeps its own bytes.
    for (DisketteWhere w : {DisketteWhere::chs, DisketteWhere::track}) {
        if (fault(w, DisketteEffect::unc, kReads, id.c, head, id.r)) return FdcData::crc;
        if (const DisketteFault* f = fault(w, DisketteEffect::corrupt, kReads, id.c, head, id.r))
            out[f->arg[0] % out.size()] ^= uint8_t(f->arg[1]);
    }
    return FdcData::ok;
}

FdcData FloppyDrive::write(int head, FdcRate rate, const FdcId& id, std::span<const uint8_t> in) {
    if (write_protected()) return FdcData::unwritable;
    Place p = place_of(head, rate, id);
    if (!p.found || in.size() != id.bytes()) return FdcData::not_found;
    if (p.lba < 0) {
        // A sector of the filler alone needs no record.
        bool filler = std::all_of(in.begin(), in.end(), [&](uint8_t b) { return b == p.filler; });
        return medium_->set_sector(p.cylinder, head, id, filler ? std::span<const uint8_t>{} : in)
                   ? FdcData::ok
                   : FdcData::crc;
    }
    uint32_t lba = uint32_t(p.lba);
    // A block that does not continue the run forces the run out first: a run from block 18 with
    // 1024 bytes pending can only take block 20 next. If that flush fails, the new sector is not
    // queued.
    if (!pending_.empty() && lba != pending_lba_ + pending_.size() / kSectorBytes && !settle())
        return FdcData::crc;
    if (pending_.empty()) pending_lba_ = lba;
    pending_.insert(pending_.end(), in.begin(), in.end());
    return FdcData::ok;
}

bool FloppyDrive::settle() {
    if (pending_.empty()) return true;
    bool ok = medium_->write(pending_lba_, pending_);
    // The run is dropped even when the medium refused it, so a failure is reported once and not
    // retried.
    pending_.clear();
    return ok;
}

FdcData FloppyDrive::format(int head, FdcRate rate, const std::vector<FdcId>& ids, uint8_t filler) {
    // Settled any later, held-back sectors would overwrite the fresh filler.
    if (!settle()) return FdcData::crc;
    if (write_protected()) return FdcData::unwritable;
    Reading r = reading();
    if (!r.readable || r.cylinder < 0 || head > 1) return FdcData::ok;
    int spt = medium_->sectors_per_track();
    // Plain means sectors 1 to spt in rising order at the drive's own rate for this medium.
    // Another order, size, count or rate needs a side record.
    bool plain = r.rate == rate && int(ids.size()) == spt;
    for (int s = 0; plain && s < spt; ++s)
        plain = ids[size_t(s)] == FdcId{uint8_t(r.cylinder), uint8_t(head), uint8_t(s + 1), kSectorSizeCode};
    if (plain) {
        medium_->set_track(r.cylinder, head, std::nullopt);
    } else {
        medium_->set_track(r.cylinder, head, DisketteMedium::Track{!ids.empty(), rate, ids, filler});
    }
    if (plain) {  // the whole track at once
        std::vector<uint8_t> track(kSectorBytes * size_t(spt), filler);
        uint32_t first = (uint32_t(r.cylinder) * 2 + uint32_t(head)) * uint32_t(spt);
        return medium_->write(first, track) ? FdcData::ok : FdcData::crc;
    }
    std::vector<uint8_t> data(kSectorBytes, filler);
    // Only IDs with a place in the plain image are filled there; the rest read back as the filler
    // in the record just set.
    for (const FdcId& id : ids) {
        if (id.c != r.cylinder || id.h != head || id.n != kSectorSizeCode || id.r < 1 || id.r > spt) continue;
        uint32_t lba = (uint32_t(id.c) * 2 + uint32_t(head)) * uint32_t(spt) + id.r - 1u;
        if (!medium_->write(lba, data)) return FdcData::crc;
    }
    return FdcData::ok;
}

}  // namespace pcsim
