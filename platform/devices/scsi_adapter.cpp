/*
 * Emulates a SCSI host adapter that a driver works through port registers and two eight-byte
 * mailboxes. The driver fills the outgoing mailbox and rings the doorbell; the command then
 * completes at once or, if its target asks for time, from a later timer event. Both paths end in
 * complete(), which runs the command, fills the incoming mailbox and raises the interrupt line.
 * Planted faults can change the outcome at several points on the way. Data goes directly between
 * targets and machine memory.
 */
#include "platform/devices/scsi_adapter.hpp"

#include <algorithm>
#include <cstring>

#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {

constexpr uint8_t kCmdBlock = 0x01;
constexpr uint8_t kCmdDeviceTable = 0x02;
constexpr uint8_t kCmdConfig = 0x41;
constexpr uint8_t kCmdFirmware = 0x42;

constexpr uint8_t kStatusBadCommand = 0x01;
constexpr uint8_t kStatusSelectionTimeout = 0x11;

constexpr uint8_t kReplyNotReady = 0x04;
constexpr uint8_t kComplete = 0x80;

constexpr size_t kBlockHeader = 18;

}  // namespace

// The state, the counters and the machine are held by pointer or reference and must outlive the
// adapter; the specification is copied.
ScsiAdapter::ScsiAdapter(Machine& m, ScsiAdapterState* s, const ScsiAdapterSpec& spec,
                         std::vector<DiskFault> faults, DiskFaultCounters& counters)
    : m_(m), s_(s), spec_(spec), faults_(std::move(faults)), counters_(counters) {}

void ScsiAdapter::claim_ports(Machine& m) {
    // Slot 1 gives 1000h, so its ports are 1C89h-1C9Fh.
    uint16_t base = uint16_t(spec_.slot << 12);
    m.bus().claim(uint16_t(base + 0xC89), uint16_t(base + 0xC9F), this);
}

void ScsiAdapter::power_on() {
    std::memset(static_cast<void*>(s_), 0, sizeof *s_);
    s_->enable = 0x01;
    s_->done_at = kNever;
    // Called directly because update_line acts on changes of s_->line, which has just been zeroed,
    // and so would not lower a line that was still up.
    m_.set_irq(spec_.irq, false);
}

// Finds the first planted fault with this effect that applies to the command in the outgoing
// mailbox and fires now. disk_fault_fires is asked last, so a fault meant for another command is
// not put to the counters. For a cdb fault the opcode is read from the command block in memory.
const DiskFault* ScsiAdapter::fault(FaultEffect effect) {
    uint8_t command = s_->out[1];
    for (const DiskFault& f : faults_) {
        if (f.effect != effect) continue;
        bool here = f.where == FaultWhere::adapter ||
                    (f.where == FaultWhere::mbox && f.place[0] == command) ||
                    (f.where == FaultWhere::cdb && command == kCmdBlock &&
                     f.place[0] == m_.mem().read8(mailbox_address() + kBlockHeader));
        if (here && disk_fault_fires(f, counters_)) return &f;
    }
    return nullptr;
}

uint8_t ScsiAdapter::in8(uint16_t port) {
    switch (port & 0xFFF) {
        case 0xC89:
            return s_->enable;
        case 0xC8A:
            return s_->sem_read;
        case 0xC8B:
            return s_->c8b;
        case 0xC8E:
            return s_->c8e;
        case 0xC8F:
            return s_->c8f;
        default:
            break;
    }
    unsigned off = port & 0xFFF;
    if (off >= 0xC90 && off <= 0xC97) return s_->out[off - 0xC90];
    if (off >= 0xC98 && off <= 0xC9F) return s_->in[off - 0xC98];
    return 0xFF;
}

void ScsiAdapter::out8(uint16_t port, uint8_t v) {
    unsigned off = port & 0xFFF;
    switch (off) {
        case 0xC89:
            s_->enable = v;
            update_line();
            return;
        case 0xC8A:
            // Writing 01h and reading back 01h means the caller has it; 03h means it was taken.
            // With sem_busy the answer is 03h although nothing is held. A nonzero value with bit 0
            // clear changes nothing.
            if (v == 0x00) {
                s_->semaphore = 0;
                s_->sem_read = 0;
            } else if (v & 0x01) {
                bool stuck = fault(FaultEffect::sem_busy) != nullptr;
                s_->sem_read = s_->semaphore || stuck ? 0x03 : 0x01;
                if (!stuck) s_->semaphore = 1;
            }
            return;
        case 0xC8B:
            s_->c8b = v;
            return;
        case 0xC8D:
            if (v & 0x80) doorbell();
            return;
        case 0xC8E:
            s_->c8e = v;
            return;
        case 0xC8F:
            if (v & kComplete) {
                s_->c8f = 0;
                update_line();
            }
            return;
        default:
            break;
    }
    if (off >= 0xC90 && off <= 0xC97) s_->out[off - 0xC90] = v;
}

