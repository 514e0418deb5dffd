/*
 * Plays a streaming-tape drive as a SCSI target: it checks the tape entries of the profile, then
 * runs commands against a cartridge medium. duration_ns() gives the time a command takes, while
 * execute() applies its effect in one go. There a matching fault comes first, then REQUEST SENSE
 * and INQUIRY, which work without a cartridge, then ready(), and last the command itself.
 * Position, block length, density and unread sense live in the ScsiTapeState handed in. check()
 * records a failure there, and request_sense() delivers it once.
 */
#include "platform/devices/scsi_tape.hpp"

#include <algorithm>
#include <cstring>

#include "platform/devices/fault_words.hpp"
#include "platform/machine/machine.hpp"
#include "platform/machine/profile.hpp"

namespace pcsim {

namespace {

enum : uint8_t {
    kTestUnitReady = 0x00,
    kRewind = 0x01,
    kRequestSense = 0x03,
    kRead = 0x08,
    kWrite = 0x0A,
    kWriteFilemarks = 0x10,
    kSpace = 0x11,
    kInquiry = 0x12,
    kVerify = 0x13,
    kModeSelect = 0x15,
    kErase = 0x19,
    kModeSense = 0x1A,
    kLoadUnload = 0x1B,
};

enum : uint8_t {
    kKeyNone = 0,
    kKeyNotReady = 2,
    kKeyMedium = 3,
    kKeyIllegal = 5,
    kKeyUnitAttention = 6,
    kKeyProtect = 7,
    kKeyBlank = 8,
    kKeyOverflow = 0x0D,
};

constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kSecond = 1000 * kMs;
constexpr uint64_t kLoadNs = 2 * kSecond;
constexpr uint64_t kRetensionNs = 60 * kSecond;
constexpr uint64_t kEraseNs = 90 * kSecond;
constexpr uint64_t kCommandNs = 1 * kMs;
constexpr uint32_t kWindFactor = 4;  // winding against streaming
constexpr size_t kModeBytes = 12;

uint32_t count24(std::span<const uint8_t> cdb) {
    return uint32_t(cdb[2]) << 16 | uint32_t(cdb[3]) << 8 | cdb[4];
}

// Copies bit 23 upwards, so that FFFFFEh becomes FFFFFFFEh, which is -2; SPACE uses a negative
// count to go backwards over blocks.
int32_t signed24(std::span<const uint8_t> cdb) {
    uint32_t v = count24(cdb);
    return (v & 0x800000) ? int32_t(v | 0xFF000000u) : int32_t(v);
}

// Fills a fixed-width field: longer text is cut, shorter text padded with blanks. Bytes past the
// end of `out` are left out, so a short INQUIRY reply needs no test at the caller.
void put_text(std::span<uint8_t> out, size_t at, size_t width, const std::string& text) {
    for (size_t i = 0; i < width && at + i < out.size(); ++i)
        out[at + i] = i < text.size() ? uint8_t(text[i]) : uint8_t(' ');
}

// The operation class a fault's ops name for a command; 0 for one only `any` takes.
uint8_t fault_op_of(uint8_t opcode) {
    switch (opcode) {
        case kRead:
            return kFaultRead;
        case kWrite:
        case kWriteFilemarks:
        case kErase:
            return kFaultWrite;
        case kVerify:
            return kFaultVerify;
        case kSpace:
        case kRewind:
        case kLoadUnload:
            return kFaultSeek;
        default:
            return 0;
    }
}

}  // namespace

// Reads the [[scsi_tape]] tables in order and checks each against the adapters, the disks and the
// tapes before it. A target is taken per slot, so the same ID may occur on two adapters, while
// names must differ across all tapes.
std::vector<ScsiTapeSpec> read_scsi_tapes(const Profile& profile,
                                          const std::vector<std::pair<int, int>>& disk_targets,
                                          const std::vector<int>& adapter_slots) {
    std::vector<ScsiTapeSpec> out;
    for (const ProfileTable& t : profile.root().tables("scsi_tape")) {
        t.check_keys({"name", "slot", "target", "model", "revision", "firmware", "image", "medium_type"});
        ScsiTapeSpec s;
        s.name = t.get_string("name", "st" + std::to_string(out.size()));
        s.slot = int(t.get_int("slot", 1));
        s.target = int(t.get_int("target", 2));
        s.model = t.get_string("model", s.model);
        s.revision = uint8_t(t.get_int("revision", s.revision));
        s.firmware = t.get_string("firmware", s.firmware);
        s.image = t.get_string("image", "");
        int64_t medium = t.get_int("medium_type", s.medium_type);
        if (medium != 0x04 && medium != 0x06 && medium != 0x08)
            t.fail("medium_type", "expected 0x04, 0x06 or 0x08");
        s.medium_type = uint8_t(medium);
        if (std::find(adapter_slots.begin(), adapter_slots.end(), s.slot) == adapter_slots.end())
            t.fail("slot", "no SCSI adapter in slot " + std::to_string(s.slot));
        if (s.target < 0 || s.target > 6) t.fail("target", "a target ID is from 0 to 6");
        if (std::find(disk_targets.begin(), disk_targets.end(), std::pair{s.slot, s.target}) !=
            disk_targets.end())
            t.fail("target", "a [[disk]] holds that target");
        for (const ScsiTapeSpec& o : out) {
            if (o.slot == s.slot && o.target == s.target) t.fail("target", "another [[scsi_tape]] holds it");
            if (o.name == s.name) t.fail("name", "two tapes named \"" + s.name + "\"");
        }
        // Six characters here and 12 for the firmware are the widths inquiry() gives these fields;
        // put_text() would cut more.
        if (s.model.empty() || s.model.size() > 6) t.fail("model", "one to six characters");
        // s.revision has already been cut to a byte, where 256 would look like 0, so the range is
        // tested on the key itself.
        if (t.has("revision") && (t.get_int("revision", 0) < 0 || t.get_int("revision", 0) > 255))
            t.fail("revision", "a byte");
        if (s.firmware.size() > 12) t.fail("firmware", "at most 12 characters");
        if (s.image.empty()) t.fail("image", "a tape needs its image");
        out.push_back(s);
    }
    if (out.size() > size_t(kMaxScsiTapes)) profile.root().fail("scsi_tape", "at most 7 tapes");
    return out;
}

ScsiTape::ScsiTape(Machine& m, const ScsiTapeSpec& spec, std::unique_ptr<TapeMedium> medium,
                   ScsiTapeState& state, std::vector<TapeFault> faults, TapeFaultCounters* counters)
    : m_(m),
      spec_(spec),
      medium_(std::move(medium)),
      s_(state),
      faults_(std::move(faults)),
      counters_(counters) {
    // A state that is already initialised keeps its position, mode and sense. A new one takes the
    // medium's present change count as seen, so a cartridge that is in the drive from the start
    // raises no UNIT ATTENTION.
    if (!s_.initialised) {
        s_ = {};
        s_.block_length = 512;
        s_.buffered = 1;
        s_.changes_seen = medium_->changes();
        s_.initialised = 1;
    }
}

uint32_t ScsiTape::rate() const {
    return spec_.model == "5525ES" ? 240000 : 112000;
}

uint8_t ScsiTape::density() const {
    // A density set by MODE SELECT wins over the one the cartridge implies. With neither, the
    // result is 0.
    if (s_.density) return s_.density;
    uint8_t d = 0;
    switch (medium_->present() ? medium_->medium_type() : 0) {
        case 0x04:
            d = 0x0F;
            break;
        case 0x06:
            d = 0x10;
            break;
        case 0x08:
            d = 0x11;
            break;
    }
    return d;
}

// The limit depends on the block length in force: 120 MB holds 120,000,000 / 512 = 234375 blocks,
// or 117187 of 1024 bytes.
uint64_t ScsiTape::capacity_blocks() const {
    uint64_t mb = medium_->medium_type() == 0x04 ? 120 : medium_->medium_type() == 0x06 ? 150 : 525;
    return mb * 1'000'000 / s_.block_length;
}

ScsiTransfer ScsiTape::transfer_of(std::span<const uint8_t> cdb) const {
    const uint32_t bl = s_.block_length;
    switch (cdb[0]) {
        case kRequestSense:
            return {ScsiDirection::to_host, cdb[4] ? cdb[4] : 4u};
        case kInquiry:
        case kModeSense:
            return {ScsiDirection::to_host, cdb[4]};
        case kModeSelect:
            return {ScsiDirection::from_host, cdb[4]};
        case kRead:
            return {ScsiDirection::to_host, count24(cdb) * bl};
        case kWrite:
            return {ScsiDirection::from_host, count24(cdb) * bl};
        default:
            return {};
    }
}

// Works from the position as it stands, so it has to be asked before execute() moves the tape. On
// the 5525ES a byte takes 1,000,000,000 / 240000 = 4166 ns, and a read of 100 blocks of 512 bytes
// takes 51200 * 4166 ns plus 1 ms, about 214 ms.
uint64_t ScsiTape::duration_ns(std::span<const uint8_t> cdb) const {
    const uint64_t bytes_ns = kSecond / rate();  // per byte streamed
    switch (cdb[0]) {
        case kRead:
        case kWrite:
        case kVerify:
            return kCommandNs + uint64_t(count24(cdb)) * s_.block_length * bytes_ns;
        case kSpace: {
            // Spacing over blocks costs the distance asked for; the other codes are charged for
            // the whole recorded length, wherever the tape stands.
            uint64_t span = (cdb[1] & 7) == 0 ? uint64_t(std::abs(signed24(cdb))) : medium_->end_of_data();
            return kCommandNs + span * s_.block_length * bytes_ns / kWindFactor;
        }
        case kRewind:
        case kLoadUnload: {
            uint64_t back = uint64_t(s_.position) * s_.block_length * bytes_ns / kWindFactor;
            return kLoadNs + back + ((cdb[4] & 2) ? kRetensionNs : 0);
        }
        case kErase:
            return (cdb[1] & 1) ? kEraseNs : kCommandNs;
        default:
            return kCommandNs;
    }
}

// Replaces whatever sense was pending. The live bytes and the fault number are cleared too, so a
// caller that needs them sets them after this call. An info of 0 counts as no information when the
// sense is read.
uint8_t ScsiTape::check(uint8_t key, uint8_t flags, uint32_t info) {
    s_.pending = 1;
    s_.key = key;
    s_.flags = flags;
    s_.info = info;
    s_.live8 = 0;
    s_.live9 = 0;
    s_.fault_sense = 0;
    return kScsiCheckCondition;
}

const TapeFault* ScsiTape::fault_for(uint8_t opcode) {
    if (!counters_) return nullptr;
    const uint8_t op = fault_op_of(opcode);
    for (const TapeFault& f : faults_) {
        // A fault bound to an opcode can hit REQUEST SENSE; the others spare it, so the sense they
        // leave can be fetched.
        bool here = f.where == TapeFaultWhere::cdb ? f.place == opcode : opcode != kRequestSense;
        // Opcodes outside the operation classes have op 0, which matches no bit, so kFaultAny is
        // compared as a whole.
        if (!here || !(f.ops == kFaultAny || (f.ops & op))) continue;
        if (f.effect == TapeFaultEffect::vendor && opcode != kInquiry) continue;
        if (f.effect == TapeFaultEffect::busy &&
            (opcode == kRequestSense || opcode == kInquiry || !busy_for(f)))
            continue;
        if (tape_fault_fires(f, *counters_)) return &f;
    }
    return nullptr;
}

// A busy fault holds the drive for its time after power-on and after the last cartridge change seen
// (whose loading ends at busy_until).
bool ScsiTape::busy_for(const TapeFault& f) const {
    const uint64_t hold = uint64_t(f.arg[0]) * kSecond;
    const uint64_t now = m_.now();
    // ready() sets busy_until to the change plus kLoadNs, so the second half means now < change +
    // hold, written with sums to keep the unsigned values from going below zero. With a change
    // seen at 100 s and a hold of 5 s, 104 + 2 < 102 + 5 is busy and 105 + 2 is not. A busy_until
    // under kLoadNs means no change was seen.
    return now < hold || (s_.busy_until >= kLoadNs && now + kLoadNs < s_.busy_until + hold);
}

// A status ends the command at once; no value lets it run on, as for a vendor fault, whose text
// execute() puts into the INQUIRY data.
std::optional<uint8_t> ScsiTape::apply_fault(const TapeFault& f) {
    switch (f.effect) {
        case TapeFaultEffect::scsi:
            adapter_status_ = uint8_t(f.arg[0] >> 8);
            return uint8_t(f.arg[0]);
        case TapeFaultEffect::sense:
            return check(uint8_t(f.arg[0]));
        case TapeFaultEffect::bits:
            // check() clears the live bytes, so they are set after it. The mask keeps the three
            // top bits and leaves the key at none. The fault number is stored plus one, which
            // leaves 0 for no fault.
            check(kKeyNone, uint8_t(f.arg[0] & 0xE0));
            s_.live8 = uint8_t(f.arg[1]);
            s_.live9 = uint8_t(f.arg[2]);
            s_.fault_sense = uint8_t(f.index + 1);
            return kScsiCheckCondition;
        case TapeFaultEffect::busy:
            return kScsiBusy;
        default:  // vendor (the INQUIRY data name it), and the floppy tape's
            return std::nullopt;
    }
}

uint8_t ScsiTape::take_adapter_status() {
    uint8_t a = adapter_status_;
    adapter_status_ = 0;
    return a;
}

uint8_t ScsiTape::ready(uint8_t opcode) {
    // A cartridge change is reported once and comes before the other tests, even if the drive is
    // now empty. It puts the position back to 0 and forgets the chosen density. The loading time
    // starts here, when the drive notices the cartridge, not when it went in.
    if (medium_->changes() != s_.changes_seen) {
        s_.changes_seen = medium_->changes();
        s_.position = 0;
        s_.density = 0;
        if (medium_->present()) s_.busy_until = m_.now() + kLoadNs;
        return check(kKeyUnitAttention);
    }
    if (!medium_->present()) return check(kKeyNotReady);
    if (m_.now() < s_.busy_until && opcode != kLoadUnload) return kScsiBusy;  // a load waits it out
    return kScsiGood;
}

uint8_t ScsiTape::execute(std::span<const uint8_t> cdb, std::span<uint8_t> data) {
    // The traced word has the opcode in its top byte and CDB bytes 2 to 4 below it: a READ of 5
    // blocks shows as 08000005h.
    m_.trace().record(m_.now(), TraceKind::note, uint16_t(kTapeTracePort | spec_.slot << 4 | spec_.target),
                      uint32_t(cdb[0]) << 24 | count24(cdb));
    // Faults come before ready(), so they also strike a drive that is empty or still loading.
    const TapeFault* f = fault_for(cdb[0]);
    if (f) {
        if (std::optional<uint8_t> st = apply_fault(*f)) return *st;
    }
    if (cdb[0] == kRequestSense) return request_sense(cdb, data);
    if (cdb[0] == kInquiry) {
        inquiry(data);
        if (f && f->effect == TapeFaultEffect::vendor) put_text(data, 8, 8, f->text);
        return kScsiGood;
    }
    // From here on unread sense is dropped. REQUEST SENSE and INQUIRY are handled above so that
    // this line does not discard the sense first and neither needs a cartridge.
    s_.pending = 0;
    if (uint8_t st = ready(cdb[0]); st != kScsiGood) return st;
    // Bit 0 of byte 1 selects fixed blocks for READ, VERIFY and WRITE, which are refused without
    // it; for ERASE the same bit asks for the whole tape.
    const bool fixed = cdb[1] & 1;
    switch (cdb[0]) {
        case kTestUnitReady:
            return kScsiGood;
        case kRewind:
            s_.position = 0;
            return kScsiGood;
        case kLoadUnload:
            s_.position = 0;
            return kScsiGood;
        case kModeSense:
            mode_sense(data);
            return kScsiGood;
        case kModeSelect:
            return mode_select(data);
        case kRead:
        case kVerify:
            if (!fixed) return check(kKeyIllegal);
            return read_or_verify(count24(cdb), data, cdb[0] == kVerify);
        case kWrite:
            if (!fixed) return check(kKeyIllegal);
            return write(count24(cdb), data);
        case kWriteFilemarks:
            if (medium_->write_protected()) return check(kKeyProtect);
            if (!medium_->write_filemarks(s_.position, count24(cdb))) return check(kKeyMedium);
            s_.position += count24(cdb);
            return kScsiGood;
        case kSpace:
            return space(cdb[1] & 7, signed24(cdb));
        case kErase:
            if (medium_->write_protected()) return check(kKeyProtect);
            if (!medium_->erase((cdb[1] & 1) ? 0 : s_.position)) return check(kKeyMedium);
            if (cdb[1] & 1) s_.position = 0;
            return kScsiGood;
        default:
            return check(kKeyIllegal);
    }
}

uint8_t ScsiTape::request_sense(std::span<const uint8_t> cdb, std::span<uint8_t> data) {
    uint8_t out[64] = {};
    out[0] = 0x70;
    if (s_.pending) {
        out[0] |= s_.info ? 0x80 : 0;
        out[2] = uint8_t(s_.key | s_.flags);
        out[3] = uint8_t(s_.info >> 24);
        out[4] = uint8_t(s_.info >> 16);
        out[5] = uint8_t(s_.info >> 8);
        out[6] = uint8_t(s_.info);
    } else if (medium_->changes() != s_.changes_seen) {
        // Calling ready() uses up the change, so the next command does not report it again. Sense
        // that was already pending goes first, and the change then waits for a later command.
        ready(kRequestSense);  // the cartridge change waits as UNIT ATTENTION
        out[2] = s_.key;
    }
    // At least 14 bytes are described even when the host asks for fewer: a length of 4 gives n =
    // 14 and 14 - 8 = 6 in byte 7.
    size_t n = std::max<size_t>(cdb[4] ? cdb[4] : 4, 14);
    out[7] = uint8_t(std::min<size_t>(n, sizeof out) - 8);
    const bool in = medium_->present();
    if (s_.pending && s_.fault_sense) {
        for (const TapeFault& f : faults_) {
            if (f.index + 1 != s_.fault_sense) continue;
            out[10] = uint8_t(f.arg[3] >> 8);
            out[11] = uint8_t(f.arg[3]);
            out[12] = uint8_t(f.arg[4] >> 8);
            out[13] = uint8_t(f.arg[4]);
        }
    }
    // Both status bytes mix the failed command's bits with the drive's present state, so they have
    // to be built before pending is cleared below.
    out[8] = uint8_t((s_.pending ? s_.live8 : 0) | (in ? 0 : tape_sense::kNoCartridge) |
                     (in && medium_->write_protected() ? tape_sense::kProtected : 0) |
                     (s_.pending && s_.key == kKeyOverflow ? tape_sense::kPhysicalEnd : 0));
    out[9] =
        uint8_t((s_.pending ? s_.live9 : 0) | (s_.pending && s_.key == kKeyBlank ? tape_sense::kNoData : 0) |
                (in && s_.position == 0 ? tape_sense::kPhysicalBeginning : 0));
    s_.pending = 0;
    std::memcpy(data.data(), out, std::min(data.size(), sizeof out));
    return kScsiGood;
}

void ScsiTape::inquiry(std::span<uint8_t> data) const {
    std::fill(data.begin(), data.end(), uint8_t(0));
    uint8_t head[8] = {kScsiTypeTape, 0x80, 0x01, 0x01, 0, 0, 0, 0};
    // Counts the bytes after byte 4 in the size the host asked for: 36 gives 31. The max() keeps a
    // size below 5 from wrapping to a huge number.
    head[4] = uint8_t(std::max<size_t>(data.size(), 5) - 5);
    head[5] = spec_.revision;
    std::copy_n(head, std::min(data.size(), sizeof head), data.begin());
    put_text(data, 8, 8, "WANGTEK ");
    put_text(data, 16, 6, spec_.model);
    put_text(data, 22, 6, " SCSI ");
    put_text(data, 28, 12, spec_.firmware);
}

void ScsiTape::mode_sense(std::span<uint8_t> data) {
    uint8_t out[kModeBytes] = {};
    out[0] = kModeBytes - 1;
    out[1] = medium_->medium_type();
    out[2] = uint8_t((medium_->write_protected() ? 0x80 : 0) | (s_.buffered ? 0x10 : 0));
    out[3] = 8;
    out[4] = density();
    out[9] = uint8_t(s_.block_length >> 16);
    out[10] = uint8_t(s_.block_length >> 8);
    out[11] = uint8_t(s_.block_length);
    std::fill(data.begin(), data.end(), uint8_t(0));
    std::memcpy(data.data(), out, std::min(data.size(), sizeof out));
}

uint8_t ScsiTape::mode_select(std::span<const uint8_t> data) {
    if (data.size() < 4) return check(kKeyIllegal);
    // Starts from the values in force, so a list without a block descriptor changes just the
    // buffered mode. The fields are stored after the last test; a refused list leaves the mode as
    // it was.
    uint8_t dens = s_.density;
    uint32_t bl = s_.block_length;
    if (data[3] >= 8 && data.size() >= 12) {
        dens = data[4];
        bl = uint32_t(data[9]) << 16 | uint32_t(data[10]) << 8 | data[11];
    }
    if (bl != 512 && bl != 1024) return check(kKeyIllegal);
    // The 5525 knows the cartridge at once; the others learn it at their first write.
    if (spec_.model == "5525ES" && dens && !tape_density_fits(medium_->medium_type(), dens))
        return check(kKeyIllegal);
    s_.density = dens;
    s_.block_length = bl;
    s_.buffered = (data[2] & 0x10) ? 1 : 0;
    return kScsiGood;
}

// Stops at the first block it cannot deliver and reports the rest as information. A read of 10
// that meets a filemark after 3 blocks gives 10 - 3 = 7 and leaves the tape behind the mark; at
// the end of data the position stays.
uint8_t ScsiTape::read_or_verify(uint32_t count, std::span<uint8_t> data, bool verify) {
    const uint32_t bl = s_.block_length;
    for (uint32_t i = 0; i < count; ++i) {
        if (s_.position >= medium_->end_of_data()) return check(kKeyBlank, tape_sense::kEom, count - i);
        if (medium_->is_filemark(s_.position)) {
            ++s_.position;
            return check(kKeyNone, tape_sense::kFilemark, count - i);
        }
        if (medium_->block_length() != bl) {
            ++s_.position;
            return check(kKeyNone, tape_sense::kIli, count - i);
        }
        // On a failed read the position stays at the bad block. VERIFY checks the marks, the block
        // length and the end of data but reads no block.
        if (!verify && !medium_->read_block(s_.position, data.subspan(size_t(i) * bl, bl)))
            return check(kKeyMedium, 0, count - i);
        ++s_.position;
    }
    return kScsiGood;
}

uint8_t ScsiTape::write(uint32_t count, std::span<const uint8_t> data) {
    if (medium_->write_protected()) return check(kKeyProtect);
    const uint8_t dens = density();
    if (!tape_density_fits(medium_->medium_type(), dens)) return check(kKeyMedium);
    if (count == 0) return kScsiGood;
    // A write that would pass the capacity is refused whole, with the full count as information.
    // At 234370 of 234375 blocks, 5 more fit and 6 do not.
    if (uint64_t(s_.position) + count > capacity_blocks())
        return check(kKeyOverflow, tape_sense::kEom, count);
    if (!medium_->write_blocks(s_.position, data.first(size_t(count) * s_.block_length), s_.block_length,
                               dens))
        return check(kKeyIllegal, 0, count);
    s_.position += count;
    return kScsiGood;
}

uint8_t ScsiTape::space(uint8_t code, int32_t count) {
    const uint32_t eod = medium_->end_of_data();
    switch (code) {
        case 0:  // blocks
            if (count < 0) {
                for (int32_t i = 0; i < -count; ++i) {
                    // From block 2, spacing back 5 stops at the beginning after two steps and
                    // reports 5 - 2 = 3.
                    if (s_.position == 0) return check(kKeyNone, tape_sense::kEom, uint32_t(-count - i));
                    --s_.position;
                    // Going back, the tape stops in front of the mark; the forward loop below
                    // stops behind it.
                    if (medium_->is_filemark(s_.position)) return check(kKeyNone, tape_sense::kFilemark);
                }
                return kScsiGood;
            }
            for (int32_t i = 0; i < count; ++i) {
                if (s_.position >= eod) return check(kKeyBlank, tape_sense::kEom, uint32_t(count - i));
                bool mark = medium_->is_filemark(s_.position);
                ++s_.position;
                if (mark) return check(kKeyNone, tape_sense::kFilemark, uint32_t(count - i));
            }
            return kScsiGood;
        case 1:  // filemarks
            for (int32_t i = 0; i < count; ++i) {
                // A result at or past the end of data means there is no further mark.
                uint32_t fm = medium_->next_filemark(s_.position);
                if (fm >= eod) {
                    s_.position = eod;
                    return check(kKeyBlank, tape_sense::kEom, uint32_t(count - i));
                }
                s_.position = fm + 1;
            }
            return kScsiGood;
        case 2: {  // sequential filemarks
            if (count <= 0) return kScsiGood;
            // Looks for `count` marks in a row and stops behind them. With marks at 5, 9 and 10
            // and a count of 2, the run at 5 has length 1, the one at 9 has length 2, and the tape
            // ends at 11.
            for (uint32_t at = medium_->next_filemark(s_.position); at < eod;
                 at = medium_->next_filemark(at + 1)) {
                int32_t run = 0;
                while (run < count && at + uint32_t(run) < eod && medium_->is_filemark(at + uint32_t(run)))
                    ++run;
                if (run == count) {
                    s_.position = at + uint32_t(run);
                    return kScsiGood;
                }
            }
            s_.position = eod;
            return check(kKeyBlank, tape_sense::kEom);
        }
        case 3:  // end of data
            s_.position = eod;
            return kScsiGood;
        default:
            return check(kKeyIllegal);
    }
}

}  // namespace pcsim
