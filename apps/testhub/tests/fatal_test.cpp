// The ways out of the test manager that do not pass through its menus: a record-list check that
// fails while the device table is installed still puts vector 61h back.
#include <gtest/gtest.h>

#include "apps/testhub/info_table.hpp"
#include "apps/testhub/lists/lists.hpp"
#include "apps/testhub/main.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/tests/test_support.hpp"
#include "testfw/tmhandlers.hpp"
#include "window/clfatal.hpp"

namespace {

TEST(HubFatal, AListErrorAfterTheTableIsInstalledPutsVector61Back) {
    tfwtest::DosMachine dm;
    const pcsim::FarPtr old{0x1234, 0x5678};
    tm_vector_put(kInfoVector, old);
    EXPECT_EXIT(
        {
            tm_cleanup_hook_set(testhub_cleanup);
            info_block_install();
            if (tm_vector_get(kInfoVector).seg == old.seg) std::_Exit(99);  // not installed
            list_number(nullptr);
        },
        ::testing::ExitedWithCode(1), "");
    // The child's machine memory is the test's.
    EXPECT_EQ(tm_vector_get(kInfoVector).seg, old.seg);
    EXPECT_EQ(tm_vector_get(kInfoVector).off, old.off);
}

}  // namespace
