/*
 * Makes a throwaway machine with the built pcsim and runs commands on it. The constructor writes a
 * profile and has `pcsim new` build the machine from it; the other methods then work on files in
 * that directory or start pcsim with --machine.
 */
#include "tools/pcsim/test_machine_dir.hpp"

#include <filesystem>
#include <stdexcept>

#include "platform/machine/profile.hpp"

namespace pcsim::tool::testing {

// dir_ is built from scratch_, so scratch_ must stay declared before it in the class.
ScratchMachine::ScratchMachine() : dir_(scratch_ / "machine") {
    std::string profile(Profile::default_text());
    // 13 is the length of the text replaced. If the default profile no longer holds it, find gives
    // npos and replace throws std::out_of_range.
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

SpawnResult ScratchMachine::copy_to_c(const std::string& name, const std::string& text) const {
    write_host_file(file(name), text);
    return pcsim({"disk", "copy-in", file("hd0.img"), file(name), "\\"});
}

void ScratchMachine::boot_from_c() const {
    std::string p = read_host_file(file("machine.toml"));
    // The old flag is cleared before the new one is added, so this search cannot hit the new one.
    // 11 and 12 are the lengths of the texts searched for.
    p.replace(p.find("boot = true"), 11, "boot = false");
    p.replace(p.find("disk = \"hd0\""), 12, "disk = \"hd0\"\nboot = true");
    write_host_file(file("machine.toml"), p);
}

}  // namespace pcsim::tool::testing
