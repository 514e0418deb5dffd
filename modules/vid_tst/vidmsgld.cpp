/*
 * Chooses a message table through tm_msg_get; msgs may be null.
 */
#include "modules/vid_tst/vid_shared.hpp"
#include "window/tmlang.hpp"

const char* const* module_msgs_load(const lng_msg* table, const char* const** msgs) {
    const char* const* chosen = tm_msg_get(table);
    if (msgs) *msgs = chosen;
    return chosen;
}
