/*
 * Runs a diskette controller as a phase machine: bytes written to the data port gather into a
 * command, start_command dispatches it, and results are read back through the same port. Data
 * commands first only set a finish time; next_event reports it, and on_event then does the whole
 * transfer at once through DMA and ends in result7. Seeks run beside this with a step time per
 * unit and report through the sense interrupt command. Configured faults are asked for at fixed
 * points along these paths.
 */
#include "platform/devices/fdc765.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/devices/dma8237.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

using namespace fdc;

namespace {

// Step pulses before a recalibrate gives up. At one cylinder a pulse, a head on cylinder 79 is
// still at 2 when the first command fails, and a second one brings it to track 0.
constexpr int kRecalibrateSteps = 77;

// Bytes of each command, by its low five bits; 0: not a command of this part.
int command_length(uint8_t cmd) {
    // The upper three bits are option flags. Read and write take them all, read ID and format let
    // only bit 6 vary (mask BFh), and the other commands are refused when one is set.
    switch (cmd & 0x1F) {
        case kCmdSpecify:
        case kCmdSeek:
            return (cmd & 0xE0) ? 0 : 3;
        case kCmdSenseDrive:
        case kCmdRecalibrate:
            return (cmd & 0xE0) ? 0 : 2;
        case kCmdSenseInterrupt:
            return (cmd & 0xE0) ? 0 : 1;
        case kCmdRead:
        case kCmdWrite:
            return 9;
        case kCmdReadId:
            return (cmd & 0xBF) == kCmdReadId ? 2 : 0;
        case kCmdFormat:
            return (cmd & 0xBF) == kCmdFormat ? 6 : 0;
        default:
            return 0;
    }
}

}  // namespace

void Fdc765::claim(Machine& m) {
    m.bus().claim(0x3F2, 0x3F2, this);
    m.bus().claim(0x3F4, 0x3F5, this);
    m.bus().claim(0x3F7, 0x3F7, this);
    if (ccr_at_65h_) m.bus().claim(kAltCcrPort, kAltCcrPort, this);
    m.claim_irq(kIrq, *this);
    dma_ = m.find_device<Dma8237>();
}

void Fdc765::power_on() {
    std::memset(s_, 0, sizeof *s_);
    s_->ccr = kRate250;
    s_->phase = uint8_t(FdcPhase::reset);
    s_->done_ns = kNever;
    for (auto& u : units_)
        if (u) u->power_on();
}

std::string Fdc765::state_damage() const {
    if (s_->phase > uint8_t(FdcPhase::result)) return "the diskette controller's phase is unknown";
    if (s_->command_count > sizeof s_->command || s_->result_pos > sizeof s_->result ||
        s_->result_length > sizeof s_->result || s_->command_length > sizeof s_->command)
        return "the diskette controller's byte counts are out of range";
    return {};
}

FdcUnit* Fdc765::active() {
    // A unit answers only when it is selected, the controller is out of reset and the unit's own
    // motor bit is set, bit 5 for unit 1. Null also stands for a unit that is not fitted.
    int sel = s_->dor & kDorSelect;
    if (!(s_->dor & kDorNotReset) || !(s_->dor & (0x10 << sel))) return nullptr;
    return units_[sel].get();
}

uint64_t Fdc765::step_interval() const {
    // The upper nibble counts down from 16 ms at 500 kbit/s, and slower rates stretch it: a first
    // specify byte of DFh gives 3 ms, which becomes 6 ms at 250 kbit/s.
    uint64_t ms_at_500 = 16u - (s_->specify[0] >> 4);
    return ms_at_500 * kNsPerMs * 500 / rate_kbps(rate());
}

bool Fdc765::fault(DisketteWhere where, DisketteEffect effect) {
    return !faults_.empty() && faults_.fire(s_->dor & kDorSelect, where, effect) != nullptr;
}

const DisketteFault* Fdc765::fired(int unit, DisketteEffect effect, uint8_t op) {
    return faults_.empty() ? nullptr : faults_.fire(unit, DisketteWhere::controller, effect, op);
}

void Fdc765::set_irq(bool on) {
    // The request is kept apart from the line, so one made while the DOR gate is closed is not
    // lost: write_dor calls this again with the stored value, and the line rises once the gate
    // opens.
    s_->irq = on ? 1 : 0;
    if (on && fault(DisketteWhere::controller, DisketteEffect::noirq)) return;
    m_.set_irq(kIrq, on && (s_->dor & kDorGate));
}

