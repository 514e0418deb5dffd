#pragma once
// The maker's EISA video board, in the slot of the profile's [[slot]] board = "video":
//
//   z880h  control: bits 4-6 the monitor ID (read-only: 40h colour, 00h mono), bit 0 shows the
//          direct display; the other bits are stored
//   z884h  stored
//
// Its 1 MB frame buffer sits at physical D0000000h; while z880h bit 0 is set the monitor shows it as
// 1024 x 768, a byte a pixel through the VGA's DAC and pixel mask.

#include <cstdint>

#include "platform/devices/vga_state.hpp"
#include "platform/machine/device.hpp"
#include "platform/machine/memory.hpp"

namespace pcsim {

class Machine;

inline constexpr uint32_t kVideoBoardFrameBuffer = 0xD0000000;

class VideoBoard : public Device, public MmioHandler {
  public:
    VideoBoard(VgaState* s, VideoMemoryState* mem, int slot, bool mono_monitor);
    const char* name() const override { return "video board"; }

    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t v) override;
    uint8_t mmio_read(uint32_t phys) override;
    void mmio_write(uint32_t phys, uint8_t value) override;

    // Claims z880h and z884h and maps the frame buffer.
    void claim(Machine& m) override;
    bool direct_display() const { return (s_->board_control & 0x01) != 0; }
    const uint8_t* frame_buffer() const { return mem_->frame_buffer; }
    int slot() const { return slot_; }

  private:
    VgaState* s_;
    VideoMemoryState* mem_;
    int slot_;
    bool mono_;
};

// The slot of the profile's video board, or 0 when there is none; a second one is a profile error.
int video_board_slot(const Machine& m);

}  // namespace pcsim
