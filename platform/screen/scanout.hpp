// What a VGA's monitor shows of a graphics mode, from its registers and planes: the picture's size
// from the CRTC, each pixel's colour number from the planes as the mode packs them, and the colours
// through the attribute controller's palette, the DAC and its pixel mask.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/screen/image.hpp"

namespace pcsim::screen {

// The registers and memory the scan-out reads; the pointers stay valid while it runs.
struct VgaPicture {
    const uint8_t* seq;   // SR0-SR4
    const uint8_t* crtc;  // CR00-CR18
    const uint8_t* gc;    // GR0-GR8
    const uint8_t* attr;  // AR00-AR14
    uint8_t attr_index;   // bit 5: the palette address source (the picture shows while set)
    const uint8_t* dac;   // 256 entries of three 6-bit components
    uint8_t dac_mask;
    const uint8_t* planes[4];
    uint32_t plane_bytes;
    const uint8_t* frame_buffer;  // the video board's, shown instead while `direct` is set
    bool direct;
    bool mono;  // a monochrome monitor shows the green channel as grey
};

struct IndexedFrame {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;       // colour numbers as the program drew them, row-major
    std::array<uint32_t, 256> colour;  // 0xRRGGBB shown for each colour number
    uint32_t shown(int x, int y) const { return colour[pixels[size_t(y) * size_t(width) + size_t(x)]]; }
    uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The frame of a graphics mode (GR6 bit 0 set) or of the direct display.
IndexedFrame scan_out(const VgaPicture& p);
// The picture at the frame's own size.
Image frame_image(const IndexedFrame& f);

}  // namespace pcsim::screen
