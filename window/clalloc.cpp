/*
 * Wraps malloc so that callers need no null check.
 */
#include <cstdlib>

#include "window/clcons.hpp"
#include "window/policy.hpp"

void* cl_alloc(std::size_t size) {
    // malloc may return null for size 0, which would look like a failure, so one byte is asked
    // for.
    void* p = std::malloc(size ? size : 1);
    if (!p) window_fatal("Error:  can't allocate memory.");
    return p;
}
