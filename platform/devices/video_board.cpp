/*
 * Puts a video board on the emulated machine's I/O and memory buses. claim() registers the object
 * for two slot-dependent ports and for the frame buffer window, after which guest accesses arrive
 * through in8, out8, mmio_read and mmio_write. Register values and pixels live in the VgaState and
 * VideoMemoryState passed in, so the object itself holds just its slot and monitor type.
 */
#include "platform/devices/video_board.hpp"

#include "platform/machine/machine.hpp"

namespace pcsim {

VideoBoard::VideoBoard(VgaState* s, VideoMemoryState* mem, int slot, bool mono_monitor)
    : s_(s), mem_(mem), slot_(slot), mono_(mono_monitor) {}

void VideoBoard::claim(Machine& m) {
    // The slot number forms the top hex digit of the port: slot 3 gives 3880h and 3884h.
    uint16_t z = uint16_t(slot_ << 12);
    m.bus().claim(uint16_t(z | 0x880), uint16_t(z | 0x880), this);
    m.bus().claim(uint16_t(z | 0x884), uint16_t(z | 0x884), this);
    m.mem().map_mmio(kVideoBoardFrameBuffer, kFrameBufferBytes, this);
}

uint8_t VideoBoard::in8(uint16_t port) {
    if ((port & 0xFFF) == 0x884) return s_->board_884;
    // The monitor ID is merged in on each read: a stored 01h reads 41h with a colour monitor and
    // 01h with a mono one.
    return uint8_t((s_->board_control & ~0x70) | (mono_ ? 0x00 : 0x40));
}

void VideoBoard::out8(uint16_t port, uint8_t v) {
    if ((port & 0xFFF) == 0x884)
        s_->board_884 = v;
    else
        s_->board_control = uint8_t(v & ~0x70);
}

uint8_t VideoBoard::mmio_read(uint32_t phys) {
    return mem_->frame_buffer[phys - kVideoBoardFrameBuffer];
}

void VideoBoard::mmio_write(uint32_t phys, uint8_t value) {
    mem_->frame_buffer[phys - kVideoBoardFrameBuffer] = value;
}

int video_board_slot(const Machine& m) {
    int found = 0;
    for (const ProfileTable& s : m.profile().root().tables("slot")) {
        if (s.get_string("board", "") != "video") continue;
        if (found) s.fail("board", "a second video board: the machine takes one");
        found = int(s.get_int("number", 0));
    }
    return found;
}

}  // namespace pcsim
