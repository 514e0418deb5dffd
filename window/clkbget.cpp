/*
 * Reads one fresh key, folding an extended key's two reads into one int.
 */
#include "console/clkb.hpp"
#include "window/clfatal.hpp"

int cl_kb_get() {
    cl_kb_flush();
    int key = cl_kb_read();
    if (key == 0) return cl_kb_read() << 8;
    return key;
}
