// SYSTEM.SCI as nvload reads it: which files load, and which slots they give.
#include "utilities/nvload/sci_plan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nv {
namespace {

using Bytes = std::vector<uint8_t>;

// The length is written as given and not taken from the body, so that cut-off and oversized
// records can be built. 300 becomes 2Ch 01h.
Bytes record(uint8_t type, uint16_t length, const Bytes& body = {}) {
    Bytes r = {type, uint8_t(length), uint8_t(length >> 8)};
    r.insert(r.end(), body.begin(), body.end());
    return r;
}

// A header with the clear word 1234h and the records, its sum made right unless `sum_off` moves it.
Bytes sci(const std::vector<Bytes>& records, int sum_off = 0) {
    Bytes f(kSciHeader, 0);
    f[0] = 0x4C;
    f[1] = 0x69;
    f[4] = 0x34;
    f[5] = 0x12;
    for (const Bytes& r : records) f.insert(f.end(), r.begin(), r.end());
    // Taken after the records are in place, over the same range that plan_sci sums.
    uint16_t sum = 0;
    for (size_t i = 4; i < f.size(); ++i) sum = uint16_t(sum + f[i]);
    // Shifts only the stored sum; with 1 it is one too high while the other bytes stay valid.
    sum = uint16_t(sum + sum_off);
    f[2] = uint8_t(sum);
    f[3] = uint8_t(sum >> 8);
    return f;
}

TEST(SciPlan, WhichFilesLoadAndTheSlotsTheyGive) {
    // A0h and B0h are the first bytes that plan_sci drops, so the expected slots are {1, 2, 3} and
    // {9}.
    const Bytes a = {0xA0, 1, 2, 3}, b = {0xB0, 9};
    struct Case {
        const char* what;
        Bytes file;
        bool load;
        std::vector<Bytes> slots;
    };
    Bytes bad_signature = sci({record(1, 4, a)});
    // Byte 1 lies outside the summed range, so the sum stays right and only the signature can
    // cause the refusal.
    bad_signature[1] = 0x68;
    // The type 7 record states 300 bytes but brings none, and the record right behind its head
    // must still be found. The cut-off body states 10 bytes and has 4. The 2049-byte body is
    // complete, so its length alone refuses the file.
    const Case cases[] = {
        {"two slots, then the end",
         sci({record(1, 4, a), record(1, 2, b), record(0xFF, 0)}),
         true,
         {{1, 2, 3}, {9}}},
        {"no end record: the file's end ends it", sci({record(1, 4, a)}), true, {{1, 2, 3}}},
        {"an unknown type has no body", sci({record(7, 300), record(1, 2, b)}), true, {{9}}},
        {"records after the end are not read", sci({record(0xFF, 0), record(1, 2, b)}), true, {}},
        {"a body cut off ends the loading after the last whole record",
         sci({record(1, 2, b), record(1, 10, a)}),
         true,
         {{9}}},
        {"a head cut off ends it", sci({record(1, 2, b), Bytes{1, 5}}), true, {{9}}},
        {"a bad signature", bad_signature, false, {}},
        {"the sum off by one", sci({record(1, 4, a)}, 1), false, {}},
        {"a length of 0", sci({record(1, 0), record(1, 2, b)}), false, {}},
        {"a length above 2048", sci({record(1, 2049, Bytes(2049, 5))}), false, {}},
        {"a length of 2048 fits the buffer", sci({record(1, 2048, Bytes(2048, 5))}), true, {Bytes(2047, 5)}},
        {"shorter than the header", Bytes(105, 0), false, {}},
        {"empty", Bytes(), false, {}},
    };
    for (const Case& c : cases) {
        SciPlan p = plan_sci(c.file);
        EXPECT_EQ(p.load, c.load) << c.what;
        // For a refused file only load counts; its clear word and slots are not compared.
        if (!c.load) continue;
        EXPECT_EQ(p.clear_word, 0x1234) << c.what;
        EXPECT_EQ(p.slots, c.slots) << c.what;
    }
}

}  // namespace
}  // namespace nv
