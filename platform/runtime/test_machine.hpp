#pragma once
// A throw-away machine for tests: a scratch directory in the build tree, the default profile in virtual time
// (or a profile the test gives), and the test process registered as its running program.

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/drives/scratch_dir.hpp"
#include "platform/machine/profile.hpp"
#include "platform/runtime/session.hpp"

namespace pcsim::testing {

// The default profile with the clock in virtual time; `edit` replaces text in it.
// A profile text with its first `from` replaced by `to`; a text without `from` fails the test.
inline std::string edited(std::string p, const std::string& from, const std::string& to) {
    auto at = p.find(from);
    if (at == std::string::npos) throw std::invalid_argument("not in the profile: " + from);
    p.replace(at, from.size(), to);
    return p;
}

inline std::string virtual_profile(const std::string& from = "", const std::string& to = "") {
    std::string p = edited(std::string(Profile::default_text()), "mode = \"real\"", "mode = \"virtual\"");
    return from.empty() ? p : edited(p, from, to);
}

class TestMachine {
  public:
    explicit TestMachine(const std::string& profile_text = virtual_profile()) {
        create_machine_dir({dir_.path()}, profile_text);
        SessionOptions o;
        o.machine_dir = dir_.path();
        session_ = Session::open(o);
        // Headless: a wait for a key the script lacks ends the test program instead of hanging.
        session_->machine().core().run_flags |= kRunHeadless;
        session_->machine().begin_process("TEST");
    }
    ~TestMachine() {
        if (session_->machine().slot() >= 0) session_->machine().end_process(TermType::normal, 0);
    }
    Machine& m() { return session_->machine(); }
    Session& session() { return *session_; }
    const std::string& dir() const { return dir_.path(); }

  private:
    drives::ScratchDir dir_{"pcsim-test"};  // removed last, also when a refused profile ends the constructor
    std::unique_ptr<Session> session_;
};

}  // namespace pcsim::testing
