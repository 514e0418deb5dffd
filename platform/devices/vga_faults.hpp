#pragma once
// The display adapter's planted faults, from the profile's [faults]:
//
//   vga_stuck = { group = "crtc", index = 0x0C, bit = 2, value = 0 }   a register bit that reads
//               stuck (groups seq, gc, attr, misc, feature, crtc, ext; misc and feature take no index)
//   vga_dac = "index_readback"    3C8h reads the write index with bit 0 inverted
//           | "no_read_plus1"     after a write to 3C7h, 3C8h reads the read index itself
//           | "state"             3C7h reads 00b always
//   vga_dac_stuck = { entry = 17, component = 2, bit = 5, value = 0 }  a DAC bit stuck
//   vga_mask_stuck = { bit = 3, value = 1 }                            a pixel-mask bit stuck
//   vga_plane_stuck = { plane = 2, bit = 0, value = 1, bytes = "all" } a plane bit stuck in the bytes
//               ("all", "odd", "even") of offsets from..to (optional, the whole plane by default)
//   vga_retrace = "none"            input status 1 bit 3 never sets
//   vga_vertical_interrupt = "none" the vertical interrupt's flip-flop never sets
//   vga_frame_counts = 41000        a frame lasts that many timer counts (two a timer clock)

#include <cstdint>
#include <optional>

namespace pcsim {

class Profile;

enum class VgaGroup : uint8_t { seq, gc, attr, misc, feature, crtc, ext };
enum class VgaDacFault : uint8_t { none, index_readback, no_read_plus1, state };

struct VgaStuckBit {
    uint8_t mask = 0, value = 0;
    // The value read with the stuck bit forced.
    uint8_t apply(uint8_t v) const { return uint8_t((v & ~mask) | (value ? mask : 0)); }
};

struct VgaFaults {
    std::optional<VgaGroup> stuck_group;
    uint8_t stuck_index = 0;
    VgaStuckBit stuck;
    VgaDacFault dac = VgaDacFault::none;
    std::optional<int> dac_stuck_entry;
    int dac_stuck_component = 0;
    VgaStuckBit dac_stuck;
    std::optional<VgaStuckBit> mask_stuck;
    std::optional<int> plane_stuck;
    VgaStuckBit plane_bit;
    uint8_t plane_bytes = 0;  // 0 all, 1 odd, 2 even
    uint32_t plane_from = 0, plane_to = 0xFFFFFFFF;
    bool no_retrace = false;
    bool no_vertical_interrupt = false;
    uint32_t frame_counts = 0;  // 0: the mode's own timing

    bool plane_hit(int plane, uint32_t offset) const {
        if (plane_stuck != plane || offset < plane_from || offset > plane_to) return false;
        return plane_bytes == 0 || (plane_bytes == 1) == ((offset & 1) != 0);
    }
};

// Reads and checks the keys; a bad entry is a profile error naming its key.
VgaFaults vga_faults_of(const Profile& p);

}  // namespace pcsim