// The line is high while a completion is unacknowledged and interrupts are enabled. Clearing the
// enable bit lowers it without losing the completion, and setting the bit again raises it. set_irq
// is called only on a change.
void ScsiAdapter::update_line() {
    bool high = (s_->c8f & kComplete) && (s_->enable & 0x01);
    if (high != (s_->line != 0)) {
        s_->line = high ? 1 : 0;
        m_.set_irq(spec_.irq, high);
    }
}

uint32_t ScsiAdapter::mailbox_address() const {
    return uint32_t(s_->out[4]) | uint32_t(s_->out[5]) << 8 | uint32_t(s_->out[6]) << 16 |
           uint32_t(s_->out[7]) << 24;
}

void ScsiAdapter::set_status(uint16_t status) {
    s_->in[2] = uint8_t(status);
    s_->in[3] = uint8_t(status >> 8);
}

// Ignored while a command is pending. The mailbox is not copied: run_command reads it at
// completion, so a command that takes time uses the bytes that are there by then.
void ScsiAdapter::doorbell() {
    if (s_->pending) return;
    s_->semaphore = 0;
    s_->sem_read = 0;
    s_->c8b |= kReplyNotReady;
    uint64_t duration = 0;
    if (s_->out[1] == kCmdBlock) {
        uint32_t block = mailbox_address();
        int id = (m_.mem().read8(block) >> 3) & 7;
        // ID 7 has no entry in targets_. Such a block, or one for an empty ID, keeps a duration of
        // 0 and gets its selection timeout at once from run_block.
        if (id < 7 && targets_[size_t(id)]) {
            uint8_t cdb[16];
            for (size_t i = 0; i < sizeof cdb; ++i)
                cdb[i] = m_.mem().read8(uint32_t(block + kBlockHeader + i));
            duration = targets_[size_t(id)]->duration_ns(cdb);
        }
    }
    if (duration == 0) {
        complete();
        return;
    }
    s_->pending = 1;
    s_->done_at = m_.now() + duration;
    // Comes after done_at is set, since next_event reports that time.
    m_.reschedule();
}

uint64_t ScsiAdapter::next_event() const {
    return s_->pending ? s_->done_at : kNever;
}

void ScsiAdapter::on_event(uint64_t) {
    if (!s_->pending) return;
    s_->pending = 0;
    s_->done_at = kNever;
    complete();
}

void ScsiAdapter::complete() {
    // A command run, at the doorbell or a target's time later, is the adapter's work.
    m_.mark_progress();
    // Clearing first makes status 0 the default, so a command sets a status only if it has one to
    // report. The tag is copied back to match the reply to its request.
    std::memset(s_->in, 0, sizeof s_->in);
    s_->in[0] = s_->out[0];
    run_command();
    // The faults are applied after the command has run, so its effects on memory and targets
    // remain. Inverting all the bits ensures a tag that differs from the one sent.
    if (fault(FaultEffect::tag_wrong)) s_->in[0] = uint8_t(s_->in[0] ^ 0xFF);
    if (const DiskFault* f = fault(FaultEffect::mbox_status)) set_status(uint16_t(f->arg[0]));
    // Leaves before the not-ready bit is cleared and the completion is set, so the driver sees
    // neither a reply nor an interrupt. reply_stuck differs: it completes and interrupts, but the
    // not-ready bit stays up.
    if (fault(FaultEffect::no_complete)) return;
    if (!fault(FaultEffect::reply_stuck)) s_->c8b &= uint8_t(~kReplyNotReady);
    s_->c8f = kComplete;
    update_line();
}

