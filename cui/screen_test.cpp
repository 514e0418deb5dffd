// First light: a dialog with a text field, edited by keys.

#include "cui/test_support.hpp"

namespace cuitest {
namespace {

TEST_F(CuiTest, TextFieldTypedAndConfirmed) {
    ASSERT_EQ(cui_init(0), 0);
    char* name = buffer("", 20);
    cui_handle h = dialog({field(kCuiText, "Name", name, 10, 20)});
    keys("\"abc\" Enter");
    cui_result r = run(h);
    EXPECT_EQ(r.code, 1);
    EXPECT_STREQ(name, "abc");
    printf("%s", dump().c_str());
}

}  // namespace
}  // namespace cuitest
