// COMMAND.COM: the command processor. COMMAND /C command runs one command and ends with its
// ERRORLEVEL; COMMAND /P is the permanent processor of a boot, which runs \AUTOEXEC.BAT first and
// ignores EXIT; without /C it prompts for commands. /E:n gives its environment n bytes. The switches
// are read from the command tail as DOS passed it, so the command after /C keeps its spacing.

#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/dos/mem_io.hpp"
#include "platform/dos/process.hpp"
#include "platform/dos/records.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/runtime/program.hpp"
#include "tools/command/machine_dos.hpp"
#include "tools/command/shell.hpp"

namespace pcsim::command {

namespace {

struct Switches {
    std::optional<std::string> command;  // /C
    size_t environment_size = 0;         // /E:n
    bool permanent = false;              // /P
};

Switches parse_switches(std::string_view tail) {
    Switches s;
    size_t i = 0;
    while (i < tail.size()) {
        while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t')) ++i;
        if (i >= tail.size()) break;
        size_t end = tail.find_first_of(" \t", i);
        if (end == std::string_view::npos) end = tail.size();
        std::string_view word = tail.substr(i, end - i);
        char sw =
            word.size() >= 2 && word[0] == '/' ? char(std::toupper(static_cast<unsigned char>(word[1]))) : 0;
        if (sw == 'C') {
            s.command = std::string(tail.substr(i + 2));
            break;
        }
        if (sw == 'E' && word.size() > 3 && word[2] == ':')
            s.environment_size = std::strtoul(word.data() + 3, nullptr, 10);
        if (sw == 'P') s.permanent = true;
        i = end;
    }
    return s;
}

}  // namespace

}  // namespace pcsim::command

int program_main(int, char**) {
    using namespace pcsim;
    Machine& m = machine();
    dos::Psp psp = dos::load<dos::Psp>(m, dos::seg_ptr(dos::current_psp(m)));
    command::Switches sw =
        command::parse_switches(std::string_view(psp.tail, std::min<size_t>(psp.tail_length, dos::kMaxTail)));

    command::MachineDos dos(m);
    if (sw.environment_size) dos.resize_environment(sw.environment_size);
    command::Shell shell(dos);
    dos.catch_ctrl_c([&] {
        if (shell.echo()) dos.write_out(shell.prompt());
    });
    if (sw.command) return shell.run_line(*sw.command);
    uint8_t a = 0;
    if (sw.permanent && dos.get_attributes("\\AUTOEXEC.BAT", a) == storage::DosError::none) {
        shell.run_line("\\AUTOEXEC.BAT");
    }
    shell.interactive(sw.permanent);
    return shell.errorlevel();
}
