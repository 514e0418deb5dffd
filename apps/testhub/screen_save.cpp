/*
 * Copies text memory and the cursor out and back one word at a time, so that a child program can
 * use the screen in between.
 */
#include "apps/testhub/screen_save.hpp"

#include "console/clvideo.hpp"
#include "platform/machine/program_io.hpp"
#include "window/clcons.hpp"

namespace {

// Interrupt 10h function 0Fh returns the current video mode in AL; only mode 7 has its text at
// B000h.
uint16_t text_segment() {
    pcsim::Regs r;
    r.set_ah(0x0F);
    pcsim::intr(0x10, r);
    return r.al() == 7 ? 0xB000 : 0xB800;
}

}  // namespace

void screen_save(saved_screen* buffer) {
    uint16_t seg = text_segment();
    // Two bytes per cell: cell 81, row 1 column 1, is at offset 162.
    for (int i = 0; i < kSavedCells; ++i) buffer->cells[i] = pcsim::peekw({seg, uint16_t(i * 2)});
    uint8_t row = 0, col = 0, start = 0, end = 0;
    cl_cur_pos_get(&row, &col);
    cl_cur_shape_get(&start, &end);
    buffer->cursor_row = row;
    buffer->cursor_col = col;
    buffer->cursor_start = start;
    buffer->cursor_end = end;
}

void screen_restore(const saved_screen* buffer) {
    uint16_t seg = text_segment();
    for (int i = 0; i < kSavedCells; ++i) pcsim::pokew({seg, uint16_t(i * 2)}, buffer->cells[i]);
    cl_cur_pos_put(buffer->cursor_row, buffer->cursor_col);
    cl_cur_shape_put(buffer->cursor_start, buffer->cursor_end);
}
