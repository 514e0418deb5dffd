/*
 * Saves, restores, clears and frames rectangles of the text screen, with all four edges inclusive.
 * Saving and restoring copy video memory byte by byte in the same row order, so a buffer filled by
 * one fits the other for the same rectangle. Clearing goes through the video BIOS, and framing
 * through single character writes.
 */
#include "console/clvideo.hpp"
#include "platform/machine/program_io.hpp"
#include "window/clcons.hpp"

namespace {
constexpr uint16_t kTextSegment = 0xB800;
constexpr int kRowBytes = 160;

pcsim::FarPtr cell(int row, int column) {
    // Two bytes per cell: row 5, column 70 lies at 5 * 160 + 140 = 940.
    return {kTextSegment, uint16_t(row * kRowBytes + column * 2)};
}
}  // namespace

// The buffer must hold rows * columns * 2 bytes; nothing here checks its size.
void cl_rect_save(int top, int bottom, int left, int right, uint8_t* buffer) {
    int bytes = (right - left + 1) * 2;
    for (int row = top; row <= bottom; ++row) {
        pcsim::FarPtr from = cell(row, left);
        for (int i = 0; i < bytes; ++i) *buffer++ = pcsim::peekb(from + uint16_t(i));
    }
}

void cl_rect_restore(int top, int bottom, int left, int right, const uint8_t* buffer) {
    int bytes = (right - left + 1) * 2;
    for (int row = top; row <= bottom; ++row) {
        pcsim::FarPtr to = cell(row, left);
        for (int i = 0; i < bytes; ++i) pcsim::pokeb(to + uint16_t(i), *buffer++);
    }
}

void cl_rect_clear(int top, int bottom, int left, int right, uint8_t attribute) {
    pcsim::Regs r;
    // Function 06h with a line count of 0 blanks the whole rectangle instead of scrolling it; BH
    // colours the blanks.
    r.set_ax(0x0600);
    r.set_bh(attribute);
    r.set_ch(uint8_t(top));
    r.set_cl(uint8_t(left));
    r.set_dh(uint8_t(bottom));
    r.set_dl(uint8_t(right));
    pcsim::intr(0x10, r);
}

void cl_rect_frame(int top, int bottom, int left, int right, uint8_t attribute) {
    cl_char_attr_put(0xC9, attribute, top, left);
    cl_char_attr_put(0xBB, attribute, top, right);
    cl_char_attr_put(0xC8, attribute, bottom, left);
    cl_char_attr_put(0xBC, attribute, bottom, right);
    // The edges run strictly between the corners, so they leave the corner characters alone.
    for (int c = left + 1; c < right; ++c) {
        cl_char_attr_put(0xCD, attribute, top, c);
        cl_char_attr_put(0xCD, attribute, bottom, c);
    }
    for (int r = top + 1; r < bottom; ++r) {
        cl_char_attr_put(0xBA, attribute, r, left);
        cl_char_attr_put(0xBA, attribute, r, right);
    }
}
