// The test diskette's command: starts the test manager from its own directory and ends with its
// exit code.

#include <string>
#include <vector>

#include "platform/doscall/exec.hpp"
#include "platform/doscall/files.hpp"
#include "platform/runtime/program.hpp"
#include "tools/standins/standin_log.hpp"

int program_main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    pcsim::standins::log_start("EXAM", args);
    const std::string self = argv[0];
    const std::string dir = self.substr(0, self.find_last_of("\\:") + 1);
    const pcsim::doscall::ExecResult r = pcsim::doscall::exec(dir + "TESTHUB.EXE", {});
    if (!r.started()) {
        (void)pcsim::doscall::write(1, "EXAM: cannot start " + dir + "TESTHUB.EXE\r\n");
        return 1;
    }
    return r.exit_code;
}
