/*
 * Holds the program's one state record, built on first use, and replaces it on request.
 */
#include "testfw/tmstate.hpp"

#include <cstdlib>

TestFrameworkState& testfw_state() {
    static TestFrameworkState state;
    return state;
}

void testfw_state_reset() {
    TestFrameworkState& s = testfw_state();
    // Must come before the assignment, which overwrites these pointers; freeing an empty slot does
    // nothing.
    for (char*& held : s.env_slots) std::free(held);
    s = TestFrameworkState{};
}