size_t Fdc765::dma_sector(std::span<uint8_t> data, bool* terminal) {
    *terminal = false;
    if (!dma_ || !(s_->dor & kDorGate) || fault(DisketteWhere::dma, DisketteEffect::unserved)) return 0;
    return dma_->serve_block(kDmaChannel, data, terminal);
}

bool Fdc765::dma_cycle(uint8_t& byte, bool* terminal) {
    if (!dma_ || !(s_->dor & kDorGate) || fault(DisketteWhere::dma, DisketteEffect::unserved)) return false;
    Dma8237::Serve sv = dma_->serve(kDmaChannel, byte);
    *terminal = sv == Dma8237::Serve::terminal;
    return sv != Dma8237::Serve::masked;
}

void Fdc765::write_dor(uint8_t v) {
    uint8_t old = s_->dor;
    s_->dor = v;
    if (!(v & kDorNotReset)) {
        // The block is cleared whole, which also drops seeks, pending senses and cylinder numbers.
        // These values outlive a reset, so they are copied out first and restored before set_irq
        // reads the DOR.
        uint8_t ccr = s_->ccr;
        uint8_t dor = s_->dor;
        uint8_t spec[2] = {s_->specify[0], s_->specify[1]};
        std::memset(s_, 0, sizeof *s_);
        s_->ccr = ccr;
        s_->dor = dor;
        s_->specify[0] = spec[0];
        s_->specify[1] = spec[1];
        s_->phase = uint8_t(FdcPhase::reset);
        s_->done_ns = kNever;
        set_irq(false);
        m_.reschedule();
        return;
    }
    if (!(old & kDorNotReset) || s_->phase == uint8_t(FdcPhase::reset)) {
        s_->phase = uint8_t(FdcPhase::command);
        // Leaving reset interrupts once, and the host then has to sense four times, once per unit,
        // before the line drops.
        s_->reset_senses = 4;
        set_irq(true);
        return;
    }
    set_irq(s_->irq);
}

uint8_t Fdc765::in8(uint16_t port) {
    switch (port) {
        case kMsrPort: {
            if (fault(DisketteWhere::controller, DisketteEffect::norqm)) return kMsrBusy;
            uint8_t seeks = 0;
            for (int u = 0; u < 4; ++u)
                if (s_->unit[u].seeking) seeks |= uint8_t(1 << u);
            switch (FdcPhase(s_->phase)) {
                case FdcPhase::reset:
                    return 0;
                case FdcPhase::command:
                    return uint8_t(kMsrRqm | (s_->command_count ? kMsrBusy : 0) | seeks);
                case FdcPhase::execution:
                    return uint8_t(kMsrBusy | seeks);
                case FdcPhase::result:
                    return uint8_t(kMsrRqm | kMsrDio | kMsrBusy | seeks);
            }
            return 0;
        }
        case kDataPort:
            return read_data();
        case kCcrPort: {
            FdcUnit* u = active();
            return u && u->change_line() ? kDirChange : 0x00;
        }
        default:
            return 0xFF;
    }
}

void Fdc765::out8(uint16_t port, uint8_t v) {
    switch (port) {
        case kDorPort:
            write_dor(v);
            return;
        case kDataPort:
            write_data(v);
            return;
        case kCcrPort:
        case kAltCcrPort:
            s_->ccr = v & 3;
            return;
        default:
            return;
    }
}

uint8_t Fdc765::read_data() {
    if (s_->phase != uint8_t(FdcPhase::result)) return 0xFF;
    uint8_t v = s_->result[s_->result_pos++];
    // The first result byte drops the interrupt of a data command. The sense commands are left
    // out: sense interrupt has already set the line itself, and sense drive must not take away the
    // request of a finished seek.
    if (s_->result_pos == 1 && (s_->command[0] & 0x1F) != kCmdSenseInterrupt &&
        (s_->command[0] & 0x1F) != kCmdSenseDrive)
        set_irq(false);
    if (s_->result_pos >= s_->result_length) {
        s_->phase = uint8_t(FdcPhase::command);
        s_->command_count = 0;
    }
    return v;
}

