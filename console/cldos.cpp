/*
 * Thin wrappers over the DOS call layer; the text and its line end go out as two separate writes.
 */
#include "console/cldos.hpp"

#include "platform/doscall/console.hpp"
#include "platform/doscall/process.hpp"

void cl_dos_print_line(const char* text) {
    pcsim::doscall::put_text(text);
    pcsim::doscall::put_text("\r\n");
}

void cl_dos_exit(uint8_t code) {
    pcsim::doscall::exit(code);
}
