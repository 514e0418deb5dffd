/*
 * Centres texts by working out the start column for cl_str_attr_put.
 */
#include <cstring>

#include "console/clvideo.hpp"

void cl_str_ctr_col(const char* text, uint8_t attribute, int row, int centre) {
    int length = int(std::strlen(text));
    // Ten characters on centre 40 start at 40 - 9 / 2 = 36.
    cl_str_attr_put(text, attribute, row, centre - (length - 1) / 2);
}

void cl_str_ctr(const char* text, uint8_t attribute, int row) {
    cl_str_ctr_col(text, attribute, row, cl_vcolumns_get() / 2);
}
