// tlock headless: the password entry against the codes the controller holds, the bytes sent to
// it, the command line, the lock and unlock, the mailbox exchange and the controller's faults.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/devices/device_states.hpp"
#include "platform/devices/kbc8042.hpp"
#include "platform/dos/exec.hpp"
#include "platform/dos/program_stub.hpp"
#include "platform/storage/drive_media.hpp"
#include "platform/storage/image_format.hpp"
#include "testfw/tests/test_support.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

// The extra text goes at the very end, so it can open a table of its own, such as [faults],
// without cutting into the drive's entry.
std::string profile(const std::string& extra = "") {
    return pcsim::testing::virtual_profile() + "\n[[drive]]\nletter = \"D\"\ndir = \"diskettes/setup\"\n" +
           extra;
}

// What a run leaves behind. The trace position lets the helpers below look only at port accesses
// made since that run began, even when one machine runs the program twice.
struct Outcome {
    int exit_code = -1;
    bool script_out = false;
    std::string out;
    std::vector<std::string> screen;
    uint64_t trace_from = 0;
};

// One simulated machine with the program on its D: drive. Controller state lives as long as the
// object, so cases that must start without a password build a new one.
class Tlock {
  public:
    // The machine is built first because its directory is the target of the copy.
    explicit Tlock(const std::string& p = profile()) : dm_(p) {
        std::filesystem::copy_file(TLOCK_PROGRAM, dm_.tm().dir() + "/diskettes/setup/TLOCK.EXE");
    }
    pcsim::Machine& m() { return dm_.m(); }
    pcsim::Kbc8042& kbc() { return *m().find_device<pcsim::Kbc8042>(); }
    const pcsim::KbcSecurityState& security() {
        return m().state().area<pcsim::DeviceStates>(pcsim::Area::devices).kbc.security;
    }
    // The codes the controller holds.
    Bytes password() {
        // The stored length counts the closing 1Ch too: typing a single z leaves 2Ch, 1Ch.
        const pcsim::KbcSecurityState& s = security();
        return Bytes(s.password, s.password + s.length);
    }
    Outcome run(std::vector<std::string> args, const std::string& keys = "") {
        tfwtest::ProgramRun p = tfwtest::run_program(m(), "D:\\TLOCK.EXE", args, keys);
        Outcome r{p.exit_code, p.script_out, p.out, {}, p.trace_from};
        // The screen is read after the run has returned, so it shows the last state, not the form
        // as it was during the entry.
        for (int row = 0; row < 25; ++row) r.screen.push_back(tfwtest::row(m(), row));
        return r;
    }
    // The program's writes to the controller since the run began, "64 A4", "64 A5", "60 **" ...,
    // from its first command on (before it, the BIOS's keyboard handler writes its own).
    std::vector<std::string> kbc_writes(const Outcome& r) {
        std::vector<std::string> out;
        bool started = false;
        for (const pcsim::TraceEntry& e : m().trace().since(r.trace_from)) {
            if (e.kind != uint8_t(pcsim::TraceKind::port_out) || (e.port != 0x60 && e.port != 0x64)) continue;
            char text[16];
            // A redacted write keeps its port but not its value, so password bytes can be counted
            // and ordered without being shown.
            if (e.width & pcsim::kTraceRedacted)
                std::snprintf(text, sizeof text, "%02X **", unsigned(e.port));
            else
                std::snprintf(text, sizeof text, "%02X %02X", unsigned(e.port), unsigned(e.value));
            // Set before the push below, so the A4h or A5h that starts the list is itself
            // included.
            started = started || std::string(text) == "64 A4" || std::string(text) == "64 A5";
            // The BIOS's keyboard handler holds the keyboard off while it reads a key.
            if (started && std::string(text) != "64 AD" && std::string(text) != "64 AE") out.push_back(text);
        }
        return out;
    }
    // The port-60h accesses that show a value in the clear.
    std::vector<uint8_t> clear_data(const Outcome& r) {
        std::vector<uint8_t> out;
        for (const pcsim::TraceEntry& e : m().trace().since(r.trace_from)) {
            bool port =
                e.kind == uint8_t(pcsim::TraceKind::port_out) || e.kind == uint8_t(pcsim::TraceKind::port_in);
            // Reads count as well as writes, since a typed key could show up in the trace on its
            // way in from the controller.
            if (port && e.port == 0x60 && !(e.width & pcsim::kTraceRedacted)) out.push_back(uint8_t(e.value));
        }
        return out;
    }
    // Whether the run reached the extended-CMOS mailbox (port 75h set to 7Fh).
    bool mailbox_used(const Outcome& r) {
        for (const pcsim::TraceEntry& e : m().trace().since(r.trace_from))
            if (e.kind == uint8_t(pcsim::TraceKind::port_out) && e.port == 0x75 && e.value == 0x7F)
                return true;
        return false;
    }

