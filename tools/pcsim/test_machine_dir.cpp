#include "tools/pcsim/test_machine_dir.hpp"

#include <filesystem>
#include <stdexcept>

#include "platform/machine/profile.hpp"

namespace pcsim::tool::testing {

ScratchMachine::ScratchMachine() : dir_(scratch_ / "machine") {
    std::string profile(Profile::default_text());
    profile.replace(profile.find("mode = \"real\""), 13, "mode = \"virtual\"");
    write_host_file(scratch_ / "virtual.toml", profile);
    SpawnResult r = spawn_and_wait({PCSIM_BINARY, "new", "--profile", scratch_ / "virtual.toml", dir_});
    if (r.exit_code != 0) throw std::runtime_error("pcsim new failed: " + r.err);
}

void ScratchMachine::add_say_exit(const std::string& dos_name) const {
    std::filesystem::copy_file(PCSIM_SAY_EXIT_BINARY, file("diskettes/test/" + dos_name));
}

SpawnResult ScratchMachine::pcsim(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {PCSIM_BINARY, "--machine", dir_};
    argv.insert(argv.end(), args.begin(), args.end());
    return spawn_and_wait(argv, {"PCSIM_MACHINE="});
}

}  // namespace pcsim::tool::testing
