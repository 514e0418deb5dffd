#pragma once
// Runs of BATCHAID.EXE through DOS EXEC on a machine of the test's own (drive B: current, COMMAND.COM
// and the fixture module beside it, the clock at 09:05:07): the exit code, standard output and
// error, the error log, the BIOS status service's last report and the black-box bytes of each run.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/bios/status_display.hpp"
#include "platform/doscall/clock.hpp"
#include "platform/doscall/environment.hpp"
#include "platform/doscall/exec.hpp"
#include "platform/doscall/files.hpp"
#include "testfw/tests/test_support.hpp"

namespace batest {

struct Outcome {
    int exit_code = -1;
    std::string out, err, log, bios;
    std::vector<uint8_t> black_box;  // bytes written to the printer's data port 378h
};

class BatchaidMachine {
  public:
    explicit BatchaidMachine(const std::string& profile = pcsim::testing::virtual_profile()) : dm_(profile) {
        std::filesystem::copy_file(BATCHAID_EXE, dm_.drive_b() + "/BATCHAID.EXE");
        std::filesystem::copy_file(COMMAND_COM, dm_.drive_b() + "/COMMAND.COM");
        EXPECT_TRUE(pcsim::doscall::set_time({9, 5, 7, 0}));
        env("OPT_LOGGING", "Y");
    }
    pcsim::Machine& m() { return dm_.m(); }
    std::string drive_b() const { return dm_.drive_b(); }
    void env(const std::string& name, const std::string& value) { tfwtest::set_env(m(), name, value); }
    void unset(const std::string& name) { (void)pcsim::doscall::set_env(name, ""); }
    void write(const std::string& dos_path, const std::string& bytes) {
        tfwtest::write_file(m(), dos_path, bytes);
    }
    std::string read(const std::string& dos_path) { return tfwtest::read_file(m(), dos_path); }

    // One run; the log is read and removed afterwards.
    Outcome run(const std::vector<std::string>& args, const char* keys = "") {
        tfwtest::keys(m(), keys);
        Outcome r;
        uint64_t trace_from = m().trace().total();
        uint32_t reports = pcsim::status_display_state(m()).reports;
        {
            tfwtest::Redirect out(m(), 1, "B:\\OUT.TXT");
            tfwtest::Redirect err(m(), 2, "B:\\ERR.TXT");
            r.exit_code = pcsim::doscall::exec("B:\\BATCHAID.EXE", args).exit_code;
            r.out = out.text();
            r.err = err.text();
        }
        (void)pcsim::doscall::delete_file("B:\\OUT.TXT");
        (void)pcsim::doscall::delete_file("B:\\ERR.TXT");
        r.log = read("B:\\error.log");
        (void)pcsim::doscall::delete_file("B:\\error.log");
        if (pcsim::status_display_state(m()).reports != reports) r.bios = pcsim::last_status_report(m());
        for (const pcsim::TraceEntry& e : m().trace().since(trace_from)) {
            if (e.kind == uint8_t(pcsim::TraceKind::port_out) && e.port == 0x378)
                r.black_box.push_back(uint8_t(e.value));
        }
        return r;
    }

  private:
    tfwtest::DosMachine dm_;
};

}  // namespace batest
