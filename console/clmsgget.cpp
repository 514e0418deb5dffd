/*
 * Chooses the message array for a language in one pass over a table, and ends the program through
 * cl_abort if there is none.
 */
#include "console/clerrscr.hpp"
#include "console/clgetlng.hpp"
#include "console/clmsg.hpp"

const char* const* cl_get_msg(int wanted, const lng_msg* table) {
    const char* const* first = table->msg;
    const char* const* match = nullptr;
    const char* const* fallback = nullptr;
    // Later entries overwrite earlier ones, so the last match wins. When English is wanted, its
    // entries count as matches and fallback stays null.
    for (const lng_msg* e = table; e->msg; ++e) {
        if (e->lng == wanted)
            match = e->msg;
        else if (e->lng == kLangEnglish)
            fallback = e->msg;
    }
    if (match) return match;
    if (fallback) return fallback;
    return first;
}

const char* const* cl_msg_get(const lng_msg* table) {
    const char* const* msg = cl_get_msg(cl_get_lng(), table);
    if (!msg) cl_abort("Error:  cl_get_msg");
    return msg;
}