void ScsiAdapter::run_command() {
    uint16_t param = uint16_t(s_->out[2] | s_->out[3] << 8);
    switch (s_->out[1]) {
        case kCmdConfig: {
            uint16_t reply = 0;
            if (param == 1) {
                // 7 fills in for an ID that is not configured. With ID 0 alone the reply is 0 << 1
                // | 7 << 4, which is 70h.
                uint16_t first = spec_.configured_ids.size() > 0 ? uint16_t(spec_.configured_ids[0]) : 7;
                uint16_t second = spec_.configured_ids.size() > 1 ? uint16_t(spec_.configured_ids[1]) : 7;
                reply = uint16_t(first << 1 | second << 4);
            } else if (param == 2) {
                reply = uint16_t(scsi_irq_index(spec_.irq));
            } else if (param == 3) {
                reply = spec_.access_mode;
            } else {
                set_status(kStatusBadCommand);
                return;
            }
            s_->in[4] = uint8_t(reply);
            s_->in[5] = uint8_t(reply >> 8);
            return;
        }
        case kCmdDeviceTable: {
            uint8_t table[14];
            // Two bytes for each ID, the ID and its device type, or FFh twice where nothing is
            // attached. The parameter can shorten the table, but not extend it past 14 bytes.
            for (int k = 0; k < 7; ++k) {
                table[2 * k] = targets_[size_t(k)] ? uint8_t(k) : 0xFF;
                table[2 * k + 1] = targets_[size_t(k)] ? targets_[size_t(k)]->peripheral_type() : 0xFF;
            }
            m_.mem().write_block(mailbox_address(),
                                 std::span<const uint8_t>(table, std::min<size_t>(param, 14)));
            return;
        }
        case kCmdBlock:
            run_block(mailbox_address(), param);
            return;
        case kCmdFirmware:
            s_->in[4] = spec_.firmware[0];
            s_->in[5] = spec_.firmware[1];
            return;
        default:
            set_status(kStatusBadCommand);
            return;
    }
}

void ScsiAdapter::run_block(uint32_t address, uint16_t length) {
    Memory& mem = m_.mem();
    uint8_t head[kBlockHeader];
    for (size_t i = 0; i < kBlockHeader; ++i) head[i] = mem.read8(uint32_t(address + i));
    int id = (head[0] >> 3) & 7;
    size_t cdb_len = std::clamp<size_t>(head[1], 6, 16);
    // The mailbox length can cut the CDB further, even below 6: a block of 28 bytes leaves 10 for
    // it. Bytes not read stay 0 in cdb.
    if (length >= kBlockHeader) cdb_len = std::min(cdb_len, size_t(length - kBlockHeader));
    uint8_t cdb[16] = {};
    for (size_t i = 0; i < cdb_len; ++i) cdb[i] = mem.read8(uint32_t(address + kBlockHeader + i));
    ScsiTarget* t = id < 7 ? targets_[size_t(id)] : nullptr;
    if (!t) {
        // The adapter's code belongs in the high byte, which makes the status word 1100h.
        set_status(uint16_t(kStatusSelectionTimeout) << 8);
        return;
    }
    uint32_t offered =
        uint32_t(head[2]) | uint32_t(head[3]) << 8 | uint32_t(head[4]) << 16 | uint32_t(head[5]) << 24;
    uint32_t data_at =
        uint32_t(head[6]) | uint32_t(head[7]) << 8 | uint32_t(head[8]) << 16 | uint32_t(head[9]) << 24;
    // A status planted on this command block's opcode: the adapter fails it without the target.
    for (const DiskFault& f : faults_) {
        if (f.where == FaultWhere::cdb && f.effect == FaultEffect::scsi && f.place[0] == cdb[0] &&
            disk_fault_fires(f, counters_)) {
            set_status(uint16_t(f.arg[0]));
            return;
        }
    }
    ScsiTransfer x = t->transfer_of(std::span<const uint8_t>(cdb, cdb_len));
    // The smaller of what the driver offers and what the command moves: 512 offered for a 36-byte
    // reply transfers 36.
    uint32_t n = x.direction == ScsiDirection::none ? 0 : std::min(offered, x.length);
    std::vector<uint8_t> data(n);
    // Data from the host has to be in the buffer before the target executes; data for the host is
    // written back afterwards, whatever status the target returned.
    if (x.direction == ScsiDirection::from_host) mem.read_block(data_at, data);
    uint8_t scsi = t->execute(std::span<const uint8_t>(cdb, cdb_len), data);
    uint8_t adapter = t->take_adapter_status();
    if (x.direction == ScsiDirection::to_host && n) mem.write_block(data_at, data);
    set_status(uint16_t(adapter << 8 | scsi));
}

}  // namespace pcsim
