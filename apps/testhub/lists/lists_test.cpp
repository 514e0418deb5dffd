// Keyed record lists: look-ups by key, re-adding, sorting, and the checks that end the program.
#include "apps/testhub/lists/lists.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "testfw/tests/test_support.hpp"

namespace {

struct Rec {
    int16_t key;
    char text[8];
};

// Gives just 0 or 1, which is enough because find tests for equality and not for an order.
int16_t by_key(const void* key, const void* record) {
    return static_cast<const Rec*>(key)->key == static_cast<const Rec*>(record)->key ? 0 : 1;
}

int by_text(const void* a, const void* b) {
    return std::strcmp(static_cast<const Rec*>(a)->text, static_cast<const Rec*>(b)->text);
}

// Gives each test a fresh list of Rec records matched by their key field. TearDown ends it, but
// skips a list that list_begin has not set.
class Lists : public ::testing::Test {
  protected:
    void SetUp() override { list_begin(by_key, sizeof(Rec), &list); }
    void TearDown() override {
        if (list) list_end(list);
    }
    void add(int16_t key, const char* text) {
        Rec r{key, {}};
        // Cuts longer texts to 7 characters plus the terminator, so strcmp and walk can rely on
        // the end.
        std::snprintf(r.text, sizeof r.text, "%s", text);
        list_add_last(list, &r, sizeof r);
    }
    // The records from first to last, as "key:text" words.
    std::string walk() {
        std::string out;
        Rec r{};
        // r serves as both key and output: each call finds the record just read, then overwrites r
        // with the one after it. A 0 after the last record ends the loop, and an empty list does
        // not enter it.
        for (int more = list_get_first(list, &r, sizeof r); more;
             more = list_get_after(list, &r, &r, sizeof r)) {
            if (!out.empty()) out += ' ';
            out += std::to_string(r.key) + ":" + r.text;
        }
        return out;
    }
    tfwtest::DosMachine dm;
    list_id* list = nullptr;
};

TEST_F(Lists, RecordsComeBackInOrderAndByKey) {
    Rec out{7, "none"};
    EXPECT_EQ(list_get_first(list, &out, sizeof out), 0);
    EXPECT_EQ(out.key, 7) << "nothing copied from an empty list";
    add(1, "one");
    add(2, "two");
    add(3, "three");
    EXPECT_EQ(walk(), "1:one 2:two 3:three");
    Rec key{2, {}};
    ASSERT_EQ(list_get_key(list, &key, &out, sizeof out), 1);
    EXPECT_STREQ(out.text, "two");
    key.key = 9;
    EXPECT_EQ(list_get_key(list, &key, &out, sizeof out), 0);
    key.key = 3;
    // 3 is the last record, so this gives 0; a key that is not in the list would end the program
    // instead.
    EXPECT_EQ(list_get_after(list, &key, &out, sizeof out), 0) << "after the last";
}

TEST_F(Lists, ReAddingAKeyMovesItsRecordToTheEnd) {
    add(1, "one");
    add(2, "two");
    // Key 1 is already stored, so its node is replaced and linked last: the count stays 2 and the
    // walk starts at key 2.
    add(1, "uno");
    EXPECT_EQ(list_number(list), 2);
    EXPECT_EQ(walk(), "2:two 1:uno");
    Rec upd{2, "deux"};
    list_update_rec(list, &upd, sizeof upd);
    EXPECT_EQ(walk(), "2:deux 1:uno");
    list_clear(list);
    EXPECT_EQ(list_number(list), 0);
    EXPECT_EQ(walk(), "");
    add(5, "five");
    EXPECT_EQ(walk(), "5:five") << "a cleared list takes records again";
}

TEST_F(Lists, SortOrdersTheRing) {
    add(1, "pear");
    list_sort(list, by_text);
    EXPECT_EQ(walk(), "1:pear");
    add(2, "apple");
    add(3, "quince");
    add(4, "fig");
    list_sort(list, by_text);
    EXPECT_EQ(walk(), "2:apple 4:fig 1:pear 3:quince");
    // Added after the sort, so it goes last and not between apple and fig; the list does not stay
    // sorted by itself.
    add(5, "banana");
    EXPECT_EQ(walk(), "2:apple 4:fig 1:pear 3:quince 5:banana") << "the ring still ends at the header";
}

TEST_F(Lists, WrongArgumentsEndTheProgramNamingTheEntryPoint) {
    Rec r{1, "one"};
    Rec out{};
    list_add_last(list, &r, sizeof r);
    list_id* ended = nullptr;
    list_begin(by_key, sizeof(Rec), &ended);
    // The copy's ring pointers still lead to the header inside ended, but they are not followed,
    // because the calls on it stop at the magic check.
    list_id copy = *ended;
    copy.magic = 0;  // what list_end leaves
    // Some calls hold several wrong arguments at once, to pin the order of the checks: list, then
    // pointers, then size.
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {"magic 0", [&] { list_end(&copy); }, "list_end:  invalid list id"},
        {"null list", [&] { list_number(nullptr); }, "list_number:  invalid list id"},
        {"magic before pointer", [&] { list_get_key(&copy, nullptr, &out, 2); },
         "list_get_key:  invalid list id"},
        {"pointer before size", [&] { list_get_first(list, nullptr, 2); }, "list_get_first:  NULL pointer"},
        {"size", [&] { list_add_last(list, &r, sizeof r - 1); }, "list_add_last:  record sizes don't match"},
        {"size on read", [&] { list_get_after(list, &r, &out, 1); },
         "list_get_after:  record sizes don't match"},
        {"missing key after",
         [&] {
             Rec k{9, {}};
             list_get_after(list, &k, &out, sizeof out);
         },
         "list_get_after:  record with key does not exist"},
        {"missing key update",
         [&] {
             Rec k{9, {}};
             list_update_rec(list, &k, sizeof k);
         },
         "list_update_rec:  record with key does not exist"},
        {"record size 0", [&] { list_begin(by_key, 0, &ended); }, "list_begin:  <in_rec_size> is 0"},
        {"no compare routine", [&] { list_begin(nullptr, 4, &ended); }, "list_begin:  NULL pointer"},
        {"no sort routine", [&] { list_sort(list, nullptr); }, "list_sort:  NULL pointer"},
    };
    const std::string err = dm.drive_b() + "/ERR.TXT";
    for (const Case& c : cases) {
        // Removed so that a case which writes nothing can't pass on the text left by the case
        // before.
        std::filesystem::remove(err);
        // The call ends its process, so the block runs in a child and the loop goes on in the
        // parent. Handle 2 is redirected to the file there, so the pattern stays empty and the
        // message is compared below.
        EXPECT_EXIT(
            {
                tfwtest::start_child_program(dm.m());
                tfwtest::Redirect to_file(dm.m(), 2, "B:\\ERR.TXT");
                c.call();
            },
            ::testing::ExitedWithCode(1), "")
            << c.name;
        std::ifstream in(err, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, std::string(c.text) + "\r\n") << c.name;
    }
    // Still a valid list here, since the failing calls ran in child processes; TearDown ends the
    // other one.
    list_end(ended);
}

}  // namespace
