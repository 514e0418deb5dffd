#pragma once
// The display adapter's register model: VGA, EGA, CGA or MDA, as the profile's video.adapter says.
//
//   3B4h/3B5h, 3D4h/3D5h  CRTC index/data (3B4h for mono; VGA/EGA: as misc output bit 0 selects);
//                         a word access to the index port is the index and the data in one cycle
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
//   3C6h                  DAC pixel mask; 3C7h write: read index, read: DAC state (00b after a write
//                         to 3C8h, 11b after one to 3C7h); 3C8h write index (reads the write index,
//                         or the read index + 1); 3C9h data, three 6-bit components an entry
//   3C2h read             input status 0: bit 7 the vertical interrupt is pending
//   3D6h/3D7h             the 82C451/82C452 extension registers' index and data (whatever misc
//                         bit 0 says); FFh without extensions. 0Bh bit 0 pages the 64 KB window,
//                         10h the bank in 16 KB units
//
// CRTC 11h bit 7 write-protects CRTC 00h-07h (but 07h bit 4). The vertical interrupt: at a retrace
// start with CRTC 11h bit 4 set the flip-flop sets; while it is set and 11h bit 5 is clear, bus IRQ 2
// (IRQ 9 at the slave PIC) is up; a write of 11h with bit 4 clear clears it.
//
// Memory: four planes (64 KB each, 128 KB with the 82C452) behind the graphics controller's CPU
// path (map mask, set/reset, rotate and function, bit mask, write modes 0-3, read modes 0-1, latches,
// chain-4, odd/even), in the window GR6 selects while GR6 bit 0 (graphics) is set; text modes keep
// their cells in RAM at B0000h and B8000h.
//
// EGA registers are write-only but for the CRTC's 0Ch-0Fh and the status ports; a CGA and an MDA
// answer only at their own 6845 and mode ports. Other ports of 3B0h-3DFh read FFh.
// Retrace timing follows machine time: 70 Hz for the VGA's 400- and 350-line modes, 60 Hz for 480
// lines, 60 Hz for the EGA and CGA and 50 Hz for the MDA.

#include <cstdint>

#include "platform/devices/vga_faults.hpp"
#include "platform/devices/vga_state.hpp"
#include "platform/machine/device.hpp"
#include "platform/machine/irq_line.hpp"
#include "platform/machine/memory.hpp"

