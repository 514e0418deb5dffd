// nvsave and nvload run headless on machines of both kinds: what the file holds, what comes back
// into CMOS and the EISA configuration memory, their command lines and their errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/bios/cmos_ports.hpp"
#include "platform/devices/eisa_config.hpp"
#include "platform/dos/exec.hpp"
#include "testfw/tests/test_support.hpp"

namespace {

using tfwtest::DosMachine;

// The profile with EISA switched off; on it nvsave writes, and nvload demands, the 8256-byte image
// instead of the 64-byte one.
const std::string kNoEisa = pcsim::testing::virtual_profile("eisa = true", "eisa = false");

// What one run leaves behind: how it ended and its exit code, its redirected standard output, and
// the 25 text rows.
struct Outcome {
    pcsim::dos::ExecResult result;
    std::string out;
    std::vector<std::string> screen;
};

// One machine with both programs on its drive B:. The machine lives as long as the object, so
// CMOS, files and EISA configuration memory carry over from one run() to the next; the
// save-then-load tests depend on that.
class Nv {
  public:
    explicit Nv(const std::string& profile = pcsim::testing::virtual_profile()) : dm_(profile) {
        // copy_file throws when a program cannot be copied, so a test stops here and not at a
        // later, less clear failure.
        std::filesystem::copy_file(NVSAVE_PROGRAM, dm_.drive_b() + "/NVSAVE.EXE");
        std::filesystem::copy_file(NVLOAD_PROGRAM, dm_.drive_b() + "/NVLOAD.EXE");
    }
    pcsim::Machine& m() { return dm_.m(); }
    // The program headless with the keys; what it printed and the screen it left.
    Outcome run(const char* program, std::vector<std::string> args, const char* keys = "") {
        // Thrown by the terminate handler to unwind out of exec when the program waits for a key
        // and the script has none left.
        struct ScriptOut {};
        tfwtest::keys(m(), keys);
        // Throws for an exhausted script only; after other terminations the handler returns and
        // the result comes from exec.
        m().set_terminate_handler([](pcsim::TermType t, uint8_t) {
            if (t == pcsim::TermType::script_exhausted) throw ScriptOut{};
        });
        Outcome r;
        {
            // Handle 1 is redirected for this run only. The text is fetched while the redirection
            // object is alive, and the block ends it before the screen is read.
            tfwtest::Redirect out(m(), 1, "B:\\OUT.TXT");
            try {
                r.result = pcsim::dos::exec(m(), std::string("B:\\") + program, args);
            } catch (const ScriptOut&) {
                // The exception skipped the assignment from exec, so the termination is filled in
                // by hand; exit_code then says nothing about the program.
                r.result.term = pcsim::TermType::script_exhausted;
            }
            r.out = out.text();
        }
        // Taken off again, since a ScriptOut thrown outside the try block above would have no
        // handler.
        m().set_terminate_handler(nullptr);
        // Read after the run, so a box that was still waiting when the keys ran out can be found
        // here.
        for (int row = 0; row < 25; ++row) r.screen.push_back(tfwtest::row(m(), row));
        return r;
    }
    uint8_t cmos(uint8_t reg) { return pcsim::cmos_port_read(m(), reg); }
    void set_cmos(uint8_t reg, uint8_t v) { pcsim::cmos_port_write(m(), reg, v); }
    std::string file(const std::string& path) { return tfwtest::read_file(m(), path); }