  private:
    tfwtest::DosMachine dm_;
};

// The writes expected for a load followed by the lock. For three codes that is A5h, five redacted
// data bytes and nine lock writes, 15 entries in all.
std::vector<std::string> load_stream(size_t codes) {
    std::vector<std::string> s = {"64 A5"};
    for (size_t i = 0; i < codes + 2; ++i) s.push_back("60 **");  // the codes, 1Ch, 00h
    for (const char* b : {"64 73", "60 FF", "64 74", "60 FF", "64 76", "60 2A", "64 77", "60 2A", "64 A6"})
        s.push_back(b);
    return s;
}

// Each case types keys into a new machine and checks both ends: the codes the controller stored
// and the exact writes that carried them.
TEST(TlockEntry, KeySequencesAgainstTheStoredCodes) {
    struct Case {
        const char* what;
        const char* keys;
        Bytes codes;  // empty: cancelled, nothing sent
    };
    // Codes are scan codes, not characters, so Shift makes no difference and 8 and * both store
    // 09h. Refused keys leave no gap: F1, / and Tab before b give just 30h.
    const Case cases[] = {
        {"three keys and Enter", "a s d Enter", {0x1E, 0x1F, 0x20}},
        {"'8' and '*' are one key", "8 Shift+8 Enter", {0x09, 0x09}},
        {"keypad 8 with NumLock off beeps", "KP8 a Enter", {0x1E}},
        {"keypad 8 with NumLock on", "NumLock KP8 Enter", {0x48}},
        {"keypad minus and plus always", "KP- KP+ Enter", {0x4A, 0x4E}},
        {"Ctrl with keypad minus stores its make code", "Ctrl+KP- Enter", {0x4A}},
        {"F1, '/' and Tab beep", "F1 / Tab b Enter", {0x30}},
        {"the key left of Z", "Key102 Enter", {0x56}},
        {"an eighth key beeps", "a b c d e f g h Enter", {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22}},
        {"keypad Enter accepts seven", "a b c d e f g KPEnter", {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22}},
        {"keypad Enter accepts one", "q KPEnter", {0x10}},
        {"Backspace clears the whole entry", "a b Backspace c Enter", {0x2E}},
        {"Enter alone cancels", "Enter", {}},
        {"Backspace then Enter cancels", "a Backspace Enter", {}},
        {"Esc cancels", "a b Esc", {}},
        {"Esc with seven cancels", "a b c d e f g Esc", {}},
    };
    for (const Case& c : cases) {
        Tlock t;
        Outcome r = t.run({"/C"}, c.keys);
        ASSERT_FALSE(r.script_out) << c.what;
        EXPECT_EQ(r.exit_code, 0) << c.what;
        std::vector<std::string> writes = t.kbc_writes(r);
        // An empty list stands for a cancelled entry, where not even the A5h command may go out.
        if (c.codes.empty()) {
            EXPECT_EQ(writes, std::vector<std::string>{}) << c.what << ": nothing sent";
            EXPECT_EQ(t.password(), Bytes{}) << c.what;
            continue;
        }
        // The controller keeps the Enter code as the last byte of the password, while the 00h
        // after it only ends the load.
        Bytes want = c.codes;
        want.push_back(0x1C);
        EXPECT_EQ(t.password(), want) << c.what;
        EXPECT_EQ(writes, load_stream(c.codes.size())) << c.what;
        EXPECT_TRUE(t.kbc().security_on()) << c.what;
        // Both forms of a key are looked for: the make code and the break code with bit 7 set,
        // such as 1Eh and 9Eh for a.
        for (uint8_t v : t.clear_data(r))
            for (uint8_t code : c.codes)
                EXPECT_TRUE(v != code && v != (code | 0x80))
                    << c.what << ": a key of the password in the clear";
    }
}

