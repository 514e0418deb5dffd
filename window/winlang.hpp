#pragma once
// The window library's own five-language texts (English, German, Spanish, French, Italian).

#include "console/clmsg.hpp"

extern const char* const kWinTextError[kLanguages];
extern const char* const kWinTextBackspace[kLanguages];
extern const char* const kWinTextEsc[kLanguages];
