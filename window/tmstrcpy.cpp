/*
 * Bounded copy that ends in NUL: with n = 4, "Hello" becomes "Hel".
 */
#include <cstring>

#include "window/clfatal.hpp"

char* tm_strncpy(char* destination, const char* source, std::size_t n) {
    if (n == 0) return destination;
    std::strncpy(destination, source, n - 1);
    destination[n - 1] = '\0';
    return destination;
}
