// The module scan reaches DOS through INT 21h: a hook of the program sees its find-first and
// find-next, the trace records them, and what the hook answers is what the scan finds.
#include "apps/testhub/scan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/dos_test_support.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/tests/test_support.hpp"

namespace {

constexpr uint8_t kFindFirst = 0x4E;
constexpr uint8_t kFindNext = 0x4F;
constexpr uint16_t kNoMoreFiles = 0x12;

// Runs the scan directly, without testhub, and gives the names in list order. The strings are
// copies, so they outlive the list, which is ended here.
std::vector<std::string> scanned_names() {
    list_id* exes = nullptr;
    exe_list_build(&exes);
    std::vector<std::string> names;
    exe_rec r{};
    // r is both the record to continue after and the place for the next one, so each step
    // overwrites the name just copied.
    for (int more = list_get_first(exes, &r, sizeof r); more; more = list_get_after(exes, &r, &r, sizeof r))
        names.emplace_back(r.name);
    list_end(exes);
    return names;
}

// exe_list_build takes no machine, so one is bound while the test runs. dm is declared before
// binding_ because the binding is made from it and has to go first. README.TXT is there to be
// passed over.
class HubScan : public ::testing::Test {
  protected:
    HubScan() : binding_(dm.m()) {
        for (const char* name : {"/HDU_TST.EXE", "/VID_TST.EXE", "/README.TXT"})
            pcsim::dos::testing::write_host_file(dm.drive_b() + name, "x");
    }
    tfwtest::DosMachine dm;
    pcsim::MachineBinding binding_;
};

TEST_F(HubScan, AHookOnInt21hSeesTheFindCallsAndTheTraceRecordsThem) {
    pcsim::Machine& m = dm.m();
    std::vector<uint8_t> seen;
    std::string pattern;
    pcsim::Hook hook = m.hook_vector(0x21, [&](pcsim::Regs& r, const pcsim::Chain& next) {
        seen.push_back(r.ah());
        if (r.ah() == kFindFirst) {
            // DS:DX points to the search pattern, which ends at a zero byte.
            for (uint16_t i = 0; char c = char(pcsim::peekb({r.ds, uint16_t(r.dx() + i)})); ++i) pattern += c;
        }
        // Passing the call on lets DOS answer it, so the hook only watches.
        next(r);
    });
    // Taken just before the scan, so that earlier calls are not counted.
    const uint64_t since = m.trace().total();
    std::vector<std::string> names = scanned_names();
    m.unhook(hook);

    EXPECT_EQ(names, (std::vector<std::string>{"HDU_TST.EXE", "VID_TST.EXE"}));
    EXPECT_EQ(pattern, "*.exe");
    EXPECT_EQ(std::count(seen.begin(), seen.end(), kFindFirst), 1);
    // Find-first gives one file, the first find-next the other, and the second find-next reports
    // the end. That makes the three traced calls below.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), kFindNext), 2);
    int traced = 0;
    for (const pcsim::TraceEntry& e : m.trace().since(since)) {
        // The high byte of the traced value is AH, the DOS function number.
        uint8_t ah = uint8_t(e.value >> 8);
        if (e.kind == uint8_t(pcsim::TraceKind::interrupt) && e.port == 0x21 &&
            (ah == kFindFirst || ah == kFindNext))
            ++traced;
    }
    EXPECT_EQ(traced, 3);
}

TEST_F(HubScan, WhatTheHookAnswersIsWhatTheScanFinds) {
    pcsim::Machine& m = dm.m();
    pcsim::Hook hook = m.hook_vector(0x21, [&](pcsim::Regs& r, const pcsim::Chain& next) {
        // Just find-first is answered here. Other calls go on to DOS.
        if (r.ah() != kFindFirst) return next(r);
        r.set_ax(kNoMoreFiles);
        // The carry flag marks the call as failed, with the error code in AX.
        r.set_cf(true);
    });
    EXPECT_TRUE(scanned_names().empty());
    m.unhook(hook);
    // The files were there all along: without the hook the same scan finds both.
    EXPECT_EQ(scanned_names().size(), 2u);
}

}  // namespace