namespace pcsim {

class Machine;
class Profile;

namespace vga {
// The ports of every adapter kind: MDA 3B0h-3BFh, EGA and VGA 3C0h-3CFh, CGA 3D0h-3DFh.
inline constexpr uint16_t kFirstPort = 0x3B0, kLastPort = 0x3DF;
inline constexpr uint16_t kMonoCrtcPort = 0x3B4, kColourCrtcPort = 0x3D4;  // index; data at + 1
inline constexpr uint16_t kMonoCrtcDataPort = 0x3B5, kColourCrtcDataPort = 0x3D5;
inline constexpr uint16_t kMonoStatus1Port = 0x3BA, kColourStatus1Port = 0x3DA;
// From the CRTC's index port: the MDA's and CGA's mode control, input status 1 (feature control
// on writes).
inline constexpr uint16_t kModeControlOffset = 4, kStatus1Offset = 6;
inline constexpr uint16_t kMdaModePort = 0x3B8, kCgaModePort = 0x3D8, kCgaColourPort = 0x3D9;
inline constexpr uint16_t kAttrPort = 0x3C0, kAttrReadPort = 0x3C1;
inline constexpr uint16_t kMiscWritePort = 0x3C2, kStatus0Port = 0x3C2, kMiscReadPort = 0x3CC;
inline constexpr uint16_t kSeqIndexPort = 0x3C4, kSeqDataPort = 0x3C5;
inline constexpr uint16_t kDacMaskPort = 0x3C6, kDacReadIndexPort = 0x3C7, kDacStatePort = 0x3C7;
inline constexpr uint16_t kDacWriteIndexPort = 0x3C8, kDacDataPort = 0x3C9;
inline constexpr uint16_t kFeatureReadPort = 0x3CA;
inline constexpr uint16_t kGcIndexPort = 0x3CE, kGcDataPort = 0x3CF;
inline constexpr uint16_t kExtIndexPort = 0x3D6, kExtDataPort = 0x3D7;

// CRTC registers.
inline constexpr uint8_t kCrtcCursorStart = 0x0A, kCrtcCursorEnd = 0x0B;
inline constexpr uint8_t kCrtcStartHigh = 0x0C, kCrtcStartLow = 0x0D;
inline constexpr uint8_t kCrtcCursorHigh = 0x0E, kCrtcCursorLow = 0x0F;
inline constexpr uint8_t kCrtcOverflow = 0x07, kCrtcRetraceEnd = 0x11;
inline constexpr uint8_t kCursorOff = 0x20;  // in the cursor start
inline constexpr uint8_t kOverflowLineCompare8 = 0x10;
// The retrace end: bit 4 clear clears the vertical interrupt, bit 5 set keeps it off the bus,
// bit 7 write-protects 00h-07h.
inline constexpr uint8_t kVintEnable = 0x10, kVintOff = 0x20, kCrtcProtect = 0x80;
// Input status 0 and 1.
inline constexpr uint8_t kStatus0Vint = 0x80;
inline constexpr uint8_t kStatus1DisplayOff = 0x01, kStatus1Retrace = 0x08;
// Miscellaneous output: bit 0 puts the CRTC at 3D4h.
inline constexpr uint8_t kMiscColourIo = 0x01;
// The attribute controller: the index's palette address source bit, the mode control register.
inline constexpr uint8_t kAttrPaletteSource = 0x20, kAttrModeControl = 0x10, kAttrBlink = 0x08;
// The MDA's and CGA's mode control.
inline constexpr uint8_t kModeVideoOn = 0x08, kModeBlink = 0x20;
// Sequencer and graphics controller registers.
inline constexpr uint8_t kSeqReset = 0x00, kSeqClocking = 0x01, kSeqMapMask = 0x02, kSeqMemoryMode = 0x04;
inline constexpr uint8_t kGcSetReset = 0x00, kGcEnableSetReset = 0x01, kGcColourCompare = 0x02;
inline constexpr uint8_t kGcDataRotate = 0x03, kGcReadMap = 0x04, kGcMode = 0x05, kGcMisc = 0x06;
inline constexpr uint8_t kGcColourDontCare = 0x07, kGcBitMask = 0x08;
// Their bits: memory mode chain-4 and odd/even off; the mode's read mode 1 and odd/even; graphics in
// the miscellaneous register (with the memory map in bits 3-2).
inline constexpr uint8_t kSeqChain4 = 0x08, kSeqOddEvenOff = 0x04;
inline constexpr uint8_t kGcModeReadCompare = 0x08, kGcModeOddEven = 0x10, kGcMiscGraphics = 0x01;
// The extension registers' paging (bit 0 pages the 64 KB window) and bank (16 KB units).
inline constexpr uint8_t kExtPaging = 0x0B, kExtBank = 0x10;
// The vertical interrupt: bus IRQ 2, at the slave PIC.
inline constexpr int kVintIrq = 9;
}  // namespace vga

class Vga : public Device, public MmioHandler {
  public:
    Vga(Machine& m, VgaState* s, VideoMemoryState* mem, VideoAdapter kind, bool mono_monitor, VgaChip chip);
    const char* name() const override { return "video adapter"; }
    // Its ports are polled (retrace) and written for the cursor while programs wait; a program's
    // drawing shows as progress through video memory and the colours it writes into the DAC.
    bool shows_progress(uint16_t port, bool write) const override {
        return write && port == vga::kDacDataPort;
    }
    void claim(Machine& m) override;

    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t v) override;
    int io_width(uint16_t port) const override { return port == crtc_port() ? 2 : 1; }
    uint16_t in16(uint16_t port) override;
    void out16(uint16_t port, uint16_t v) override;
    void power_on() override;
    uint64_t next_event() const override;
    void on_event(uint64_t time_ns) override;

