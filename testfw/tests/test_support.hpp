#pragma once
// Helpers for the framework's tests: a machine in virtual time whose test process runs as a DOS
// program, its environment, redirected standard handles, files read back through DOS, key scripts
// and the trace.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/test_support.hpp"
#include "platform/bios/key_script_feed.hpp"
#include "platform/dos/environment.hpp"
#include "platform/dos/exec.hpp"
#include "platform/dos/file_services.hpp"
#include "platform/dos/kernel.hpp"
#include "platform/dos/layout.hpp"
#include "platform/dos/process.hpp"
#include "platform/input/key_script.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/runtime/test_machine.hpp"
#include "platform/storage/drive_media.hpp"
#include "testfw/tmstate.hpp"

namespace tfwtest {

using pcsim::testing::TestMachine;

// The test process as a DOS program of its own (a PSP with an environment), unless it is one.
inline void make_dos_program(pcsim::Machine& m) {
    if (pcsim::dos::kernel(m).own_psp != 0) return;
    pcsim::dos::ChildSpec spec;
    spec.dos_path = "C:\\TEST.EXE";
    auto r = pcsim::dos::start_program(m, spec);
    ASSERT_TRUE(r.ok()) << "no DOS program for the test";
}

// A program of its own for a death test's child, so that its end (in the shared state) leaves
// the test process's program running for the cases after it.
inline void start_child_program(pcsim::Machine& m) {
    pcsim::dos::ChildSpec spec;
    spec.dos_path = "C:\\CHILD.EXE";
    auto r = pcsim::dos::start_program(m, spec);
    ASSERT_TRUE(r.ok()) << "no DOS program for the child";
}

// The test process's program runs with diskette drives A: and B: (host directories of the machine)
// and B: current; the hard disk's image is not made.
class DosMachine {
  public:
    explicit DosMachine(const std::string& profile = pcsim::testing::virtual_profile()) : tm_(profile) {
        testfw_state_reset();
        pcsim::Machine& m = tm_.m();
        const char* dirs[2] = {"diskettes/setup", "diskettes/test"};
        for (uint8_t d = 0; d < 2; ++d) {
            std::filesystem::create_directories(tm_.dir() + "/" + dirs[d]);
            std::string error;
            EXPECT_TRUE(pcsim::storage::insert_media(m, d, dirs[d], &error)) << error;
        }
        make_dos_program(m);
        pcsim::dos::set_current_drive(m, 1);
    }
    // The host directory of drive B:.
    std::string drive_b() const { return tm_.dir() + "/diskettes/test"; }
    pcsim::Machine& m() { return tm_.m(); }
    TestMachine& tm() { return tm_; }
    const TestMachine& tm() const { return tm_; }

  private:
    TestMachine tm_;
};

inline void set_env(pcsim::Machine& m, const std::string& name, const std::string& value) {
    ASSERT_EQ(pcsim::dos::set_env(m, name, value), pcsim::dos::EnvError::none) << name;
}

// A DOS file's bytes, or "<missing>".
inline std::string read_file(pcsim::Machine& m, const std::string& path) {
    auto h = pcsim::dos::open_file(m, path, pcsim::dos::open_mode::read);
    if (!h.ok()) return "<missing>";
    std::string out;
    uint8_t buf[512];
    for (;;) {
        auto r = pcsim::dos::read_handle(m, h.value, buf);
        if (!r.ok() || r.value == 0) break;
        out.append(reinterpret_cast<const char*>(buf), r.value);
    }
    pcsim::dos::close_handle(m, h.value);
    return out;
}

inline void write_file(pcsim::Machine& m, const std::string& path, const std::string& bytes) {
    auto h = pcsim::dos::create_file(m, path);
    ASSERT_TRUE(h.ok()) << path;
    pcsim::dos::write_handle(m, h.value,
                             std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    pcsim::dos::close_handle(m, h.value);
}

// Sends a standard handle (1 or 2) to a file for the life of the object, then puts it back.
class Redirect {
  public:
    Redirect(pcsim::Machine& m, uint16_t handle, std::string path)
        : m_(m), handle_(handle), path_(std::move(path)) {
        auto saved = pcsim::dos::dup_handle(m, handle);
        saved_ = saved.value;
        auto f = pcsim::dos::create_file(m, path_);
        EXPECT_TRUE(f.ok()) << path_;
        pcsim::dos::dup2_handle(m, f.value, handle);
        pcsim::dos::close_handle(m, f.value);
    }
    ~Redirect() { restore(); }
    // Puts the handle back and returns what went to the file.
    std::string text() {
        restore();
        return read_file(m_, path_);
    }

  private:
    void restore() {
        if (restored_) return;
        restored_ = true;
        pcsim::dos::dup2_handle(m_, saved_, handle_);
        pcsim::dos::close_handle(m_, saved_);
    }
    pcsim::Machine& m_;
    uint16_t handle_;
    std::string path_;
    uint16_t saved_ = 0;
    bool restored_ = false;
};

// Loads a key script; the run is headless, so keys go out as the program waits.
inline void keys(pcsim::Machine& m, const char* script) {
    auto parsed = pcsim::input::parse_key_script(script, "keys");
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    pcsim::input::load_into(pcsim::key_script_store(m), parsed.script());
    m.core().run_flags |= pcsim::kRunHeadless;
}

// A program run headless with a key script, its standard output sent to a file of drive D:.
struct ProgramRun {
    int exit_code = -1;
    bool script_out = false;  // the program waited for a key the script does not have
    std::string out;          // what it wrote to standard output
    uint64_t trace_from = 0;  // the trace's first entry of the run
};
inline ProgramRun run_program(pcsim::Machine& m, const std::string& path,
                              const std::vector<std::string>& args, const std::string& script) {
    struct ScriptOut {};
    keys(m, script.c_str());
    m.set_terminate_handler([](pcsim::TermType t, uint8_t) {
        if (t == pcsim::TermType::script_exhausted) throw ScriptOut{};
    });
    ProgramRun r;
    r.trace_from = m.trace().total();
    {
        Redirect out(m, 1, "D:\\OUT.TXT");
        try {
            r.exit_code = pcsim::dos::exec(m, path, args).exit_code;
        } catch (const ScriptOut&) {
            r.script_out = true;
        }
        r.out = out.text();
    }
    m.set_terminate_handler(nullptr);
    return r;
}

inline std::string row(pcsim::Machine& m, int r, int from = 0, int to = 80) {
    return cltest::row_text(m, r, from, to);
}

// Screen rows that hold the text.
inline std::vector<int> rows_with(pcsim::Machine& m, const std::string& text) {
    std::vector<int> out;
    for (int r = 0; r < 25; ++r) {
        if (row(m, r).find(text) != std::string::npos) out.push_back(r);
    }
    return out;
}

}  // namespace tfwtest