void Fdc765::write_data(uint8_t v) {
    if (s_->phase != uint8_t(FdcPhase::command)) return;  // RQM clear or a result waiting
    if (s_->command_count == 0) {
        int n = command_length(v);
        if (n == 0) {
            s_->command[0] = v;
            invalid();
            return;
        }
        s_->command_length = uint8_t(n);
    }
    s_->command[s_->command_count++] = v;
    if (s_->command_count == s_->command_length) start_command();
}

void Fdc765::invalid() {
    s_->result[0] = kSt0Invalid;
    s_->result_length = 1;
    s_->result_pos = 0;
    s_->command_count = 1;
    s_->phase = uint8_t(FdcPhase::result);
}

void Fdc765::start_command() {
    const uint8_t* c = s_->command;
    int unit = c[1] & 3;
    switch (c[0] & 0x1F) {
        case kCmdSpecify:
            s_->specify[0] = c[1];
            s_->specify[1] = c[2];
            s_->phase = uint8_t(FdcPhase::command);
            s_->command_count = 0;
            return;
        case kCmdSenseDrive: {
            // A drive other than the one the DOR selects cannot be asked, so its status bits stay
            // clear; ready and the echoed unit and head bits are answered in either case.
            FdcUnit* u = (s_->dor & kDorSelect) == unit ? active() : nullptr;
            uint8_t st3 = uint8_t(kSt3Ready | (c[1] & 7));
            if (u) {
                if (u->write_protected()) st3 |= kSt3Protected;
                if (u->track0()) st3 |= kSt3Track0;
                if (u->two_sided()) st3 |= kSt3TwoSided;
            }
            s_->result[0] = st3;
            s_->result_length = 1;
            s_->result_pos = 0;
            s_->phase = uint8_t(FdcPhase::result);
            return;
        }
        case kCmdSenseInterrupt: {
            s_->result_pos = 0;
            s_->phase = uint8_t(FdcPhase::result);
            if (s_->reset_senses) {
                // The counter runs from 4 to 1, so the four replies name units 0, 1, 2 and 3 in
                // turn; the last one drops the interrupt.
                int u = 4 - s_->reset_senses--;
                s_->result[0] = uint8_t(kSt0ReadyChange | u);
                s_->result[1] = 0;
                s_->result_length = 2;
                if (!s_->reset_senses) set_irq(false);
                return;
            }
            // One finished seek is reported per command, lowest unit first, and the line stays up
            // while another still waits.
            for (int u = 0; u < 4; ++u) {
                FdcUnitState& us = s_->unit[u];
                if (!us.sense_pending) continue;
                us.sense_pending = 0;
                s_->result[0] = us.st0;
                s_->result[1] = us.pcn;
                s_->result_length = 2;
                bool more = false;
                for (const FdcUnitState& o : s_->unit) more |= o.sense_pending != 0;
                set_irq(more);
                return;
            }
            s_->result[0] = kSt0Invalid;
            s_->result_length = 1;
            return;
        }
        case kCmdSeek:
        case kCmdRecalibrate:
            // A seek has no result phase. The controller takes commands again at once, so seeks of
            // several units can overlap.
            s_->phase = uint8_t(FdcPhase::command);
            s_->command_count = 0;
            start_seek(unit, (c[0] & 0x1F) == kCmdSeek ? 1 : 2, (c[0] & 0x1F) == kCmdSeek ? c[2] : 0);
            return;
        default:
            break;
    }
    // Data commands: the execution phase lasts as the drive's turns do.
    s_->phase = uint8_t(FdcPhase::execution);
    FdcUnit* u = active();
    uint64_t turn = u ? u->turn_ns() : 0;
    if (rate() == kRate1000 || turn == 0) {
        // With no turning disk, or at the rate this part lacks, no sector passes under the head,
        // so the command stays in execution until a reset.
        schedule_execution(kNever);
        return;
    }
    uint8_t cmd = c[0] & 0x1F;
    if (std::optional<uint64_t> own =
            u->execution_ns(std::span<const uint8_t>(c, s_->command_length), rate())) {
        schedule_execution(*own);
        return;
    }
    uint64_t ns = turn;
    if (cmd == kCmdReadId) {
        ns = turn / 16;
    } else if (cmd == kCmdRead || cmd == kCmdWrite) {
        // Half a turn to find the sector plus 1/18 turn for each one: R = 1 to EOT = 9 gives 1/2 +
        // 9/18, one whole turn. An EOT below R counts as one sector.
        uint64_t sectors = uint64_t(std::max(1, int(c[6]) - int(c[4]) + 1));
        ns = turn / 2 + turn * sectors / 18;
    }
    schedule_execution(ns);
}

