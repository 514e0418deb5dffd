/*
 * Emulates the registers and raster timing of the VGA, EGA, CGA and MDA. Port accesses enter
 * through in8 and out8, which choose registers by the adapter kind and pass DAC and extension data
 * on to helpers. No scan line is simulated: the beam's position comes from machine time modulo the
 * frame length, and the status port and the vertical interrupt use the same line counts. Only that
 * interrupt is a timed event, armed by CRTC writes and again by on_event. Planted faults change
 * what is read, timed or signalled, but not the register values written.
 */
#include "platform/devices/vga.hpp"

#include <cstring>

#include "platform/machine/machine.hpp"
#include "platform/machine/profile.hpp"

namespace pcsim {

using namespace vga;

namespace {

// Scan-line timing of each adapter's monitor.
constexpr uint64_t kVgaLineNs = 31778;  // 31.469 kHz
constexpr uint64_t kEgaLineNs = 45767;  // 21.85 kHz, 364 lines: 60 Hz
constexpr uint64_t kCgaLineNs = 63695;  // 15.7 kHz, 262 lines: 60 Hz
constexpr uint64_t kMdaLineNs = 54253;  // 18.432 kHz, 370 lines: 50 Hz
constexpr int kRetraceGap = 10;         // blank lines between the picture and vertical retrace

}  // namespace

// An absent setting means a VGA. Nothing follows fail, so it must not return.
VideoAdapter video_adapter_of(const Profile& p) {
    std::string a = p.root().get_string("video.adapter", "vga");
    if (a == "vga") return VideoAdapter::vga;
    if (a == "ega") return VideoAdapter::ega;
    if (a == "cga") return VideoAdapter::cga;
    if (a == "mda") return VideoAdapter::mda;
    p.root().fail("video.adapter", "expected \"vga\", \"ega\", \"cga\" or \"mda\", not \"" + a + "\"");
}

bool mono_monitor_of(const Profile& p) {
    std::string mon = p.root().get_string("video.monitor", "color");
    if (mon != "color" && mon != "mono")
        p.root().fail("video.monitor", "expected \"color\" or \"mono\", not \"" + mon + "\"");
    // The setting is checked before the adapter overrides it, so a bad value is refused even where
    // it has no effect: an MDA is always mono and a CGA always colour.
    VideoAdapter a = video_adapter_of(p);
    if (a == VideoAdapter::mda) return true;
    if (a == VideoAdapter::cga) return false;
    return mon == "mono";
}

VgaChip vga_chip_of(const Profile& p) {
    std::string c = p.root().get_string("video.chip", "82c452");
    VgaChip chip;
    if (c == "82c452")
        chip = VgaChip::ct452;
    else if (c == "82c451")
        chip = VgaChip::ct451;
    else if (c == "none")
        chip = VgaChip::none;
    else
        p.root().fail("video.chip", "expected \"82c452\", \"82c451\" or \"none\", not \"" + c + "\"");
    // The chip's extension registers exist only on a VGA; the setting is still checked for the
    // other adapters, then dropped.
    return video_adapter_of(p) == VideoAdapter::vga ? chip : VgaChip::none;
}

Vga::Vga(Machine& m, VgaState* s, VideoMemoryState* mem, VideoAdapter kind, bool mono_monitor, VgaChip chip)
    : m_(m), s_(s), mem_(mem), kind_(kind), mono_(mono_monitor), chip_(chip) {
    if (kind_ == VideoAdapter::vga) faults_ = vga_faults_of(m.profile());
}

void Vga::claim(Machine& m) {
    m.bus().claim(kFirstPort, kLastPort, this);
    // Only the VGA goes on to take the memory window 0xA0000 to 0xBFFFF and the interrupt line.
    if (kind_ != VideoAdapter::vga) return;
    m.mem().map_mmio(0xA0000, 0x20000, this);
    vint_line_ = m.claim_irq(kVintIrq, *this);
}

void Vga::power_on() {
    *s_ = {};
    std::memset(mem_, 0, sizeof(VideoMemoryState));
    s_->dac_mask = 0xFF;
    // A zero left by the clearing would be an event due at once.
    s_->vint_next_ns = kNever;
    // The adapter wakes addressed as its monitor needs; the BIOS's mode set programs the rest.
    s_->misc_output = mono_ ? 0x66 : 0x67;
    // Blinking is on in both places, as blink_enabled looks at the attribute controller or the
    // mode control depending on the adapter.
    s_->attr[kAttrModeControl] = kAttrBlink;
    s_->mode_control = kModeBlink;
}

bool Vga::blink_enabled() const {
    if (kind_ == VideoAdapter::cga || kind_ == VideoAdapter::mda) return (s_->mode_control & kModeBlink) != 0;
    return (s_->attr[kAttrModeControl] & kAttrBlink) != 0;
}

int Vga::active_lines() const {
    switch (kind_) {
        case VideoAdapter::vga:
            // On a VGA the top two bits of the miscellaneous output, the sync polarities, tell the
            // monitor the height: 0x67 gives 1 and so 400 lines.
            switch (s_->misc_output >> 6) {
                case 2:
                    return 350;
                case 3:
                    return 480;
                default:
                    return 400;
            }
        case VideoAdapter::ega:
        case VideoAdapter::mda:
            return 350;
        case VideoAdapter::cga:
            return 200;
    }
    return 400;
}

int Vga::total_lines() const {
    switch (kind_) {
        case VideoAdapter::vga:
            return active_lines() == 480 ? 525 : 449;
        case VideoAdapter::ega:
            return 364;
        case VideoAdapter::cga:
            return 262;
        case VideoAdapter::mda:
            return 370;
    }
    return 449;
}

// A 400-line VGA frame is 449 x 31778 = 14268322 ns, about 70 Hz. Raster positions are reckoned
// from this length, with frames starting at multiples of it from time zero.
uint64_t Vga::frame_ns() const {
    // A planted frame length in timer counts: two counts a clock of 1.193182 MHz.
    if (faults_.frame_counts) return uint64_t(faults_.frame_counts) * 1'000'000'000ull / (2 * 1'193'182ull);
    uint64_t line = kind_ == VideoAdapter::vga   ? kVgaLineNs
                    : kind_ == VideoAdapter::ega ? kEgaLineNs
                    : kind_ == VideoAdapter::cga ? kCgaLineNs
                                                 : kMdaLineNs;
    return line * uint64_t(total_lines());
}

// Gives the first retrace start strictly later than t. With 400 VGA lines the offset is 410 x
// 31778 = 13028980 ns; asked at exactly that time it answers with the next frame's, 27297302. Were
// equality allowed, on_event could arm the same instant again.
uint64_t Vga::retrace_start_after(uint64_t t) const {
    uint64_t frame = frame_ns();
    uint64_t offset = (frame / uint64_t(total_lines())) * uint64_t(active_lines() + kRetraceGap);
    uint64_t start = t - t % frame + offset;
    return start > t ? start : start + frame;
}

uint8_t Vga::input_status1() {
    s_->attr_flipflop = 0;
    uint64_t frame = frame_ns();
    uint64_t line_ns = frame / uint64_t(total_lines());
    uint64_t in_frame = m_.now() % frame;
    uint64_t line = in_frame / line_ns;
    uint64_t in_line = in_frame % line_ns;
    bool vblank = line >= uint64_t(active_lines());
    bool hblank = in_line * 5 >= line_ns * 4;  // the last fifth of each line
    uint64_t retrace_start = uint64_t(active_lines() + kRetraceGap);
    bool vretrace = line >= retrace_start && line < retrace_start + (kind_ == VideoAdapter::cga ? 3 : 2);
    uint8_t v = (vblank || hblank) ? kStatus1DisplayOff : 0x00;
    if (kind_ == VideoAdapter::mda) return uint8_t(0xF0 | v);
    if (vretrace && !faults_.no_retrace) v |= kStatus1Retrace;
    return v;
}

uint8_t Vga::in8(uint16_t port) {
    // The register is read first, so a read's side effects, such as the DAC's stepping, happen
    // with the fault as well.
    return faults_.stuck_group ? stuck_read(port, register_in8(port)) : register_in8(port);
}

// Matches the port and, for indexed groups, the index selected now, so only the data of the one
// faulty register is changed. stuck_group must be set; in8 checks it before the call.
uint8_t Vga::stuck_read(uint16_t port, uint8_t v) const {
    const uint8_t at = faults_.stuck_index;
    bool hit = false;
    switch (*faults_.stuck_group) {
        case VgaGroup::seq:
            hit = port == kSeqDataPort && (s_->seq_index & 0x07) == at;
            break;
        case VgaGroup::gc:
            hit = port == kGcDataPort && (s_->gc_index & 0x0F) == at;
            break;
        case VgaGroup::attr:
            hit = port == kAttrReadPort && (s_->attr_index & 0x1F) == at;
            break;
        case VgaGroup::misc:
            hit = port == kMiscReadPort;
            break;
        case VgaGroup::feature:
            hit = port == kFeatureReadPort;
            break;
        case VgaGroup::crtc:
            hit = is_crtc(port) && (port & 1) && (s_->crtc_index & 0x1F) == at;
            break;
        case VgaGroup::ext:
            hit = port == kExtDataPort && chip_ != VgaChip::none && (s_->ext_index & 0x7F) == at;
            break;
    }
    return hit ? faults_.stuck.apply(v) : v;
}

uint8_t Vga::register_in8(uint16_t port) {
    const bool ega = kind_ == VideoAdapter::ega;
    const bool vga_or_ega = kind_ == VideoAdapter::vga || ega;
    if (is_crtc(port)) {
        // Even CRTC ports are the index and odd ones the data; the EGA's index can't be read.
        if (!(port & 1)) return ega ? 0xFF : s_->crtc_index;
        int reg = s_->crtc_index & 0x1F;
        if (kind_ != VideoAdapter::vga && (reg < kCrtcStartHigh || reg > kCrtcCursorLow)) return 0xFF;
        return s_->crtc[reg];
    }
    // This port moves with crtc_port, so it is compared here and not in the switch below.
    if (port == crtc_port() + kStatus1Offset) return input_status1();
    if (port == kExtIndexPort) return chip_ == VgaChip::none ? 0xFF : s_->ext_index;
    if (port == kExtDataPort) return chip_ == VgaChip::none ? 0xFF : ext_in();
    switch (port) {
        case kMdaModePort:
            return 0xFF;  // the MDA's mode control is write-only
        case kCgaModePort:
        case kCgaColourPort:
            return 0xFF;
        default:
            break;
    }
    if (!vga_or_ega) return 0xFF;
    if (ega) return port == kStatus0Port ? 0x00 : 0xFF;
    switch (port) {
        case kAttrPort:
            return s_->attr_index;
        case kAttrReadPort:
            return s_->attr[s_->attr_index & 0x1F];
        case kStatus0Port:
            return s_->vint_pending ? kStatus0Vint : 0x00;
        case kDacMaskPort:
        case kDacReadIndexPort:
        case kDacWriteIndexPort:
        case kDacDataPort:
            return dac_in(port);
        case kSeqIndexPort:
            return s_->seq_index;
        case kSeqDataPort:
            return s_->seq[s_->seq_index & 0x07];
        case kFeatureReadPort:
            return s_->feature_control;
        case kMiscReadPort:
            return s_->misc_output;
        case kGcIndexPort:
            return s_->gc_index;
        case kGcDataPort:
            return s_->gc[s_->gc_index & 0x0F];
        default:
            return 0xFF;
    }
}

void Vga::out8(uint16_t port, uint8_t v) {
    const bool vga_or_ega = kind_ == VideoAdapter::vga || kind_ == VideoAdapter::ega;
    if (is_crtc(port)) {
        if (!(port & 1))
            s_->crtc_index = v;
        else
            crtc_write(v);
        return;
    }
    if (port == kExtIndexPort || port == kExtDataPort) {
        if (chip_ == VgaChip::none) return;
        if (port == kExtIndexPort)
            s_->ext_index = v;
        else
            ext_out(v);
        return;
    }
    if (port == crtc_port() + kStatus1Offset) {
        if (vga_or_ega) s_->feature_control = v;
        return;
    }
    // Returns for every port that gets here, so a CGA or MDA never reaches the VGA and EGA
    // registers below.
    if (kind_ == VideoAdapter::mda || kind_ == VideoAdapter::cga) {
        if (port == crtc_port() + kModeControlOffset) s_->mode_control = v;
        if (kind_ == VideoAdapter::cga && port == kCgaColourPort) s_->colour_select = v;
        return;
    }
    switch (port) {
        case kAttrPort:
            // One port takes index and data in turn. The flip-flop flips on each write and
            // input_status1 resets it, so a program that doesn't know the phase reads that status
            // port first.
            if (s_->attr_flipflop == 0)
                s_->attr_index = v & 0x3F;
            else
                s_->attr[s_->attr_index & 0x1F] = v;
            s_->attr_flipflop ^= 1;
            break;
        case kMiscWritePort:
            s_->misc_output = v;
            break;
        case kSeqIndexPort:
            s_->seq_index = v;
            break;
        case kSeqDataPort:
            s_->seq[s_->seq_index & 0x07] = v;
            break;
        case kGcIndexPort:
            s_->gc_index = v;
            break;
        case kGcDataPort:
            s_->gc[s_->gc_index & 0x0F] = v;
            break;
        case kDacMaskPort:
        case kDacReadIndexPort:
        case kDacWriteIndexPort:
        case kDacDataPort:
            dac_out(port, v);
            break;
        default:
            break;
    }
}

uint16_t Vga::in16(uint16_t port) {
    // The low port is read first, in a statement of its own, because reads can have side effects
    // and C++ leaves the order of the operands of | open.
    uint8_t lo = in8(port);
    return uint16_t(lo | in8(uint16_t(port + 1)) << 8);
}

void Vga::out16(uint16_t port, uint16_t v) {
    // The index has to be set before the data: 0x120C puts 0x12 in register 0Ch.
    if (port == crtc_port()) {  // what out8 does with the two bytes
        s_->crtc_index = uint8_t(v);
        crtc_write(uint8_t(v >> 8));
        return;
    }
    out8(port, uint8_t(v));
    out8(uint16_t(port + 1), uint8_t(v >> 8));
}

void Vga::crtc_write(uint8_t v) {
    int reg = s_->crtc_index & 0x1F;
    // CRTC 11h bit 7 protects 00h-07h, but for 07h bit 4 (the line compare's bit 8).
    if (kind_ == VideoAdapter::vga && (s_->crtc[kCrtcRetraceEnd] & kCrtcProtect) && reg <= kCrtcOverflow) {
        if (reg != kCrtcOverflow) return;
        // Under protection only bit 4 comes from the write: 0x00 over a stored 0x1F leaves 0x0F.
        v = uint8_t((s_->crtc[kCrtcOverflow] & ~kOverflowLineCompare8) | (v & kOverflowLineCompare8));
    }
    s_->crtc[reg] = v;
    if (reg == kCrtcRetraceEnd && kind_ == VideoAdapter::vga) {
        // Clearing the enable bit also clears a pending interrupt, and this has to happen before
        // update_vint_line works out the line again.
        if (!(v & kVintEnable)) s_->vint_pending = 0;
        schedule_vint();
        update_vint_line();
    }
}

// The retrace start is an event only while the flip-flop can still be set by it.
void Vga::schedule_vint() {
    bool armed = (s_->crtc[kCrtcRetraceEnd] & kVintEnable) && !s_->vint_pending;
    uint64_t next = armed ? retrace_start_after(m_.now()) : kNever;
    if (next != s_->vint_next_ns) {
        s_->vint_next_ns = next;
        m_.reschedule();
    }
}

void Vga::update_vint_line() {
    // kVintOff holds the line down without clearing the flip-flop, so status 0 still shows the
    // interrupt.
    vint_line_.set(s_->vint_pending && !(s_->crtc[kCrtcRetraceEnd] & kVintOff));
}

uint64_t Vga::next_event() const {
    return s_->vint_next_ns;
}

void Vga::on_event(uint64_t time_ns) {
    if (time_ns < s_->vint_next_ns) return;
    // Once set, the flip-flop stops further events until a CRTC write clears it. With the fault it
    // stays clear, and schedule_vint arms the next frame's retrace instead.
    if ((s_->crtc[kCrtcRetraceEnd] & kVintEnable) && !faults_.no_vertical_interrupt) s_->vint_pending = 1;
    s_->vint_next_ns = kNever;
    schedule_vint();
    update_vint_line();
}

uint8_t Vga::dac_in(uint16_t port) {
    switch (port) {
        case kDacMaskPort:
            return faults_.mask_stuck ? faults_.mask_stuck->apply(s_->dac_mask) : s_->dac_mask;
        case kDacReadIndexPort:
            return faults_.dac == VgaDacFault::state ? 0x00 : s_->dac_mode;
        case kDacWriteIndexPort:
            // The write index port answers by the last index written: after a write index it
            // returns that index, after a read index the read index plus one.
            if (s_->dac_mode == 0)
                return faults_.dac == VgaDacFault::index_readback ? uint8_t(s_->dac_write_index ^ 0x01)
                                                                  : s_->dac_write_index;
            return faults_.dac == VgaDacFault::no_read_plus1 ? s_->dac_read_index
                                                             : uint8_t(s_->dac_read_index + 1);
        default: {
            uint8_t v = s_->dac[s_->dac_read_index * 3 + s_->dac_step];
            if (faults_.dac_stuck_entry == s_->dac_read_index && faults_.dac_stuck_component == s_->dac_step)
                v = faults_.dac_stuck.apply(v);
            // After the third component the index moves on, so one index write is enough to read a
            // run of entries.
            if (++s_->dac_step == 3) {
                s_->dac_step = 0;
                ++s_->dac_read_index;
            }
            return v;
        }
    }
}

void Vga::dac_out(uint16_t port, uint8_t v) {
    switch (port) {
        case kDacMaskPort:
            s_->dac_mask = v;
            break;
        case kDacReadIndexPort:
            s_->dac_read_index = v;
            // Reads and writes share dac_step, so each new index starts again at the first
            // component, wherever the last access stopped.
            s_->dac_step = 0;
            s_->dac_mode = 3;
            break;
        case kDacWriteIndexPort:
            s_->dac_write_index = v;
            s_->dac_step = 0;
            s_->dac_mode = 0;
            break;
        default:
            s_->dac[s_->dac_write_index * 3 + s_->dac_step] = v & 0x3F;
            if (++s_->dac_step == 3) {
                s_->dac_step = 0;
                ++s_->dac_write_index;
            }
            break;
    }
}

uint8_t Vga::ext_in() {
    int reg = s_->ext_index & 0x7F;
    uint8_t v = s_->ext[reg];
    if (reg == 0x02) v |= 0x80;  // bit 7 reads as the chip pleases
    return v;
}

void Vga::ext_out(uint8_t v) {
    int reg = s_->ext_index & 0x7F;
    // keep holds the bits the write may change; the rest stay as stored. On register 04h the mask
    // is 0x07, so writing 0xFF over 0 stores 0x07.
    uint8_t keep = ct_ext_writable(chip_, reg);
    s_->ext[reg] = uint8_t((s_->ext[reg] & ~keep) | (v & keep));
}

// Gives the mask of bits a write can change, 0x00 for a register that takes none. The order of the
// tests matters: 7Fh is taken before the upper limit at 3Ah, and the first switch settles its
// registers before the range rules below it.
uint8_t ct_ext_writable(VgaChip chip, int reg) {
    if (chip == VgaChip::none) return 0x00;
    const bool c452 = chip == VgaChip::ct452;
    if (reg == 0x7F) return 0xFF;
    if (reg > 0x3A) return 0x00;
    switch (reg) {
        case 0x00:
        case 0x01:
        case 0x07:
        case 0x0F:
        case 0x12:
        case 0x13:
        case 0x17:
        case 0x1F:
        case 0x25:
        case 0x26:
            return 0x00;
        case 0x02:
            return 0x7F;
        case 0x03:
            return 0x01;
        case 0x04:
            return 0x07;
        case 0x05:
            return c452 ? 0x7B : 0x00;
        case 0x06:
            return c452 ? 0xFF : 0x00;
        case 0x08:
        case 0x09:
            return 0x0F;
        case 0x0A:
            return 0x03;
        case 0x0B:
            return c452 ? 0x07 : 0x00;
        case 0x0C:
            return c452 ? 0x03 : 0x00;
        case 0x0D:
            return 0x03;
        case 0x0E:
            return c452 ? 0x03 : 0x00;
        case 0x10:
        case 0x11:
            return c452 ? 0x3F : 0x00;
        case 0x14:
            return 0x73;
        case 0x15:
            return 0x7F;
        case 0x16:
            return 0x1F;
        case 0x28:
            return 0x0F;
        case 0x29:
            return 0x3F;
        default:
            break;
    }
    // The registers below 20h not listed above are fully writable on both chips, for example 18h.
    if (reg < 0x20) return 0xFF;
    // From 20h to 3Ah the 82C451 can write just what the first switch allowed, 28h and 29h.
    if (!c452) return 0x00;
    switch (reg) {
        case 0x20:
            return 0x03;
        case 0x2A:
            return 0x1F;
        case 0x2E:
            return 0x03;
        case 0x33:
            return 0x8F;
        case 0x35:
            return 0x0F;
        case 0x37:
            return 0x1F;
        default:
            return 0xFF;
    }
}

}  // namespace pcsim
