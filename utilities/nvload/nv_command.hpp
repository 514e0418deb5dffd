#pragma once
// What nvsave and nvload share: their command line, their output, their window and their boxes.

#include <cstdint>
#include <string>

struct cl_win;

namespace nv {

enum class Mode : uint8_t { interactive, automatic, version, usage };

struct Command {
    Mode mode = Mode::interactive;
    std::string file = "SYSCONF";
};

// A first argument beginning with '/' selects by its second character: I interactive, N automatic,
// V the banner, anything else the usage lines; the file name is the argument after a switch, else
// the first one.
Command parse_command(int argc, char** argv);

// A line on standard output, ended by CR LF.
void print_line(const char* text);

// The progress window (rows 12-15, columns 10-70) with a text centred on its row 1; replace_text
// blanks that row and centres another.
cl_win* open_progress(const char* text);
void replace_text(cl_win* w, const char* text);

// The error box ("ERROR", "ESC = Quit") after the window closes; the program's exit code 1.
int fail_with(cl_win* w, const char* text);

}  // namespace nv
