/*
 * Brackets a text screen; setting the mode restores the cursor, so hiding follows.
 */
#include "console/clvideo.hpp"

void cl_vid_begin() {
    cl_vmode_put(3);
    cl_curs_off();
}

void cl_vid_end() {
    cl_vmode_put(3);
}