// The script stops without Enter or Esc, so the program is still waiting for a key when the screen
// is taken. That is why running out of script is the expected result here.
TEST(TlockEntry, FormAndEcho) {
    Tlock t;
    Outcome r = t.run({"/c"}, "a b pause 1s");
    ASSERT_TRUE(r.script_out);
    EXPECT_NE(r.screen[7].find("Keyboard Lock Password"), std::string::npos) << r.screen[7];
    EXPECT_EQ(r.screen[9].substr(14, 16), "Enter Password :");
    // Two keys give two asterisks from column 50; the blank after them shows that nothing more was
    // echoed.
    EXPECT_EQ(r.screen[9].substr(50, 3), "** ");
    EXPECT_NE(r.screen[18].find("ESC = Quit"), std::string::npos);
    // C9h is the upper left corner of a double-line box in code page 437, at the form's top row 5
    // and left column 8.
    EXPECT_EQ(r.screen[5].substr(8, 1), "\xC9");
}

// The program looks only at the second character of the first argument, and these cases pin down
// what follows from that.
TEST(TlockArgs, CommandLine) {
    {
        Tlock t;
        Outcome r = t.run({"/v"});
        EXPECT_EQ(r.out, "TLOCK 1.05 3/28/90 VEBL\r\n");
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(t.kbc_writes(r), std::vector<std::string>{});
    }
    // None of these has c or v in second place: "c" and "/" have no second character at all, and
    // "ab" has b. The program ends quietly with code 0.
    for (const char* arg : {"/x", "c", "/", "ab"}) {
        Tlock t;
        Outcome r = t.run({arg});
        EXPECT_EQ(r.exit_code, 0) << arg;
        EXPECT_EQ(r.out, "") << arg;
        EXPECT_EQ(t.kbc_writes(r), std::vector<std::string>{}) << arg;
    }
    {
        // The first character need not be a slash, so "xc" opens the entry just as "/C" does.
        Tlock t;
        Outcome r = t.run({"xc"}, "z Enter");
        EXPECT_EQ(t.password(), (Bytes{0x2C, 0x1C})) << "the second character counts";
    }
    {
        Tlock t;
        Outcome r = t.run({}, "z Enter");
        EXPECT_EQ(t.password(), (Bytes{0x2C, 0x1C})) << "no password: the entry";
        std::vector<std::string> writes = t.kbc_writes(r);
        ASSERT_FALSE(writes.empty());
        // Without an argument the controller is asked for an installed password first, so A4h
        // comes before the load.
        EXPECT_EQ(writes[0], "64 A4");
    }
}