void Fdc765::schedule_execution(uint64_t ns) {
    s_->done_ns = ns == kNever ? kNever : m_.now() + ns;
    m_.reschedule();
}

void Fdc765::start_seek(int unit, int kind, uint8_t target) {
    FdcUnitState& us = s_->unit[unit];
    us.seeking = uint8_t(kind);
    us.target = target;
    us.steps = 0;
    // A new seek withdraws an unread completion of the same unit. Its first event comes one step
    // interval later even when the head is already on the target.
    us.sense_pending = 0;
    us.st0 = uint8_t(s_->command[1] & 7);
    if (rate() == kRate1000) {
        us.next_ns = kNever;  // no step clock at a rate this part lacks
    } else {
        us.next_ns = m_.now() + step_interval();
    }
    m_.reschedule();
}

void Fdc765::step_unit(int unit, uint64_t t) {
    FdcUnitState& us = s_->unit[unit];
    // Null when the drive is not selected or its motor is off. The controller then still counts
    // steps, so a seek ends normally while no head moves, and a recalibrate runs out of steps.
    FdcUnit* u = (s_->dor & kDorSelect) == unit ? active() : nullptr;
    auto end = [&](uint8_t st0) {
        us.seeking = 0;
        us.st0 = uint8_t(st0 | (us.st0 & 7));
        us.sense_pending = 1;
        us.next_ns = kNever;
        set_irq(true);
        m_.mark_progress();
    };
    if (us.seeking == 2) {
        if (us.steps == 0 && fired(unit, DisketteEffect::seek_ec, kDisketteSeek)) {
            us.pcn = 0;
            end(kSt0SeekEnd | kSt0EquipCheck | kSt0Abnormal);
            return;
        }
        if (u && u->track0()) {
            us.pcn = 0;
            end(kSt0SeekEnd);
            return;
        }
        if (us.steps >= kRecalibrateSteps) {
            us.pcn = 0;
            end(kSt0SeekEnd | kSt0EquipCheck | kSt0Abnormal);
            return;
        }
        ++us.steps;
        if (u) u->step(true);
    } else {
        // Arrival is noticed one interval after the last step: from cylinder 0 to 2, two events
        // step and the third ends the seek.
        if (us.pcn == us.target) {
            if (fired(unit, DisketteEffect::seek_ec, kDisketteSeek)) {
                end(kSt0SeekEnd | kSt0EquipCheck | kSt0Abnormal);
            } else {
                if (const DisketteFault* f = fired(unit, DisketteEffect::seek_wrong, kDisketteSeek))
                    us.pcn = uint8_t(f->arg[0]);
                end(kSt0SeekEnd);
            }
            return;
        }
        bool outward = us.target < us.pcn;
        us.pcn = uint8_t(outward ? us.pcn - 1 : us.pcn + 1);
        if (u) u->step(outward);
    }
    // Counted from the step's own time, not from now, so steps handled late keep their spacing and
    // on_event can catch up on several.
    us.next_ns = t + step_interval();
}

uint64_t Fdc765::next_event() const {
    uint64_t t = s_->phase == uint8_t(FdcPhase::execution) ? s_->done_ns : kNever;
    for (const FdcUnitState& us : s_->unit)
        if (us.seeking) t = std::min(t, us.next_ns);
    return t;
}

void Fdc765::on_event(uint64_t t) {
    for (int u = 0; u < 4; ++u) {
        while (s_->unit[u].seeking && s_->unit[u].next_ns <= t) step_unit(u, s_->unit[u].next_ns);
    }
    if (s_->phase == uint8_t(FdcPhase::execution) && s_->done_ns <= t) finish_execution();
}

