/*
 * Bounds a language number for table lookups: 4 stays 4, 5 becomes 0.
 */
#include "console/clmsg.hpp"

int cl_lang_index(int language) {
    return language >= 0 && language < kLanguages ? language : kLangEnglish;
}
