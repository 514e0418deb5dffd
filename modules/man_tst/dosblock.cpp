/*
 * Returns the segment of a new DOS block; a failed allocation goes to cl_fatal instead.
 */
#include "modules/man_tst/dosblock.hpp"

#include "platform/doscall/memory.hpp"
#include "window/clfatal.hpp"

uint16_t dos_block_or_die(uint16_t paragraphs) {
    pcsim::doscall::Allocation a = pcsim::doscall::allocate(paragraphs);
    if (!a.ok()) cl_fatal("Error:  can't allocate memory.");
    return a.segment;
}