// Covers the second use of the program: a password left in the controller by an earlier run is
// used again without being typed into the form.
TEST(TlockLock, WithAPasswordNoArgumentLocksAtOnce) {
    Tlock t;
    t.run({"/C"}, "a b Enter");
    // Make and break codes of a, b and Enter unlock the keyboard. The password remains stored,
    // which the next run depends on.
    t.kbc().type_bytes(Bytes{0x1E, 0x9E, 0x30, 0xB0, 0x1C, 0x9C});
    ASSERT_FALSE(t.kbc().security_on());
    Outcome r = t.run({});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(t.kbc().security_on());
    // There is no A5h and no data for a load: the check is followed directly by the lock.
    EXPECT_EQ(t.kbc_writes(r), (std::vector<std::string>{"64 A4", "64 73", "60 FF", "64 74", "60 FF", "64 76",
                                                         "60 2A", "64 77", "60 2A", "64 A6"}));
    // The form must not have appeared, so its title and prompt are looked for in every row.
    for (const std::string& row : r.screen) EXPECT_EQ(row.find("Password"), std::string::npos) << row;
    // A wrong sequence stays locked; left Shift is passed over; the password and Enter unlock.
    t.kbc().type_bytes(Bytes{0x30, 0xB0, 0x1E, 0x9E, 0x1C, 0x9C});
    EXPECT_TRUE(t.kbc().security_on());
    // The left Shift codes 2Ah and AAh are mixed in between the right keys, and the sequence still
    // matches.
    t.kbc().type_bytes(Bytes{0x2A, 0x1E, 0x9E, 0x2A, 0x30, 0xB0, 0xAA, 0x1C, 0x9C});
    EXPECT_FALSE(t.kbc().security_on());
}

// Whether the exchange runs depends on the board number alone, not on a mailbox being there. The
// keyboard must be locked in all three cases, as the lock comes before the exchange.
TEST(TlockMailbox, PresentAbsentAndSkippedOnF7FF) {
    struct Case {
        const char* what;
        std::string profile;
        bool used;
    };
    // The replaced lengths, 10 and 17, are those of the searched texts. If the base profile lost
    // one of them, find would return npos and replace would throw.
    const Case cases[] = {
        {"with the mailbox",
         profile().replace(profile().find("[machine]\n"), 10, "[machine]\nxcmos_mailbox = true\n"), true},
        {"without it (the exchange reads FFh)", profile(), true},
        {"board F7FFh", profile().replace(profile().find("board_id = 0xF9FF"), 17, "board_id = 0xF7FF"),
         false},
    };
    for (const Case& c : cases) {
        Tlock t(c.profile);
        Outcome r = t.run({"/C"}, "a Enter");
        EXPECT_EQ(r.exit_code, 0) << c.what;
        EXPECT_TRUE(t.kbc().security_on()) << c.what;
        EXPECT_EQ(t.mailbox_used(r), c.used) << c.what;
    }
}

// Two faults with opposite results: a controller that gives no answer to the check still takes a
// password, while one that accepts no bytes must end up unlocked.
TEST(TlockFaults, SilentAndStuckControllers) {
    {
        // The read after A4h runs out and counts as no password, so the program goes on to the
        // form.
        Tlock t(profile("\n[faults]\nkbc_password_silent = true\n"));
        Outcome r = t.run({}, "a Enter");
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(t.password(), (Bytes{0x1E, 0x1C})) << "no answer to A4h: the entry";
        EXPECT_TRUE(t.kbc().security_on());
    }
    {
        // The input buffer stays full, so send gives up before writing to the port. The load fails
        // at A5h and the lock is skipped.
        Tlock t(profile("\n[faults]\nkbc_input_stuck = true\n"));
        Outcome r = t.run({"/C"}, "a Enter");
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(t.kbc_writes(r), std::vector<std::string>{}) << "every byte timed out";
        EXPECT_FALSE(t.kbc().security_on()) << "never locked with a password not loaded";
    }
}

