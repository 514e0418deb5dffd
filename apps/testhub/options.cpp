/*
 * Fills the option table from the environment, lets the user edit it and writes the result back,
 * where modules started later can read it.
 */
#include "apps/testhub/options.hpp"

#include "apps/testhub/options_table.hpp"
#include "apps/testhub/state.hpp"

// Subscripts follow the item order in testhub_option_table, so reordering the items there means
// changing them here.
void testhub_option_table::texts_from_messages() {
    for (tm_param& p : params) p.name = hub_msg(p.msg);
    on_error_items[0].text = hub_msg(kMsgWait);
    on_error_items[1].text = hub_msg(kMsgContinue);
    on_error_items[2].text = hub_msg(kMsgAbort);
    format_items[0].text = hub_msg(kMsgFieldService);
    format_items[1].text = hub_msg(kMsgManufacturing);
}

void testhub_options() {
    testhub_option_table& t = hub().options;
    t.texts_from_messages();
    tm_param_read_all(t.params, kOptionCount);
    tm_param_editor(hub_msg(kMsgSetTestOptions), t.params, kOptionCount, &hub().options_cache);
    for (tm_param& p : t.params) {
        if (p.active) p.type->write(&p);
    }
}

void testhub_print_env() {
    // A new table rather than the one in hub(), so values edited there do not appear.
    testhub_option_table defaults;
    tm_param_print_all(defaults.params, kOptionCount);
}
