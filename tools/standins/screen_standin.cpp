/*
 * Clears the screen, shows the name and arguments on one line and waits for a key. The start is
 * logged first, so a record remains even when the run ends at the key wait.
 */
#include "tools/standins/screen_standin.hpp"

#include <string>
#include <vector>

#include "platform/doscall/console.hpp"
#include "platform/machine/program_io.hpp"
#include "tools/standins/standin_log.hpp"

namespace pcsim::standins {

int run_screen_standin(const char* name, int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    log_start(name, args);
    pcsim::Regs r;
    r.set_ax(0x0003);  // the mode set clears the screen
    pcsim::intr(0x10, r);
    std::string line = name;
    for (const std::string& a : args) line += " " + a;
    pcsim::doscall::put_text(line + "\r\n");
    pcsim::doscall::read_char_raw();
    return 0;
}

}  // namespace pcsim::standins
