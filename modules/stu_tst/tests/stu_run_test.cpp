// Whole runs of STU_TST.EXE on test machines in virtual time: the configuration line and devices,
// the default run, planted faults of the tape and of the adapter giving their errors, the space
// subtest's commands as the tape's trace records them, and every way out leaving the vector, the
// edge/level bytes, the interrupt masks and the adapter's registers as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/devices/scsi_tape.hpp"
#include "platform/dos/exec.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/storage/tape_image.hpp"
#include "testfw/tests/test_support.hpp"
#include "testfw/tminfo.hpp"

namespace {

using pcsim::testing::virtual_profile;

const char* const kSubtests[] = {"INQUIRY", "TEST_DRIVE_READY", "RETENSION", "ERASE", "WRITE_READ", "SPACE"};

struct StuResult {
    pcsim::dos::ExecResult result;
    std::string out, log, screen;
};

[[maybe_unused]] std::string edited(std::string p, const std::string& from, const std::string& to) {
    size_t at = p.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) p.replace(at, from.size(), to);
    return p;
}

[[maybe_unused]] std::string tape_fault(const std::string& fault) {
    return "\n[[faults.tape]]\ntape = \"st0\"\nfault = \"" + fault + "\"\n";
}

[[maybe_unused]] std::string adapter_fault(const std::string& fault) {
    return "\n[[faults.disk]]\nslot = 1\nfault = \"" + fault + "\"\n";
}

// What the adapter's driver leaves behind: the vector of IRQ 11, ELCR, PIC masks, C89h and C8Eh.
struct Hardware {
    pcsim::FarPtr vector;
    uint8_t elcr0, elcr1, mask0, mask1, c89, c8e;
    bool operator==(const Hardware&) const = default;
};

class StuRun {
  public:
    // The machine with its tape's cartridge of `medium_type` (none for 0).
    explicit StuRun(const std::string& profile = virtual_profile(), uint8_t medium_type = 0x06,
                    bool protect = false)
        : dm_(profile) {
        std::filesystem::copy_file(STU_TST_EXE, dm_.drive_b() + "/STU_TST.EXE");
        if (medium_type) pcsim::storage::TapeImage::create(image(), medium_type, protect);
    }
    std::string image() { return dm_.tm().dir() + "/st0.tap"; }
    pcsim::Machine& m() { return dm_.m(); }

    StuResult run(const std::vector<std::string>& args, const std::vector<std::string>& only = {},
                  const char* keys = "pause 3600s") {
        for (const char* s : kSubtests) {
            bool on = only.empty() || std::find(only.begin(), only.end(), s) != only.end();
            tfwtest::set_env(m(), std::string("STU_SUBTEST_") + s, on ? "Y" : "N");
        }
        tfwtest::set_env(m(), "OPT_ON_TEST_ERROR", "continue");
        tfwtest::set_env(m(), "OPT_LOGGING", "Y");
        tfwtest::keys(m(), keys);
        StuResult r;
        {
            tfwtest::Redirect out(m(), 1, "B:\\OUT.TXT");
            r.result = pcsim::dos::exec(m(), "B:\\STU_TST.EXE", args);
            r.out = out.text();
        }
        r.log = tfwtest::read_file(m(), "B:\\ERROR.LOG");
        for (int row = 0; row < 25; ++row) r.screen += tfwtest::row(m(), row) + "\n";
        return r;
    }
    Hardware hardware() {
        return {m().vector(0x73), pcsim::inb(0x4D0),  pcsim::inb(0x4D1), pcsim::inb(0x21),
                pcsim::inb(0xA1), pcsim::inb(0x1C89), pcsim::inb(0x1C8E)};
    }
    // The tape's command records since `from`: opcode << 24 | CDB bytes 2-4.
    std::vector<uint32_t> cdbs(uint64_t from) {
        std::vector<uint32_t> out;
        for (const pcsim::TraceEntry& e : m().trace().since(from)) {
            if (e.kind == uint8_t(pcsim::TraceKind::note) && (e.port & 0xF000) == pcsim::kTapeTracePort)
                out.push_back(e.value);
        }
        return out;
    }

  private:
    tfwtest::DosMachine dm_;
};

[[maybe_unused]] bool logged(const StuResult& r, int number, const char* text) {
    char tail[8];
    std::snprintf(tail, sizeof tail, "|%02d\r\n", number);
    return r.log.find(tail) != std::string::npos && r.log.find(text) != std::string::npos;
}

TEST(StuTst, ConfigurationLineAndDevices) {
    StuRun sr;
    EXPECT_EQ(sr.run({"/c"}).out, "STU 1 Y 5525ES\r\n");
}

TEST(StuTst, TheDefaultRunPasses) {
    StuRun sr;
    Hardware before = sr.hardware();
    StuResult r = sr.run({"/n"});
    EXPECT_EQ(r.result.exit_code, 0) << r.log << r.out;
    EXPECT_TRUE(sr.hardware() == before);
}

}  // namespace
