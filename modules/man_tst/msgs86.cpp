/*
 * Keeps the table last returned by tm_msg_get in a function-local static; module_msgs gives null
 * before the first load.
 */
#include "modules/man_tst/manlib.hpp"
#include "window/tmlang.hpp"

namespace {
const char* const*& current() {
    static const char* const* msgs = nullptr;
    return msgs;
}
}  // namespace

const char* const* module_msgs_load_86(const lng_msg* table) {
    current() = tm_msg_get(table);
    return current();
}

const char* const* module_msgs() {
    return current();
}
