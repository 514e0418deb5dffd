/*
 * Sends fatal errors to the build's window policy; formatted texts are cut to 95 characters first.
 */
#include <cstdio>
#include <cstdlib>

#include "window/policy.hpp"

void window_fatal(const char* text) {
    window_policy().fatal(text);
    std::abort();  // a policy's fatal routine never returns
}

void window_fatal(const char* format, int value) {
    char text[96];
    std::snprintf(text, sizeof text, format, value);
    window_fatal(text);
}
