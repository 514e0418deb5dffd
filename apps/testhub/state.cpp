/*
 * Keeps the single state record, created on the first call of hub(), and loads the texts when
 * hub_msg first needs them.
 */
#include "apps/testhub/state.hpp"

#include "apps/testhub/messages.hpp"
#include "window/tmlang.hpp"

testhub_state& hub() {
    static testhub_state s;
    return s;
}

void testhub_messages_load() {
    hub().msg = tm_msg_get(testhub_lng_msg);
}

const char* hub_msg(int number) {
    if (hub().msg == nullptr) testhub_messages_load();
    return hub().msg[number];
}
