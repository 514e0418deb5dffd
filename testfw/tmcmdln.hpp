#pragma once
// The standard command line of a test module, as tm_init reads it.

#include <cstdint>

enum class tm_cmd_action { run, help, version, env, error };

struct tm_cmdline {
    tm_cmd_action action = tm_cmd_action::run;
    int16_t mode = 1;
    uint16_t unit = 1;
};

// Arguments 1 to argc - 1, left to right, case ignored: /h /v /e act when no mode switch came
// before; one of /i /n /c /m; one unit switch: a slash and digits (read as far as they go), 1 to the
// highest unit (any from 1 when it is 0) and at most 65535.
tm_cmdline tm_parse_command_line(int argc, char** argv, uint16_t max_unit);
