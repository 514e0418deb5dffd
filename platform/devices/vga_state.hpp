#pragma once
// The display adapter's registers, in the state file's device area.

#include <cstddef>
#include <cstdint>

namespace pcsim {

enum class VideoAdapter : uint8_t { vga = 0, ega = 1, cga = 2, mda = 3 };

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
    uint8_t dac_state[16];  // pixel mask, read/write indexes, component step (video test model)
    uint8_t dac[256 * 3];   // colour table
    uint8_t reserved[256];
};
static_assert(offsetof(VgaState, crtc) == 16);
static_assert(offsetof(VgaState, seq) == 48);
static_assert(offsetof(VgaState, gc) == 56);
static_assert(offsetof(VgaState, attr) == 72);
static_assert(offsetof(VgaState, dac_state) == 104);
static_assert(offsetof(VgaState, dac) == 120);
static_assert(sizeof(VgaState) == 1144);

}  // namespace pcsim
