/*
 * Writes a text cell by cell; an empty one writes nothing.
 */
#include "console/clvideo.hpp"

void cl_str_attr_put(const char* text, uint8_t attribute, int row, int column) {
    for (const char* p = text; *p; ++p, ++column) cl_char_attr_put(uint8_t(*p), attribute, row, column);
}
