/*
 * Implements the parameter type for a whole number between a minimum and a maximum. number_read
 * pulls a value from the environment into the range, while number_edit refuses one outside it and
 * lets the operator try again. Both cap the number while adding digits, so a long string cannot
 * overflow. The other operations turn the value back into text for the environment, the menu and
 * the listing.
 */
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "testfw/tmenv.hpp"
#include "testfw/tmout.hpp"
#include "testfw/tmparam.hpp"
#include "testfw/tmtext.hpp"
#include "window/clinput.hpp"
#include "window/clmenu.hpp"

namespace {

tm_number_value& num(tm_param* p) {
    return *static_cast<tm_number_value*>(p->value);
}

// "%ld": blanks, a sign and digits; false when no digit follows. A number beyond 32 bits saturates.
bool scan_signed(const std::string& s, int64_t& out) {
    size_t i = 0;
    while (i < s.size() && std::isspace(uint8_t(s[i]))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // A sign must stand directly before the digits: "-5x" gives -5, while "- 5" fails and leaves
    // out untouched.
    if (i >= s.size() || !std::isdigit(uint8_t(s[i]))) return false;
    int64_t v = 0;
    // The cap is 2147483648, one above INT32_MAX, so that the lowest negative number can still be
    // formed; a positive one is cut to INT32_MAX below.
    for (; i < s.size() && std::isdigit(uint8_t(s[i])); ++i)
        v = std::min<int64_t>(v * 10 + (s[i] - '0'), INT32_MAX + 1ll);
    out = negative ? -v : std::min<int64_t>(v, INT32_MAX);
    return true;
}

void number_read(tm_param* p) {
    std::optional<std::string> v = tm_getenv(p->env);
    int64_t n = 0;
    // Unset, unreadable and negative values keep the present number. Others are clamped: in the
    // range 1 to 10, 0 becomes 1 and 99 becomes 10.
    if (!v || !scan_signed(*v, n) || n < 0) return;
    tm_number_value& nv = num(p);
    nv.value = uint32_t(std::clamp<int64_t>(n, nv.minimum, nv.maximum));
}

void number_write(tm_param* p) {
    tm_env_put(tm_format("%s=%ld", p->env, long(int32_t(num(p).value))).c_str());
}

// A value of 5 in the range 1 to 99 prints as 5(1..99).
void number_print(tm_param* p) {
    const tm_number_value& nv = num(p);
    tm_stdout(tm_format("rem set %s=%lu(%lu..%lu)\n", tm_lower_env_name(p->env).c_str(),
                        (unsigned long)nv.value, (unsigned long)nv.minimum, (unsigned long)nv.maximum));
}

void number_show(tm_param* p, cl_menu* menu, int field) {
    cl_menu_text_put(menu, field, tm_format("%lu", (unsigned long)num(p).value).c_str());
}

// Zero counts as one digit, and 999 gives 3.
int digits(uint32_t v) {
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

// The field takes digits only; a number too large for 32 bits is above every maximum.
void number_edit(tm_param* p, cl_menu**) {
    tm_number_value& nv = num(p);
    int width = digits(nv.maximum);
    std::string shown = tm_format("%lu", (unsigned long)nv.value);
    // Sized for the longer of the present value and the maximum, plus a zero byte: 1000 with a
    // maximum of 99 needs five. The copy below adds no terminator and relies on the zero fill.
    std::string buffer(std::max(shown.size(), size_t(width)) + 1, '\0');
    shown.copy(buffer.data(), shown.size());
    std::string prompt = tm_format("(%lu - %lu)", (unsigned long)nv.minimum, (unsigned long)nv.maximum);
    cl_input* in = cl_input_open(p->name, prompt.c_str(), "0123456789", width, buffer.data());
    for (;;) {
        cl_input_edit(in);
        // An empty entry reads as 0, so it is accepted only when the minimum is 0.
        uint64_t v = 0;
        for (const char* c = buffer.c_str(); std::isdigit(uint8_t(*c)); ++c)
            v = std::min<uint64_t>(v * 10 + uint64_t(*c - '0'), uint64_t(UINT32_MAX) + 1);
        if (v < nv.minimum) {
            cl_error_popup(tm_text(kTmBelowMinimum));
        } else if (v > nv.maximum) {
            cl_error_popup(tm_text(kTmAboveMaximum));
        } else {
            nv.value = uint32_t(v);
            break;
        }
    }
    cl_input_close(in);
}

}  // namespace

const tm_param_type tm_number_type = {number_read, number_write, number_edit, number_show, number_print};