// Stubs: TLOCK.COM as the set-up diskette holds it names the program of the machine's store.
class TlockStub : public ::testing::Test {
  protected:
    // The store holds the program under its plain name, without an extension, which is the name
    // the stub carries.
    TlockStub() {
        std::filesystem::create_directories(t.m().dir() + "/programs");
        std::filesystem::copy_file(TLOCK_PROGRAM, t.m().dir() + "/programs/tlock");
    }
    void host_file(const std::string& name, const std::string& bytes) {
        std::ofstream(t.m().dir() + "/diskettes/setup/" + name, std::ios::binary) << bytes;
    }
    // Runs the given path with /V, whose one line of output shows that the real program was
    // reached. Standard output, handle 1, goes to a file and is kept in printed.
    pcsim::dos::ExecResult run(const std::string& path) {
        std::vector<std::string> args = {"/V"};
        tfwtest::Redirect out(t.m(), 1, "D:\\OUT.TXT");
        pcsim::dos::ExecResult r = pcsim::dos::exec(t.m(), path, args);
        printed = out.text();
        return r;
    }
    Tlock t;
    std::string printed;
};

// The stub is first started from D:, a host directory, then from a diskette image, to show that it
// does not depend on where it is stored.
TEST_F(TlockStub, StartsFromAHostDirectoryAndFromACopyOnAnImage) {
    const std::string stub = pcsim::dos::stub_bytes("tlock");
    host_file("TLOCK.COM", stub);
    pcsim::dos::ExecResult r = run("D:\\TLOCK.COM");
    ASSERT_TRUE(r.started());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(printed, "TLOCK 1.05 3/28/90 VEBL\r\n");
    const pcsim::EndRecord* rec = t.m().last_end_record();
    ASSERT_NE(rec, nullptr);

    // Copied byte for byte onto a diskette image in B:, it still starts.
    const std::string image = t.m().dir() + "/b.img";
    ASSERT_TRUE(pcsim::storage::create_diskette_image(image, pcsim::storage::DisketteSize::m1_44, "COPY").ok);
    std::string error;
    // Drive number 1 is B:, counting from A: as 0.
    ASSERT_TRUE(pcsim::storage::insert_media(t.m(), 1, image, &error)) << error;
    // The copy is made through the simulated DOS drives, so the bytes pass through the image's own
    // file system.
    tfwtest::write_file(t.m(), "B:\\TLOCK.COM", tfwtest::read_file(t.m(), "D:\\TLOCK.COM"));
    r = run("B:\\TLOCK.COM");
    ASSERT_TRUE(r.started());
    EXPECT_EQ(printed, "TLOCK 1.05 3/28/90 VEBL\r\n");
}

// Each file differs from a working stub in one respect, and each must be refused with the same
// error.
TEST_F(TlockStub, AStubOfNoProgramIsNotAProgram) {
    const std::string full = pcsim::dos::stub_bytes("tlock");
    // The damaged files are one byte short or cut to five bytes. The others are well formed but
    // carry a name that must not resolve: unknown, with a path, empty or in capitals.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"UNKNOWN.COM", pcsim::dos::stub_bytes("nosuch")},
        {"TRUNC.COM", full.substr(0, full.size() - 1)},
        {"SIGN.COM", full.substr(0, 5)},
        {"PATH.COM", pcsim::dos::stub_bytes("../programs/tlock")},
        {"EMPTY.COM", pcsim::dos::stub_bytes("")},
        {"UPPER.COM", pcsim::dos::stub_bytes("TLOCK")},
    };
    for (const auto& c : cases) {
        host_file(c.name, c.bytes);
        pcsim::dos::ExecResult r = run(std::string("D:\\") + c.name);
        EXPECT_EQ(r.error, pcsim::dos::StartError::not_a_program) << c.name;
    }
    // The stub is now intact and only its program is gone, so the refusal comes from the store and
    // not from the file's contents.
    std::filesystem::remove(t.m().dir() + "/programs/tlock");
    host_file("TLOCK.COM", full);
    EXPECT_EQ(run("D:\\TLOCK.COM").error, pcsim::dos::StartError::not_a_program) << "no program in the store";
}

}  // namespace
