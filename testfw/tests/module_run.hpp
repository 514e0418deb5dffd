#pragma once
// Headless runs of a test module's executable through DOS EXEC on a machine of its own, with
// logging on: the exit code, standard output and the error log of each run.

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/doscall/exec.hpp"
#include "platform/doscall/files.hpp"
#include "testfw/tests/test_support.hpp"

namespace tfwtest {

struct ModuleOutcome {
    int exit_code = -1;
    bool script_out = false;  // the key script ran out while the module waited: the screen stays
    std::string out, log;
};

class ModuleRun {
  public:
    // `exe` is the module's host file, copied to B: as `dos_name`; `subtests` are the names behind
    // `env_prefix` ("SER_SUBTEST_") that only() chooses from.
    ModuleRun(const std::string& exe, std::string dos_name, std::string env_prefix,
              std::vector<std::string> subtests, const std::string& profile)
        : dm_(profile),
          dos_name_(std::move(dos_name)),
          prefix_(std::move(env_prefix)),
          subtests_(std::move(subtests)) {
        std::filesystem::copy_file(exe, dm_.drive_b() + "/" + dos_name_);
        set_env(dm_.m(), "OPT_LOGGING", "Y");
    }
    // Only the named subtests are selected.
    void only(std::initializer_list<const char*> names) {
        for (const std::string& n : subtests_) {
            bool on = false;
            for (const char* w : names) on = on || n == w;
            set_env(dm_.m(), prefix_ + n, on ? "Y" : "N");
        }
    }
    ModuleOutcome run(std::vector<std::string> args, const char* script = "pause 3600s") {
        struct ScriptOut {};
        keys(dm_.m(), script);
        dm_.m().set_terminate_handler([](pcsim::TermType t, uint8_t) {
            if (t == pcsim::TermType::script_exhausted) throw ScriptOut{};
        });
        ModuleOutcome r;
        Redirect out(dm_.m(), 1, "B:\\OUT.TXT");
        try {
            r.exit_code = pcsim::doscall::exec("B:\\" + dos_name_, args).exit_code;
        } catch (const ScriptOut&) {
            r.script_out = true;
        }
        dm_.m().set_terminate_handler(nullptr);
        r.out = out.text();
        r.log = read_file(dm_.m(), "B:\\error.log");
        (void)pcsim::doscall::delete_file("B:\\error.log");
        return r;
    }
    pcsim::Machine& m() { return dm_.m(); }
    std::string dir() const { return dm_.tm().dir(); }
    // The vectors the last run left changed, as numbers ("" when none).
    std::string vectors_left_changed() {
        const pcsim::EndRecord* rec = dm_.m().last_end_record();
        if (!rec || std::string(rec->program) != dos_name_) return "<no record>";
        std::string out;
        for (int v = 0; v < 256; ++v) {
            if (rec->vectors_changed[v / 8] & (1 << (v % 8))) out += std::to_string(v) + " ";
        }
        return out;
    }

  private:
    DosMachine dm_;
    std::string dos_name_, prefix_;
    std::vector<std::string> subtests_;
};

}  // namespace tfwtest
