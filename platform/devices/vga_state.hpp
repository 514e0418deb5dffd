#pragma once
// The display adapter's registers, in the state file's device area.

#include <cstddef>
#include <cstdint>

namespace pcsim {

enum class VideoAdapter : uint8_t { vga = 0, ega = 1, cga = 2, mda = 3 };
// The VGA's Chips and Technologies extensions: none, 82C451 (256 KB) or 82C452 (512 KB).
enum class VgaChip : uint8_t { none = 0, ct451 = 1, ct452 = 2 };

struct [[gnu::packed]] VgaState {
    uint8_t misc_output;  // 3C2h write, 3CCh read; bit 0 puts the CRTC at 3D4h (1) or 3B4h (0)
    uint8_t feature_control;
    uint8_t crtc_index;
    uint8_t seq_index;
    uint8_t gc_index;
    uint8_t attr_index;     // bits 0-4 the register, bit 5 palette address source
    uint8_t attr_flipflop;  // 0: the next 3C0h write is an index, 1: data
    uint8_t mode_control;   // CGA 3D8h / MDA 3B8h; bit 5 blink enable
    uint8_t colour_select;  // CGA 3D9h
    uint8_t reserved0[7];
    uint8_t crtc[32];
    uint8_t seq[8];
    uint8_t gc[16];
    uint8_t attr[32];
    uint8_t dac_mask;         // 3C6h pixel mask
    uint8_t dac_write_index;  // 3C8h
    uint8_t dac_read_index;   // set through 3C7h
    uint8_t dac_step;         // component 0-2 of the entry being transferred
    uint8_t dac_mode;         // 3C7h read: 00b after a write to 3C8h, 11b after one to 3C7h
    uint8_t latch[4];         // the planes' bytes of the last read
    uint8_t vint_pending;     // input status 0 bit 7: the vertical interrupt's flip-flop
    uint8_t ext_index;        // 3D6h
    uint8_t board_control;    // the video board's z880h (bits 4-6 read the monitor ID)
    uint8_t board_884;        // z884h
    uint8_t reserved1[3];
    uint8_t dac[256 * 3];   // colour table, 6 bits a component
    uint8_t ext[128];       // extension registers 00h-7Fh
    uint64_t vint_next_ns;  // the retrace start the vertical interrupt waits for
    uint8_t reserved[120];
};
static_assert(offsetof(VgaState, crtc) == 16);
static_assert(offsetof(VgaState, seq) == 48);
static_assert(offsetof(VgaState, gc) == 56);
static_assert(offsetof(VgaState, attr) == 72);
static_assert(offsetof(VgaState, dac_mask) == 104);
static_assert(offsetof(VgaState, dac) == 120);
static_assert(offsetof(VgaState, ext) == 888);
static_assert(sizeof(VgaState) == 1144);

// Plane memory and the video board's frame buffer, in an area of their own.
inline constexpr uint32_t kPlaneBytes = 128 * 1024;  // the largest plane (the 82C452's 512 KB)
inline constexpr uint32_t kFrameBufferBytes = 1024 * 1024;
struct [[gnu::packed]] VideoMemoryState {
    uint8_t planes[4][kPlaneBytes];
    uint8_t frame_buffer[kFrameBufferBytes];
};
static_assert(offsetof(VideoMemoryState, frame_buffer) == 512 * 1024);

}  // namespace pcsim