void Fdc765::result7(uint8_t st0, uint8_t st1, uint8_t st2, const FdcId& at) {
    FdcUnit* u = active();
    // settle comes early in the condition, so it runs for failed commands too. Its failure turns a
    // good result into a data error but leaves an error already found as it is.
    if (u && !u->settle() && !(st0 & kSt0Invalid) && !(st0 & kSt0Abnormal)) {
        st0 |= kSt0Abnormal;
        st1 = kSt1DataError;
        st2 = kSt2DataCrc;
    }
    uint8_t r[7] = {st0, st1, st2, at.c, at.h, at.r, at.n};
    std::memcpy(s_->result, r, 7);
    s_->result_length = 7;
    s_->result_pos = 0;
    s_->phase = uint8_t(FdcPhase::result);
    s_->done_ns = kNever;
    set_irq(true);
    m_.mark_progress();
}

void Fdc765::finish_execution() {
    FdcUnit* u = active();
    if (!u || u->turn_ns() == 0) {  // the drive went away: no index comes any more
        s_->done_ns = kNever;
        return;
    }
    uint8_t cmd = s_->command[0] & 0x1F;
    if (cmd != kCmdReadId) {
        uint8_t op = cmd == kCmdWrite    ? uint8_t(kDisketteWrite)
                     : cmd == kCmdFormat ? uint8_t(kDisketteFormat)
                                         : uint8_t(kDisketteRead | kDisketteVerify);
        if (const DisketteFault* f = fired(s_->command[1] & 3, DisketteEffect::status, op)) {
            const uint8_t* c = s_->command;
            FdcId at = cmd == kCmdFormat ? FdcId{0, 0, 0, c[2]} : FdcId{c[2], c[3], c[4], c[5]};
            // The fault's second argument packs two status bytes: 4001h gives ST1 = 40h and ST2 =
            // 01h. Unit and head come from the command, so the fault cannot change them.
            result7(uint8_t((f->arg[0] & 0xF8) | (c[1] & 7)), uint8_t(f->arg[1] >> 8), uint8_t(f->arg[1]),
                    at);
            return;
        }
    }
    switch (cmd) {
        case kCmdReadId:
            read_id();
            return;
        case kCmdFormat:
            format_track();
            return;
        default:
            data_command();
            return;
    }
}

void Fdc765::read_id() {
    const uint8_t* c = s_->command;
    int head = (c[1] >> 2) & 1;
    uint8_t st0 = uint8_t(c[1] & 7);
    FdcUnit* u = active();
    std::vector<FdcId> ids = u && (c[0] & kCmdMf) ? u->track_ids(head, rate()) : std::vector<FdcId>{};
    if (ids.empty()) {
        result7(st0 | kSt0Abnormal, kSt1MissingAm, 0, {0, 0, 0, 0});
        return;
    }
    uint64_t turn = std::max<uint64_t>(u->turn_ns(), 1);
    // Picks the ID by how far the turn has come: 100 ms into a 200 ms turn with nine sectors gives
    // index 4, the fifth ID.
    size_t at = size_t((m_.now() % turn) * ids.size() / turn);
    result7(st0, 0, 0, ids[std::min(at, ids.size() - 1)]);
}

void Fdc765::format_track() {
    const uint8_t* c = s_->command;
    int head = (c[1] >> 2) & 1;
    uint8_t st0 = uint8_t(c[1] & 7);
    FdcUnit* u = active();
    FdcId last{0, 0, 0, c[2]};
    if (u->write_protected()) {
        result7(st0 | kSt0Abnormal, kSt1NotWritable, 0, last);
        return;
    }
    std::vector<FdcId> ids;
    for (int s = 0; s < c[3]; ++s) {
        uint8_t b[4];
        for (uint8_t& x : b) {
            bool terminal = false;
            // Each sector draws its C, H, R and N from DMA. Terminal count is not looked at here;
            // a refused cycle is what stops the command early.
            if (!dma_cycle(x, &terminal)) {
                result7(st0 | kSt0Abnormal, kSt1Overrun, 0, last);
                return;
            }
        }
        last = {b[0], b[1], b[2], b[3]};
        ids.push_back(last);
    }
    if (!(c[0] & kCmdMf)) ids.clear();
    FdcData d = u->format(head, rate(), ids, c[5]);
    if (d == FdcData::unwritable) {
        result7(st0 | kSt0Abnormal, kSt1NotWritable, 0, last);
        return;
    }
    result7(st0, 0, 0, last);
}

