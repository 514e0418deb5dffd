#pragma once
// The display adapter's register model: VGA, EGA, CGA or MDA, as the profile's video.adapter says.
//
//   3B4h/3B5h, 3D4h/3D5h  CRTC index/data (3B4h for mono; VGA/EGA: as misc output bit 0 selects)
//                         0Ah/0Bh cursor start/end (0Ah bit 5 hides it), 0Ch/0Dh start address,
//                         0Eh/0Fh cursor location, both in character cells
//   3BAh/3DAh  read:      input status 1: bit 3 vertical retrace, bit 0 display disabled
//                         (blanking); the read resets the attribute controller's flip-flop
//   3C0h                  attribute controller index and data, alternating; 3C1h reads data;
//                         10h mode control bit 3: bit 7 of an attribute blinks (1) or brightens
//                         the background (0)
//   3C2h write / 3CCh read  miscellaneous output; 3C2h read is input status 0
//   3C4h/3C5h, 3CEh/3CFh  sequencer and graphics controller index/data (stored)
//   3CAh read / 3BAh, 3DAh write  feature control
//   3B8h, 3D8h  MDA and CGA mode control (bit 5 blink enable); 3D9h CGA colour select
//
// EGA registers are write-only but for the CRTC's 0Ch-0Fh and the status ports; a CGA and an MDA
// answer only at their own 6845 and mode ports. Other ports of 3B0h-3DFh read FFh.
// Retrace timing follows machine time: 70 Hz for the VGA's 400- and 350-line modes, 60 Hz for 480
// lines, 60 Hz for the EGA and CGA and 50 Hz for the MDA.

#include <cstdint>

#include "platform/devices/vga_state.hpp"
#include "platform/machine/device.hpp"

namespace pcsim {

class Machine;
class Profile;

namespace vga {
// The ports of every adapter kind: MDA 3B0h-3BFh, EGA and VGA 3C0h-3CFh, CGA 3D0h-3DFh.
inline constexpr uint16_t kFirstPort = 0x3B0, kLastPort = 0x3DF;
}  // namespace vga

class Vga : public Device {
  public:
    Vga(Machine& m, VgaState* s, VideoAdapter kind, bool mono_monitor);
    const char* name() const override { return "video adapter"; }
    void claim(Machine& m) override;

    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t v) override;
    void power_on() override;

    VideoAdapter kind() const { return kind_; }
    bool mono_monitor() const { return mono_; }
    // The CRTC's index port: 3B4h or 3D4h.
    uint16_t crtc_port() const;
    uint8_t crtc(int reg) const { return s_->crtc[reg & 0x1F]; }
    uint16_t start_address() const { return uint16_t(s_->crtc[0x0C] << 8 | s_->crtc[0x0D]); }
    uint16_t cursor_address() const { return uint16_t(s_->crtc[0x0E] << 8 | s_->crtc[0x0F]); }
    // Bit 7 of an attribute blinks (true) or selects a bright background (false).
    bool blink_enabled() const;
    const VgaState& state() const { return *s_; }

  private:
    bool is_crtc(uint16_t port) const;
    uint8_t input_status1();
    uint64_t frame_ns() const;
    int total_lines() const;
    int active_lines() const;

    Machine& m_;
    VgaState* s_;
    VideoAdapter kind_;
    bool mono_;
};

// The profile's video.adapter ("vga", "ega", "cga", "mda") and video.monitor ("color", "mono"; an
// MDA's monitor is always mono); another value is a profile error.
VideoAdapter video_adapter_of(const Profile& p);
bool mono_monitor_of(const Profile& p);

}  // namespace pcsim