    uint8_t mmio_read(uint32_t phys) override;
    void mmio_write(uint32_t phys, uint8_t value) override;
    bool mmio_claims(uint32_t phys) const override;

    VideoAdapter kind() const { return kind_; }
    bool mono_monitor() const { return mono_; }
    // The CRTC's index port: 3B4h or 3D4h.
    uint16_t crtc_port() const {
        switch (kind_) {
            case VideoAdapter::cga:
                return vga::kColourCrtcPort;
            case VideoAdapter::mda:
                return vga::kMonoCrtcPort;
            default:
                return (s_->misc_output & vga::kMiscColourIo) ? vga::kColourCrtcPort : vga::kMonoCrtcPort;
        }
    }
    uint8_t crtc(int reg) const { return s_->crtc[reg & 0x1F]; }
    uint16_t start_address() const { return uint16_t(s_->crtc[0x0C] << 8 | s_->crtc[0x0D]); }
    uint16_t cursor_address() const { return uint16_t(s_->crtc[0x0E] << 8 | s_->crtc[0x0F]); }
    // Bit 7 of an attribute blinks (true) or selects a bright background (false).
    bool blink_enabled() const;
    const VgaState& state() const { return *s_; }
    VgaChip chip() const { return chip_; }
    // Bytes of one plane: 128 KB with the 82C452, else 64 KB.
    uint32_t plane_bytes() const { return chip_ == VgaChip::ct452 ? kPlaneBytes : kPlaneBytes / 2; }
    const uint8_t* plane(int p) const { return mem_->planes[p & 3]; }
    // The picture's timing: frame length, lines, and the start of the next vertical retrace.
    uint64_t frame_ns() const;
    int total_lines() const;
    int active_lines() const;
    uint64_t retrace_start_after(uint64_t t) const;
    // The planes to zero, as the BIOS's mode set leaves them.
    void clear_planes();

  private:
    bool is_crtc(uint16_t port) const { return (port & ~1u) == crtc_port(); }
    uint8_t register_in8(uint16_t port);
    // The planted stuck bit, when the read is of its register.
    uint8_t stuck_read(uint16_t port, uint8_t v) const;
    uint8_t input_status1();
    void crtc_write(uint8_t v);
    void update_vint_line();
    void schedule_vint();
    uint8_t dac_in(uint16_t port);
    void dac_out(uint16_t port, uint8_t v);
    uint8_t ext_in();
    void ext_out(uint8_t v);
    // The CPU path: a window address to its plane offset, or false outside the window.
    bool window_offset(uint32_t phys, uint32_t* offset) const;
    void plane_write(uint32_t offset, uint8_t v);
    uint8_t plane_read(uint32_t offset);

    Machine& m_;
    IrqLine vint_line_;
    VgaState* s_;
    VideoMemoryState* mem_;
    VideoAdapter kind_;
    bool mono_;
    VgaChip chip_;
    VgaFaults faults_;
};

// Bits of the extension registers 00h-3Ah and 7Fh that hold a written value, for the chip.
uint8_t ct_ext_writable(VgaChip chip, int reg);

// The profile's video.adapter ("vga", "ega", "cga", "mda") and video.monitor ("color", "mono"; an
// MDA's monitor is always mono); another value is a profile error.
VideoAdapter video_adapter_of(const Profile& p);
bool mono_monitor_of(const Profile& p);
// The profile's video.chip: "82c452" (the default), "82c451" or "none"; a VGA's only.
VgaChip vga_chip_of(const Profile& p);

}  // namespace pcsim
