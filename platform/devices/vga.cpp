#include "platform/devices/vga.hpp"

#include "platform/machine/machine.hpp"
#include "platform/machine/profile.hpp"

namespace pcsim {

namespace {

// Scan-line timing of each adapter's monitor.
constexpr uint64_t kVgaLineNs = 31778;  // 31.469 kHz
constexpr uint64_t kEgaLineNs = 45767;  // 21.85 kHz, 364 lines: 60 Hz
constexpr uint64_t kCgaLineNs = 63695;  // 15.7 kHz, 262 lines: 60 Hz
constexpr uint64_t kMdaLineNs = 54253;  // 18.432 kHz, 370 lines: 50 Hz
constexpr int kRetraceGap = 10;         // blank lines between the picture and vertical retrace

}  // namespace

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
    VideoAdapter a = video_adapter_of(p);
    if (a == VideoAdapter::mda) return true;
    if (a == VideoAdapter::cga) return false;
    return mon == "mono";
}

Vga::Vga(Machine& m, VgaState* s, VideoAdapter kind, bool mono_monitor)
    : m_(m), s_(s), kind_(kind), mono_(mono_monitor) {}

void Vga::claim(Machine& m) {
    m.bus().claim(vga::kFirstPort, vga::kLastPort, this);
}

void Vga::power_on() {
    *s_ = {};
    // The adapter wakes addressed as its monitor needs; the BIOS's mode set programs the rest.
    s_->misc_output = mono_ ? 0x66 : 0x67;
    s_->attr[0x10] = 0x08;
    s_->mode_control = 0x20;
}

uint16_t Vga::crtc_port() const {
    switch (kind_) {
        case VideoAdapter::cga:
            return 0x3D4;
        case VideoAdapter::mda:
            return 0x3B4;
        default:
            return (s_->misc_output & 1) ? 0x3D4 : 0x3B4;
    }
}

bool Vga::is_crtc(uint16_t port) const {
    return (port & ~1u) == crtc_port();
}

bool Vga::blink_enabled() const {
    if (kind_ == VideoAdapter::cga || kind_ == VideoAdapter::mda) return (s_->mode_control & 0x20) != 0;
    return (s_->attr[0x10] & 0x08) != 0;
}

int Vga::active_lines() const {
    switch (kind_) {
        case VideoAdapter::vga:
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

uint64_t Vga::frame_ns() const {
    uint64_t line = kind_ == VideoAdapter::vga   ? kVgaLineNs
                    : kind_ == VideoAdapter::ega ? kEgaLineNs
                    : kind_ == VideoAdapter::cga ? kCgaLineNs
                                                 : kMdaLineNs;
    return line * uint64_t(total_lines());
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
    uint8_t v = (vblank || hblank) ? 0x01 : 0x00;
    if (kind_ == VideoAdapter::mda) return uint8_t(0xF0 | v);
    if (vretrace) v |= 0x08;
    return v;
}

uint8_t Vga::in8(uint16_t port) {
    const bool ega = kind_ == VideoAdapter::ega;
    const bool vga_or_ega = kind_ == VideoAdapter::vga || ega;
    if (is_crtc(port)) {
        if (!(port & 1)) return ega ? 0xFF : s_->crtc_index;
        int reg = s_->crtc_index & 0x1F;
        if (kind_ != VideoAdapter::vga && (reg < 0x0C || reg > 0x0F)) return 0xFF;
        return s_->crtc[reg];
    }
    if (port == crtc_port() + 6) return input_status1();
    switch (port) {
        case 0x3B8:
            return 0xFF;  // the MDA's mode control is write-only
        case 0x3D8:
        case 0x3D9:
            return 0xFF;
        default:
            break;
    }
    if (!vga_or_ega) return 0xFF;
    if (ega) return port == 0x3C2 ? 0x00 : 0xFF;  // input status 0
    switch (port) {
        case 0x3C0:
            return s_->attr_index;
        case 0x3C1:
            return s_->attr[s_->attr_index & 0x1F];
        case 0x3C2:
            return 0x00;
        case 0x3C4:
            return s_->seq_index;
        case 0x3C5:
            return s_->seq[s_->seq_index & 0x07];
        case 0x3CA:
            return s_->feature_control;
        case 0x3CC:
            return s_->misc_output;
        case 0x3CE:
            return s_->gc_index;
        case 0x3CF:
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
            s_->crtc[s_->crtc_index & 0x1F] = v;
        return;
    }
    if (port == crtc_port() + 6) {
        if (vga_or_ega) s_->feature_control = v;
        return;
    }
    if (kind_ == VideoAdapter::mda || kind_ == VideoAdapter::cga) {
        if (port == crtc_port() + 4) s_->mode_control = v;
        if (kind_ == VideoAdapter::cga && port == 0x3D9) s_->colour_select = v;
        return;
    }
    switch (port) {
        case 0x3C0:
            if (s_->attr_flipflop == 0)
                s_->attr_index = v & 0x3F;
            else
                s_->attr[s_->attr_index & 0x1F] = v;
            s_->attr_flipflop ^= 1;
            break;
        case 0x3C2:
            s_->misc_output = v;
            break;
        case 0x3C4:
            s_->seq_index = v;
            break;
        case 0x3C5:
            s_->seq[s_->seq_index & 0x07] = v;
            break;
        case 0x3CE:
            s_->gc_index = v;
            break;
        case 0x3CF:
            s_->gc[s_->gc_index & 0x0F] = v;
            break;
        default:
            break;
    }
}

}  // namespace pcsim
