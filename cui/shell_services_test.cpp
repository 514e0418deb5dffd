// The shell's services: the allocation's failure path ends the program with exit code 130 after
// shutting the library down and showing its message.

#include "cui/shell_services.hpp"

#include "cui/test_support.hpp"

namespace cuitest {
namespace {

// Kept outside the fixture because the callback is a plain function pointer, so its lambda can
// capture nothing.
int gave_back = 0;

class CuiShellServices : public CuiTest {
  protected:
    // The base fixture has already installed its own services; these replace them.
    CuiShellServices() {
        cui_set_services(cui_shell_services());
        cui_shell_set_budget(-1);
        gave_back = 0;
        cui_shell_set_before_exit([] { ++gave_back; });
    }
    ~CuiShellServices() override { cui_shell_set_budget(-1); }

    // Runs the body; true when the program ended with exit code 130.
    template <class F>
    bool ends_with_130(F body) {
        // The base fixture's terminate handler throws a runtime_error carrying the exit code,
        // which is how the end of the program is seen here. Another code gives false, as does a
        // body that returns.
        try {
            body();
        } catch (const std::runtime_error& e) {
            return std::string(e.what()).find("code 130") != std::string::npos;
        }
        return false;
    }
};

TEST_F(CuiShellServices, AllocationsAreZeroedAndFreed) {
    cui_services s = cui_shell_services();
    auto* p = static_cast<uint8_t*>(s.mem_alloc_or_die(100, 3));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 300; ++i) EXPECT_EQ(p[i], 0);
    EXPECT_EQ(s.mem_free(p), nullptr);
    EXPECT_EQ(s.mem_free(nullptr), nullptr);
    const char* t = "text";
    EXPECT_EQ(s.text_lock(t), t);
}

TEST_F(CuiShellServices, MoreThan65535BytesEndsTheProgramEvenWithMemoryFree) {
    ASSERT_EQ(cui_init(0), 0);
    cui_handle h = cui_create(kCuiDialog, 0, "Busy", nullptr, group("Text", {}), ok_cancel());
    ASSERT_EQ(cui_display(h), 0);
    // The key is queued beforehand because the failure path waits for one.
    keys("Enter");
    // 300 times 300 is 90000 bytes, refused for its size alone since the budget is unlimited.
    EXPECT_TRUE(ends_with_130([] { cui_shell_services().mem_alloc_or_die(300, 300); }));
    EXPECT_EQ(gave_back, 1);
    // The message opens with a newline, so its text starts on row 1.
    EXPECT_EQ(find_row("There is not enough memory left in the computer to"), 1) << dump();
    EXPECT_EQ(find_row("continue. The current utility will be halted."), 2);
    EXPECT_EQ(find_row("Press any key to continue."), 3);
    EXPECT_EQ(find_row("Busy"), -1) << "the library was shut down first";
    EXPECT_EQ(keys_left(), 0u) << "a key was waited for";
    EXPECT_TRUE(changed_vectors().empty()) << "INT 1Bh and 1Ch back";
}

TEST_F(CuiShellServices, ExhaustedBudgetEndsTheProgramFromInsideTheLibrary) {
    ASSERT_EQ(cui_init(0), 0);
    // Set after cui_init, so that only the screen's creation meets the limit.
    cui_shell_set_budget(64);
    keys("Enter");
    EXPECT_TRUE(ends_with_130(
        [this] { cui_create(kCuiDialog, 0, "Never", nullptr, group("Text", {}), ok_cancel()); }));
    EXPECT_EQ(m().vector(0x1C), start_vectors_[0x1C]);
    EXPECT_EQ(m().vector(0x1B), start_vectors_[0x1B]);
}

TEST_F(CuiShellServices, StatusPopupWithoutMemoryForItsBackgroundEndsTheProgramInTheShowCall) {
    ASSERT_EQ(cui_init(0), 0);
    // A budget of 0 is a real limit, unlike -1. The popup for this text is 15 by 5, and its
    // background needs 17 * 6 cells of 2 bytes, 204 in all.
    cui_shell_set_budget(0);
    keys("Enter");
    EXPECT_TRUE(ends_with_130([] { cui_status_show("Please wait"); }));
    EXPECT_EQ(gave_back, 1);
    EXPECT_EQ(m().vector(0x1C), start_vectors_[0x1C]) << "the tick is unhooked before any of it runs";
}

}  // namespace
}  // namespace cuitest
