/*
 * Builds a fresh-key wait from two steps: drain the type-ahead, then one blocking read.
 */
#include "console/clkb.hpp"

#include "platform/doscall/console.hpp"

int cl_kb_read() {
    return pcsim::doscall::read_char_raw();
}

void cl_kb_flush() {
    while (pcsim::doscall::input_waiting()) cl_kb_read();
}

int cl_kb_wait() {
    cl_kb_flush();
    return cl_kb_read();
}
