/*
 * Detects an EISA machine by comparing four bytes at F000:FFD9 with "EISA".
 */
#include "console/clmachid.hpp"

int eisa_chk() {
    return cl_near_far_equal("EISA", {0xF000, 0xFFD9}, 4);
}