  private:
    DosMachine dm_;
};

// The text must lie within one row; a message wrapped over two rows is not found.
bool shows(const Outcome& r, const std::string& text) {
    for (const std::string& row : r.screen)
        if (row.find(text) != std::string::npos) return true;
    return false;
}

// A run that ends in the error box: the box holds `text` while it waits, and Esc ends with 1.
void expect_error_box(Nv& nv, const char* program, const std::vector<std::string>& args, const char* text) {
    // Two runs are needed: without keys the program stops at the box and the screen can be
    // examined, with Esc it ends by itself. The arguments must therefore fail the same way twice.
    Outcome waiting = nv.run(program, args);
    EXPECT_EQ(waiting.result.term, pcsim::TermType::script_exhausted) << text;
    EXPECT_TRUE(shows(waiting, text)) << text;
    EXPECT_TRUE(shows(waiting, "ESC = Quit")) << text;
    Outcome quit = nv.run(program, args, "Esc");
    EXPECT_EQ(quit.result.term, pcsim::TermType::normal) << text;
    EXPECT_EQ(quit.result.exit_code, 1) << text;
}

// A SYSTEM.SCI with the clear word and the records, its sum right.
std::string system_sci(uint16_t clear_word, const std::string& records) {
    // Signature and clear word go in low byte first, so 694Ch becomes 4Ch 69h; the bytes at
    // offsets 6 to 105 stay zero.
    std::string sci(106, '\0');
    sci[0] = 0x4C;
    sci[1] = 0x69;
    sci[4] = char(clear_word);
    sci[5] = char(clear_word >> 8);
    sci += records;
    // Summed once the records are appended, from offset 4 on, because offsets 2 and 3 hold the sum
    // itself. A clear word of 21h without records gives 0021h. The uint8_t cast keeps a byte such
    // as FFh from being added as -1 where char is signed.
    uint16_t sum = 0;
    for (size_t i = 4; i < sci.size(); ++i) sum = uint16_t(sum + uint8_t(sci[i]));
    sci[2] = char(sum);
    sci[3] = char(sum >> 8);
    return sci;
}

TEST(Nvsave, WritesTheCmosOfTheMachineKind) {
    Nv eisa;
    Outcome r = eisa.run("NVSAVE.EXE", {"/N"});
    EXPECT_EQ(r.result.exit_code, 0);
    std::string saved = eisa.file("B:\\SYSCONF");
    ASSERT_EQ(saved.size(), 64u);
    // The comparison starts at 10h because the clock registers lie below it and may move on
    // between the save and this check.
    for (uint8_t reg = 0x10; reg < 0x40; ++reg) EXPECT_EQ(uint8_t(saved[reg]), eisa.cmos(reg)) << int(reg);

    Nv other(kNoEisa);
    EXPECT_EQ(other.run("NVSAVE.EXE", {"/N", "A:\\SAVED.BIN"}).result.exit_code, 0);
    // 8256 is the 64 bytes of CMOS plus 8192 of extended CMOS.
    EXPECT_EQ(other.file("A:\\SAVED.BIN").size(), 8256u);
}

TEST(Nvload, PutsBackWhatNvsaveSaved) {
    for (const std::string& profile : {pcsim::testing::virtual_profile(), kNoEisa}) {
        Nv nv(profile);
        // The EISA machine needs this file to open, or nvload ends with an open error. With no
        // records it clears the configuration memory and writes no slot.
        tfwtest::write_file(nv.m(), "B:\\SYSTEM.SCI", system_sci(0, ""));
        ASSERT_EQ(nv.run("NVSAVE.EXE", {"/N"}).result.exit_code, 0);
        uint8_t delay = nv.cmos(0x26);
        // Adding 7 modulo 256 always gives a different value, so finding the old one later proves
        // that nvload wrote it.
        nv.set_cmos(0x26, uint8_t(delay + 7));
        Outcome r = nv.run("NVLOAD.EXE", {"/N"});
        EXPECT_EQ(r.result.term, pcsim::TermType::normal);
        EXPECT_EQ(r.result.exit_code, 0);
        EXPECT_EQ(nv.cmos(0x26), delay);
    }
}

TEST(Nvload, AShortFileIsAReadErrorWithNothingWritten) {
    Nv nv(kNoEisa);
    // 64 bytes would do on an EISA machine, but here 8256 are needed, so the first 1024-byte read
    // comes back short, before restore_cmos runs. Had the file been written, register 26h would
    // hold 05h and not 42h.
    tfwtest::write_file(nv.m(), "B:\\SYSCONF", std::string(64, '\x05'));
    nv.set_cmos(0x26, 0x42);
    expect_error_box(nv, "NVLOAD.EXE", {"/N"}, "File read error.");
    EXPECT_EQ(nv.cmos(0x26), 0x42);
}

TEST(NvCommands, SwitchesBannerUsageAndMissingFiles) {
    Nv nv;
    struct Case {
        const char* program;
        std::vector<std::string> args;
        int exit_code;
        const char* out;  // printed
    };
    // The lower-case /v shows that case does not matter. /H has no mode of its own: like /x it
    // gives the usage lines and exit code 1.
    const Case cases[] = {
        {"NVLOAD.EXE", {"/V"}, 0, "NVLOAD     1.06    01/31/90     VEBL\r\n"},
        {"NVSAVE.EXE", {"/v"}, 0, "NVSAVE     1.06    01/31/90     VEBL\r\n"},
        {"NVLOAD.EXE", {"/x"}, 1, "NVLOAD /H               DISPLAY HELP INFORMATION.\r\n"},
        {"NVSAVE.EXE", {"/H"}, 1, "NVSAVE [FILE_NAME]      STORE INTERACTIVELY.\r\n"},
    };
    for (const Case& c : cases) {
        Outcome r = nv.run(c.program, c.args);
        EXPECT_EQ(r.result.exit_code, c.exit_code) << c.program << " " << c.args[0];
        // Searched for and not compared whole, since the usage output has further lines.
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    }
    // The configuration file is opened before SYSTEM.SCI, so the missing SYSTEM.SCI on this EISA
    // machine plays no part.
    expect_error_box(nv, "NVLOAD.EXE", {"/N", "NOSUCH"}, "File open error.");
    expect_error_box(nv, "NVSAVE.EXE", {"/N", "A:\\NO\\DIR\\X"}, "File creation error.");
    Outcome usage = nv.run("NVLOAD.EXE", {"/x"});
    // One line end for each of the five usage lines, so nothing else was printed.
    EXPECT_EQ(std::count(usage.out.begin(), usage.out.end(), '\n'), 5);
}

TEST(Nvload, LoadsSystemSciIntoTheEisaConfigurationMemory) {
    Nv nv;
    ASSERT_EQ(nv.run("NVSAVE.EXE", {"/N"}).result.exit_code, 0);
    // Type 1, length 4, body EE 11 22 33, then an FFh record. EEh is dropped and slot 0 receives
    // 11 22 33. The length 10 is given because the literal contains zero bytes, at which a plain C
    // string would end.
    tfwtest::write_file(nv.m(), "B:\\SYSTEM.SCI",
                        system_sci(0x21, std::string("\x01\x04\x00\xEE\x11\x22\x33\xFF\x00\x00", 10)));
    // No argument means interactive with the default file SYSCONF; no keys are needed, as the
    // closing text stays for two seconds and waits for none.
    Outcome r = nv.run("NVLOAD.EXE", {});
    EXPECT_EQ(r.result.exit_code, 0);
    pcsim::EisaConfig& store = *nv.m().find_device<pcsim::EisaConfig>();
    EXPECT_EQ(store.last_clear(), 0x21);
    EXPECT_EQ(store.function_count(0), 1);
    EXPECT_EQ(store.block(0, 0)[0], 0x11) << "the body's first byte is not passed on";
    EXPECT_EQ(store.block(0, 0)[2], 0x33);
    EXPECT_EQ(store.function_count(1), 0);
}

TEST(Nvload, AFailedSlotWriteIsReportedNotDone) {
    // The added setting makes the BIOS refuse a configuration write. load_eisa stops at the set
    // carry flag, and program_main shows the error in place of the success text; CMOS has already
    // been restored by then.
    Nv nv(pcsim::testing::virtual_profile() + "\n[faults]\neisa_write_fail_after = 0\n");
    ASSERT_EQ(nv.run("NVSAVE.EXE", {"/N"}).result.exit_code, 0);
    tfwtest::write_file(nv.m(), "B:\\SYSTEM.SCI", system_sci(0, std::string("\x01\x02\x00\xEE\x11", 5)));
    expect_error_box(nv, "NVLOAD.EXE", {"/N"}, "EISA configuration memory write error.");
}

}  // namespace