// Returns true when it has already ended the command through result7, so the caller must return at
// once; false lets the command go on.
bool Fdc765::sector_fault(FdcData d, bool writing, uint8_t st0, const FdcId& id) {
    uint8_t st1 = 0, st2 = 0;
    switch (d) {
        case FdcData::ok:
        case FdcData::not_found:  // a diskette drive without the block: its data read as they come
            return false;
        case FdcData::crc:
            if (writing) return false;  // a write-back failure shows at the command's end
            st1 = kSt1DataError;
            st2 = kSt2DataCrc;
            break;
        case FdcData::no_data:
            st1 = kSt1NoData;
            break;
        case FdcData::unwritable:
            st1 = kSt1NotWritable;
            break;
        case FdcData::id_crc:
            st1 = kSt1DataError;
            break;
        case FdcData::no_id:
            st1 = kSt1MissingAm;
            break;
        case FdcData::no_dam:
            st1 = kSt1MissingAm;
            st2 = kSt2MissingDam;
            break;
    }
    result7(uint8_t(st0 | kSt0Abnormal), st1, st2, id);
    return true;
}

void Fdc765::data_command() {
    const uint8_t* c = s_->command;
    bool writing = (c[0] & 0x1F) == kCmdWrite;
    bool multi = c[0] & kCmdMt;
    int head = (c[1] >> 2) & 1;
    FdcId id{c[2], c[3], c[4], c[5]};
    uint8_t eot = c[6];
    auto st0 = [&] { return uint8_t((c[1] & 3) | head << 2); };
    FdcUnit* u = active();
    if (writing && u->write_protected()) {
        result7(st0() | kSt0Abnormal, kSt1NotWritable, 0, id);
        return;
    }
    std::vector<FdcId> ids = (c[0] & kCmdMf) ? u->track_ids(head, rate()) : std::vector<FdcId>{};
    std::vector<uint8_t> data;
    for (;;) {
        if (ids.empty()) {
            result7(st0() | kSt0Abnormal, kSt1MissingAm, 0, id);
            return;
        }
        // The whole ID has to match. When an ID on the track has the same R but another C, ST2
        // says so, with a separate bit for a C of FFh.
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
            uint8_t st2 = 0;
            for (const FdcId& t : ids) {
                if (t.r == id.r && t.c != id.c) st2 = t.c == 0xFF ? kSt2BadCylinder : kSt2WrongCylinder;
            }
            result7(st0() | kSt0Abnormal, kSt1NoData, st2, id);
            return;
        }
        data.assign(id.bytes(), 0);
        bool terminal = false;
        if (!writing) {
            if (sector_fault(u->read(head, rate(), id, data), false, st0(), id)) return;
        }
        size_t moved = dma_sector(data, &terminal);
        // A short transfer is good only when terminal count ended it; otherwise DMA did not serve
        // the data and the command fails.
        if (moved < data.size() && !terminal) {
            result7(st0() | kSt0Abnormal, kSt1Overrun, 0, id);
            return;
        }
        // The rest of the sector is written as zeros: terminal count after 100 of 512 bytes leaves
        // 412 of them.
        if (writing) std::fill(data.begin() + std::ptrdiff_t(moved), data.end(), uint8_t(0));
        if (writing) {
            if (sector_fault(u->write(head, rate(), id, data), true, st0(), id)) return;
        }
        bool last = id.r == eot;
        if (last) {
            if (multi && head == 0) {
                // A multi-track command goes on with sector 1 of side 1 on the same cylinder. If
                // terminal count came with this sector, the check at the loop's end finishes the
                // command and reports that address.
                head = 1;
                id.h = uint8_t(id.h ^ 1);
                id.r = 1;
                ids = u->track_ids(head, rate());
            } else {
                // The result names the sector after the last one: without multi-track, C = 5, R =
                // 9 with EOT = 9 becomes C = 6, R = 1. Reaching EOT without terminal count is an
                // error, though the data was moved.
                if (multi) id.h = uint8_t(id.h ^ 1);
                id.c = uint8_t(id.c + 1);
                id.r = 1;
                if (terminal) {
                    result7(st0(), 0, 0, id);
                } else {
                    result7(st0() | kSt0Abnormal, kSt1EndOfCylinder, 0, id);
                }
                return;
            }
        } else {
            id.r = uint8_t(id.r + 1);
        }
        if (terminal) {
            result7(st0(), 0, 0, id);
            return;
        }
    }
}

}  // namespace pcsim
