/*
 * Turns a test module's arguments into an action, a mode and a unit. A single pass stops at the
 * first argument that is refused or asks for help, version or environment, so later ones go
 * unread. Two flags keep a second mode or unit switch from replacing the first.
 */
#include "testfw/tmcmdln.hpp"

#include <strings.h>

#include <cctype>

namespace {

// "/" and at least one digit; the number as far as the digits go, false above 65535.
bool unit_switch(const char* arg, bool& is_unit, uint16_t& unit) {
    // Two outcomes are kept apart: "/n" is no unit switch and may still be a mode, while "/70000"
    // is one whose number is refused.
    is_unit = arg[0] == '/' && std::isdigit(uint8_t(arg[1]));
    if (!is_unit) return false;
    uint32_t v = 0;
    for (const char* p = arg + 1; std::isdigit(uint8_t(*p)); ++p) {
        v = v * 10 + uint32_t(*p - '0');
        // Tested after each digit, so v never passes 655359 and a digit string of any length
        // cannot overflow 32 bits.
        if (v > 0xFFFF) return false;
    }
    unit = uint16_t(v);
    return true;
}

}  // namespace

tm_cmdline tm_parse_command_line(int argc, char** argv, uint16_t max_unit) {
    tm_cmdline c;
    bool mode_seen = false, unit_seen = false;
    auto error = [&c] {
        // The copy returned keeps what was read so far: "/c /c" gives an error with mode 2.
        c.action = tm_cmd_action::error;
        return c;
    };
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        auto is = [a](const char* s) { return strcasecmp(a, s) == 0; };
        auto set_mode = [&](int16_t mode) {
            if (mode_seen) return false;
            mode_seen = true;
            c.mode = mode;
            return true;
        };
        if (is("/h") || is("/v") || is("/e")) {
            if (mode_seen) return error();
            c.action = is("/h")   ? tm_cmd_action::help
                       : is("/v") ? tm_cmd_action::version
                                  : tm_cmd_action::env;
            return c;
        }
        if (is("/m") || is("/i")) {
            if (!set_mode(is("/m") ? 3 : 1)) return error();
            continue;
        }
        bool is_unit = false;
        uint16_t unit = 0;
        bool unit_ok = unit_switch(a, is_unit, unit);
        if (is_unit) {
            if (unit_seen || !unit_ok || unit == 0 || (max_unit != 0 && unit > max_unit)) return error();
            unit_seen = true;
            c.unit = unit;
            continue;
        }
        if (is("/n") || is("/c")) {
            if (!set_mode(is("/n") ? 0 : 2)) return error();
            continue;
        }
        return error();
    }
    return c;
}
