/*
 * Picks the message set for the OPT_LANG language; a null result is fatal.
 */
#include "window/clfatal.hpp"
#include "window/tmlang.hpp"

const char* const* tm_msg_get(const lng_msg* table) {
    const char* const* msg = cl_get_msg(tm_opt_lang(), table);
    if (!msg) cl_fatal("Error:  ci_get_msg");
    return msg;
}
