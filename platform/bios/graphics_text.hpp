#pragma once
// The characters INT 10h wrote in a graphics mode, cell by cell and page by page (character, then
// attribute), so that the screen reads back as text there too. In the BIOS area behind the status
// display's state.

#include <cstddef>
#include <cstdint>

#include "platform/bios/status_display.hpp"
#include "platform/machine/shared_state.hpp"

namespace pcsim {

class Machine;

inline constexpr int kGraphicsTextCells = 8192;
struct [[gnu::packed]] GraphicsText {
    uint16_t cols, rows;
    uint8_t pages;
    uint8_t reserved[3];
    uint8_t cells[kGraphicsTextCells * 2];
};
inline constexpr size_t kGraphicsTextOffset = 512;
static_assert(kStatusDisplayOffset + sizeof(StatusDisplayState) <= kGraphicsTextOffset);
static_assert(kGraphicsTextOffset + sizeof(GraphicsText) <= kBiosAreaSize);

GraphicsText& graphics_text(Machine& m);

}  // namespace pcsim
