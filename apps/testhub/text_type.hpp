#pragma once
// Free-text parameters: a value of at most a maximum length drawn from a set of characters.

#include <cstdint>

#include "testfw/tmtypes.hpp"

struct tm_text_value {
    char* buffer;  // room for max_length + 1
    int16_t max_length;
    const char* allowed;                      // the only characters a value may hold
    int16_t (*validator)(const char* value);  // 0 reopens the field; may be null
};

extern const tm_param_type tm_text_type;
