/*
 * Supplies the five operations of a free-text parameter as one table of functions. Each finds its
 * tm_text_value through the parameter's value pointer and works on the caller's buffer, so
 * whatever is read or edited is what gets written, shown and printed.
 */
#include "apps/testhub/text_type.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "testfw/tmenv.hpp"
#include "testfw/tmout.hpp"
#include "testfw/tmparam.hpp"
#include "window/clinput.hpp"
#include "window/clmenu.hpp"

namespace {

tm_text_value& value(tm_param* p) {
    return *static_cast<tm_text_value*>(p->value);
}

void text_read(tm_param* p) {
    std::optional<std::string> v = tm_getenv(p->env);
    if (!v) return;
    tm_text_value& t = value(p);
    for (char c : *v) {
        // strchr also finds the terminating zero, so a zero byte is refused separately. One bad
        // character leaves the old value untouched.
        if (c == 0 || std::strchr(t.allowed, c) == nullptr) return;
    }
    size_t n = std::min(v->size(), size_t(t.max_length));
    std::memcpy(t.buffer, v->data(), n);
    t.buffer[n] = 0;
}

void text_write(tm_param* p) {
    tm_env_put(tm_format("%s=%s", p->env, value(p).buffer).c_str());
}

void text_edit(tm_param* p, cl_menu**) {
    tm_text_value& t = value(p);
    cl_input* input = cl_input_open(p->name, nullptr, t.allowed, t.max_length, t.buffer);
    // The field stays open and is edited again until the validator accepts the buffer.
    do {
        cl_input_edit(input);
    } while (t.validator != nullptr && t.validator(t.buffer) == 0);
    cl_input_close(input);
}

void text_show(tm_param* p, cl_menu* menu, int field) {
    cl_menu_text_put(menu, field, value(p).buffer);
}

void text_print(tm_param* p) {
    tm_stdout(tm_format("rem set %s=%s\n", tm_lower_env_name(p->env).c_str(), value(p).buffer));
}

}  // namespace

const tm_param_type tm_text_type = {text_read, text_write, text_edit, text_show, text_print};
