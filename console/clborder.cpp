/*
 * Draws a double-line frame on the outermost cells of the text screen, sized from the current row
 * and column counts.
 */
#include "console/clvideo.hpp"

void cl_border(uint8_t attribute) {
    int last_row = cl_vrows_get() - 1;
    int last_col = cl_vcolumns_get() - 1;
    cl_char_attr_put(0xC9, attribute, 0, 0);
    cl_char_attr_put(0xBB, attribute, 0, last_col);
    cl_char_attr_put(0xC8, attribute, last_row, 0);
    // Function 09h leaves the cursor where it is, so writing the last cell of the screen does not
    // scroll it.
    cl_char_attr_put(0xBC, attribute, last_row, last_col);
    // The corners stand already, so on 80 columns the horizontal runs cover columns 1 to 78.
    for (int c = 1; c < last_col; ++c) {
        cl_char_attr_put(0xCD, attribute, 0, c);
        cl_char_attr_put(0xCD, attribute, last_row, c);
    }
    for (int r = 1; r < last_row; ++r) {
        cl_char_attr_put(0xBA, attribute, r, 0);
        cl_char_attr_put(0xBA, attribute, r, last_col);
    }
}
