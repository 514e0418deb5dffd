/*
 * Builds a view of the visible text screen from three sources that must agree: the BIOS data area
 * for the layout, the adapter's registers for start address and cursor, and video memory for the
 * cells. The registers are read on each call, so a view must be taken anew to see the cursor move.
 */
#include "platform/bios/text_screen.hpp"

#include <algorithm>

#include "platform/bios/bios_data_area.hpp"
#include "platform/bios/video_bios.hpp"
#include "platform/devices/vga.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

screen::TextScreenView current_text_screen(Machine& m) {
    screen::TextScreenView v{};
    BiosDataArea& b = bda(m);
    if (!is_text_mode(b.video_mode)) return v;
    Vga& vga = video_adapter(m);
    const int cols = text_cols(m), rows = text_rows(m);
    const uint32_t base = text_memory(b.video_mode);
    const uint32_t size = 0x8000;
    const uint32_t bytes = uint32_t(cols * rows * 2);
    // The start is held back so that the whole screen fits the 32 KB window: 80 by 25 cells take
    // 4000 bytes, so the highest start is cell 14384.
    uint32_t start = std::min<uint32_t>(vga.start_address(), (size - std::min(size, bytes)) / 2);
    v.cells = m.mem().raw(base + start * 2, bytes).data();
    v.cols = cols;
    v.rows = rows;
    const int offset = int(vga.cursor_address()) - int(start);
    // A cursor in front of the visible part gets -1 for row and column.
    v.cursor_row = offset >= 0 ? offset / cols : -1;
    v.cursor_col = offset >= 0 ? offset % cols : -1;
    v.cursor_start = vga.crtc(0x0A);
    v.cursor_end = vga.crtc(0x0B);
    v.cursor_visible = !(v.cursor_start & vga::kCursorOff) && offset >= 0 && v.cursor_row < rows;
    switch (vga.kind()) {
        case VideoAdapter::vga:
        case VideoAdapter::ega:
            v.char_height = b.char_height ? b.char_height : 16;
            break;
        case VideoAdapter::cga:
            v.char_height = 8;
            break;
        case VideoAdapter::mda:
            v.char_height = 14;
            break;
    }
    v.blink_enabled = vga.blink_enabled();
    v.mono = b.video_mode == 7;
    return v;
}

}  // namespace pcsim
