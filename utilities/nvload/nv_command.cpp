/*
 * Turns the command line into a mode and an optional file name, and shows the utilities' messages
 * on standard output, in a progress window or in an error box. The window from open_progress can
 * take new text until fail_with closes it, and the pointer must not be used after that.
 */
#include "utilities/nvload/nv_command.hpp"

#include <cctype>

#include "platform/doscall/files.hpp"
#include "testfw/tmbox.hpp"
#include "window/clcons.hpp"
#include "window/clwin.hpp"

namespace nv {

Command parse_command(int argc, char** argv) {
    Command c;
    int name_at = 1;
    if (argc > 1 && argv[1][0] == '/') {
        // Just the first letter after the slash counts, in either case, so "/install" works as /I;
        // a lone "/" gives usage.
        switch (std::toupper(static_cast<unsigned char>(argv[1][1]))) {
            case 'I':
                c.mode = Mode::interactive;
                break;
            case 'N':
                c.mode = Mode::automatic;
                break;
            case 'V':
                c.mode = Mode::version;
                return c;
            default:
                c.mode = Mode::usage;
                return c;
        }
        name_at = 2;
    }
    if (argc > name_at) c.file = argv[name_at];
    return c;
}

void print_line(const char* text) {
    std::string line = std::string(text) + "\r\n";
    (void)pcsim::doscall::write(pcsim::doscall::handle::standard_output, line);
}

cl_win* open_progress(const char* text) {
    cl_win* w = cl_win_open(12, 15, 10, 70, cl_norm_color_get());
    cl_win_str_ctr(w, text, cl_norm_color_get(), 1);
    return w;
}

void replace_text(cl_win* w, const char* text) {
    // Blanks the row first, or a shorter text would leave the ends of a longer one standing.
    cl_win_str_put(w, std::string(58, ' ').c_str(), cl_norm_color_get(), 1, 1);
    cl_win_str_ctr(w, text, cl_norm_color_get(), 1);
}

int fail_with(cl_win* w, const char* text) {
    if (w) cl_win_close(w);
    tm_error_box(text);
    return 1;
}

}  // namespace nv
