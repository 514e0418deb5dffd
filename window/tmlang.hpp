#pragma once
// The test family's language: OPT_LANG, read afresh at every call.

#include "console/clmsg.hpp"

// ENG, DEU, ESP, FRA, ITA (any case) give 0 to 4; unset or anything else 0.
int tm_opt_lang();
// cl_get_msg with the language of OPT_LANG; ends the program when the table has no array.
const char* const* tm_msg_get(const lng_msg* table);
