/*
 * Turns the video adapter's present state into what the monitor shows, as a pixel frame or as text
 * cells. The picture is made from the graphics frame if there is one, and otherwise from the text
 * screen drawn with a cell font. The text view of a graphics mode is a separate path, which reads
 * characters recorded in the BIOS area and no pixels.
 */
#include "platform/bios/graphics_screen.hpp"

#include <algorithm>
#include <stdexcept>

#include "platform/bios/bios_data_area.hpp"
#include "platform/bios/graphics_text.hpp"
#include "platform/bios/text_screen.hpp"
#include "platform/bios/video_bios.hpp"
#include "platform/devices/vga.hpp"
#include "platform/devices/video_board.hpp"
#include "platform/machine/machine.hpp"
#include "platform/screen/cell_font.hpp"
#include "platform/screen/text_render.hpp"

namespace pcsim {

std::optional<screen::IndexedFrame> current_graphics_frame(Machine& m) {
    Vga& vga = video_adapter(m);
    if (vga.kind() != VideoAdapter::vga) return std::nullopt;
    const VgaState& s = vga.state();
    const VideoBoard* board = m.find_device<VideoBoard>();
    const bool direct = board && board->direct_display();
    // Bit 0 of graphics register 6 selects graphics over text. The direct display gives a frame
    // even while that bit is clear.
    if (!(s.gc[6] & 0x01) && !direct) return std::nullopt;
    screen::VgaPicture p{};
    p.seq = s.seq;
    p.crtc = s.crtc;
    p.gc = s.gc;
    p.attr = s.attr;
    p.attr_index = s.attr_index;
    p.dac = s.dac;
    p.dac_mask = s.dac_mask;
    for (int i = 0; i < 4; ++i) p.planes[i] = vga.plane(i);
    p.plane_bytes = vga.plane_bytes();
    p.frame_buffer = board ? board->frame_buffer() : nullptr;
    p.direct = direct;
    p.mono = vga.mono_monitor();
    return screen::scan_out(p);
}

screen::TextScreenView graphics_text_screen(Machine& m) {
    screen::TextScreenView v{};
    BiosDataArea& b = bda(m);
    if (is_text_mode(b.video_mode) || !is_graphics_mode(m, b.video_mode)) return v;
    GraphicsText& t = graphics_text(m);
    if (t.cols == 0 || t.rows == 0) return v;
    // A page number beyond those recorded falls back to page 0, which keeps the index below inside
    // the recorded pages.
    int page = b.active_page < t.pages ? b.active_page : 0;
    // The view points into the live cells and copies nothing. With 40 x 25 cells, page 1 starts at
    // byte 1 * 25 * 40 * 2 = 2000.
    v.cells = &t.cells[size_t(page * t.rows * t.cols) * 2];
    v.cols = t.cols;
    v.rows = t.rows;
    // A position of -1 lies outside the cells, so the view has no cursor.
    v.cursor_row = v.cursor_col = -1;
    v.char_height = b.char_height ? b.char_height : 16;
    return v;
}

bool screen_blanked(Machine& m) {
    Vga& vga = video_adapter(m);
    if (vga.kind() != VideoAdapter::vga) return false;
    return (vga.state().seq[1] & 0x20) || !(vga.state().attr_index & 0x20);
}

screen::Image monitor_picture(Machine& m) {
    if (std::optional<screen::IndexedFrame> frame = current_graphics_frame(m))
        return screen::frame_image(*frame);
    screen::TextScreenView v = current_text_screen(m);
    if (v.rows == 0) throw std::runtime_error("the screen shows a mode the picture cannot be drawn of");
    screen::Image image = screen::render_text_screen(v, screen::load_cell_font(v.char_height));
    // Blackens the text picture only, as a graphics frame has already returned above. The image
    // keeps its size while blanked.
    if (screen_blanked(m)) std::fill(image.rgb.begin(), image.rgb.end(), uint8_t(0));
    return image;
}

}  // namespace pcsim
