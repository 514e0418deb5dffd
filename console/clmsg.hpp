#pragma once
// Messages by language: the language tables, their selection and the library's own texts.

#include <cstdint>

// Language numbers.
enum : int16_t { kLangEnglish = 0, kLangGerman = 1, kLangSpanish = 2, kLangFrench = 3, kLangItalian = 4 };
inline constexpr int kLanguages = 5;

// One entry of a program's language table; a table ends with an entry whose msg is null.
struct lng_msg {
    int16_t lng;
    const char* const* msg;
};

// The Enter-key glyph: a left-pointing triangle and a corner line.
#define CL_ENTER_GLYPH "\x11\xC4\xD9"

// Index into a five-language text table: numbers outside 0-4 count as English.
int cl_lang_index(int language);

// The array of the last entry with the wanted language, else of the last language-0 entry, else
// of the first entry; null for an empty table.
const char* const* cl_get_msg(int wanted, const lng_msg* table);
// cl_get_msg with the machine's language; ends the program when the table has no array.
const char* const* cl_msg_get(const lng_msg* table);

// The library's own texts.
enum : int {
    kClMsgEnterContinue = 0,
    kClMsgF2Continue = 1,
    kClMsgPassed = 2,
    kClMsgFailed = 3,
    kClMsgError = 4,
    kClMsgF2ContinueEscQuit = 5,
    kClMsgEscQuit = 6,
    kClMsgWarning = 7,
    kClMsgPressAnyKey = 8,
    kClMsgCount = 9,
};
extern const lng_msg cl_msg_lng_msg[];
// The library's nine texts in the machine's language.
const char* const* cl_msg_set();
