#pragma once
// The internal commands: each takes the tail of its command line (redirection already applied).

#include <string_view>

namespace pcsim::command {

class Shell;

using InternalCommand = void (*)(Shell&, std::string_view tail);

// The command of that name (upper case; CHDIR, MKDIR, RMDIR, ERASE and RENAME too), or nullptr.
InternalCommand find_internal(std::string_view name);

void cmd_call(Shell&, std::string_view);
void cmd_cd(Shell&, std::string_view);
void cmd_cls(Shell&, std::string_view);
void cmd_copy(Shell&, std::string_view);
void cmd_del(Shell&, std::string_view);
void cmd_dir(Shell&, std::string_view);
void cmd_echo(Shell&, std::string_view);
void cmd_exit(Shell&, std::string_view);
void cmd_goto(Shell&, std::string_view);
void cmd_if(Shell&, std::string_view);
void cmd_md(Shell&, std::string_view);
void cmd_path(Shell&, std::string_view);
void cmd_pause(Shell&, std::string_view);
void cmd_rd(Shell&, std::string_view);
void cmd_rem(Shell&, std::string_view);
void cmd_ren(Shell&, std::string_view);
void cmd_set(Shell&, std::string_view);
void cmd_shift(Shell&, std::string_view);
void cmd_type(Shell&, std::string_view);
void cmd_ver(Shell&, std::string_view);
void cmd_vol(Shell&, std::string_view);

}  // namespace pcsim::command
