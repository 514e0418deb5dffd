#pragma once
// The register values that the video BIOS programs for each VGA mode, and the default DAC.

#include <array>
#include <cstdint>

namespace pcsim {

enum class PixelKind : uint8_t { cga4, planar, packed256 };

struct VgaModeRegs {
    uint8_t mode;
    uint16_t width, height;  // pixels
    uint16_t colours;
    uint8_t cols, rows, char_height;
    uint8_t pages;
    uint16_t page_size;  // bytes of the BDA's 004Ch
    PixelKind kind;
    uint32_t memory;  // window start
    uint8_t misc;
    uint8_t seq[5];
    uint8_t crtc[25];
    uint8_t gc[9];
    uint8_t attr[21];
};

// A graphics mode's registers, or null for a mode the BIOS does not have (text modes included).
// Modes 72h and 79h need the 82C452.
const VgaModeRegs* graphics_mode_regs(uint8_t mode);
// The 256 entries the mode set loads, 6 bits a component.
const std::array<uint8_t, 768>& default_dac();

}  // namespace pcsim
