// Free-text options: what the environment may put into the value, and a validator that sends the
// operator back into the field.
#include "apps/testhub/text_type.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testfw/tests/test_support.hpp"
#include "testfw/tmenv.hpp"
#include "testfw/tmparam.hpp"

namespace {

constexpr const char* kLettersAndDigits = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// param points to value and value to buffer within the same object, so a copy would still refer to
// the original. The buffer holds 8 characters and the terminator.
struct Option {
    char buffer[9] = "Field";
    tm_text_value value{buffer, 8, kLettersAndDigits, nullptr};
    tm_param param{"Station Name", 0, "OPT_STATION_NAME", 1, &tm_text_type, &value};
};

// A value with a forbidden character is refused whole, while one that is too long is cut:
// ABCDEFGHIJ becomes ABCDEFGH.
TEST(TextOption, ReadTakesOnlyValuesOfTheAllowedCharactersCutToTheMaximum) {
    struct Case {
        const char* env;  // null: not set
        const char* shown;
    } cases[] = {
        {nullptr, "Field"}, {"LINE3", "LINE3"},         {"LINE-3", "Field"},
        {"A B", "Field"},   {"ABCDEFGHIJ", "ABCDEFGH"},
    };
    for (const Case& c : cases) {
        // A new machine for each case, so that no variable is left from the last one.
        tfwtest::DosMachine dm;
        if (c.env) tfwtest::set_env(dm.m(), "OPT_STATION_NAME", c.env);
        Option o;
        o.param.type->read(&o.param);
        EXPECT_STREQ(o.buffer, c.shown) << (c.env ? c.env : "unset");
    }
}

// The validator is a plain function pointer with no context, so what it saw is kept here. A test
// clears it first.
std::vector<std::string>& validated() {
    static std::vector<std::string> seen;
    return seen;
}

int16_t needs_a_digit(const char* value) {
    validated().push_back(value);
    return std::string(value).find_first_of("0123456789") == std::string::npos ? 0 : 1;
}

// "ab" has no digit and reopens the field, then "x1" passes, which makes two validator calls.
TEST(TextOption, AValueTheValidatorRefusesReopensTheField) {
    tfwtest::DosMachine dm;
    validated().clear();
    Option o;
    o.value.validator = needs_a_digit;
    tfwtest::keys(dm.m(), "\"ab\" Esc \"x1\" Esc");
    o.param.type->edit(&o.param, nullptr);
    ASSERT_EQ(validated().size(), 2u);
    EXPECT_EQ(validated()[0], "ab");
    EXPECT_STREQ(o.buffer, validated()[1].c_str());
    EXPECT_NE(std::string(o.buffer).find('1'), std::string::npos) << o.buffer;
}

}  // namespace
