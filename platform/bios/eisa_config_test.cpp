// The EISA configuration memory: blocks made from the profile, read through INT 15h AX=D801h with
// its statuses (planted ones among them), and the profile entries that are refused.

#include "platform/devices/eisa_config.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/machine/error.hpp"
#include "platform/machine/machine.hpp"
#include "platform/runtime/test_machine.hpp"

namespace pcsim {
namespace {

// This text is also what profile_with searches for, so it must match the standard test profile
// character for character.
constexpr const char* kDefaultEntries =
    R"(eisa = [ { slot = 0, id = "KES0109" }, { slot = 0x12, irq = [15] } ])";

// Swaps the default eisa line for the given entries and adds the faults at the very end, because a
// TOML table header claims the lines that follow it.
std::string profile_with(const std::string& entries, const std::string& faults = "") {
    return testing::virtual_profile(kDefaultEntries, entries) + faults;
}

// The outcome of one D801h call: the carry flag, the status and the whole 320-byte buffer, whether
// or not the call wrote to it.
struct Read {
    bool cf;
    uint8_t ah;
    std::array<uint8_t, 320> block;
};

// D801h for `slot` and `function` into a buffer at 2000:0010 that starts filled with AAh.
Read read_function(Machine& m, uint8_t slot, uint8_t function) {
    // 2000h * 16 + 10h = 20010h, the physical address of the DS:SI pair set below.
    const uint32_t at = 0x20010;
    for (uint32_t i = 0; i < 320; ++i) m.mem().write8(at + i, 0xAA);
    Regs r;
    r.set_ax(0xD801);
    r.set_cx(uint16_t(function << 8 | slot));
    r.ds = 0x2000;
    r.set_si(0x0010);
    // Cleared beforehand, so a set carry on return must come from the handler.
    r.set_cf(false);
    m.intr(0x15, r);
    Read out{r.cf(), r.ah(), {}};
    for (uint32_t i = 0; i < 320; ++i) out.block[i] = m.mem().read8(at + i);
    return out;
}

using Bytes = std::vector<std::pair<int, int>>;

// The bytes of a block that are not zero, as {offset, value} pairs.
Bytes nonzero(const std::array<uint8_t, 320>& b) {
    Bytes out;
    for (int i = 0; i < 320; ++i)
        if (b[size_t(i)]) out.push_back({i, b[size_t(i)]});
    return out;
}

// Each case starts its own machine from a profile and makes one read. Expected blocks are listed
// by their non-zero bytes, so anything unlisted must be zero; where nothing should be copied, the
// AAh filling must survive.
TEST(EisaConfigMemory, ReadsAnswerTheProfilesBlocksAndTheirStatuses) {
    // An ID packs three letters into 5 bits each: K = 11, E = 5 and S = 19 give 2Ch B3h, and the
    // digits 0109 follow as 01h 09h. Selections start at byte 8. With IRQs present byte 22h holds
    // 04h, and their entries start at B2h, two bytes apart, with bit 7 set on each but the last:
    // 11 and 5 become 8Bh at B2h and 05h at B4h. A slot listed twice gets functions 0 and 1 in the
    // order given.
    struct Case {
        const char* what;
        std::string entries;
        std::string faults;
        uint8_t slot, function;
        bool cf;
        uint8_t ah;
        // Kept apart from cf, since a planted 87h reports an error and still copies the block, if
        // the slot has one.
        bool copied;
        Bytes bytes;
    } cases[] = {
        {"the default system board",
         kDefaultEntries,
         "",
         0,
         0,
         false,
         0x00,
         true,
         {{0, 0x2C}, {1, 0xB3}, {2, 0x01}, {3, 0x09}}},
        {"the default i860 function",
         kDefaultEntries,
         "",
         0x12,
         0,
         false,
         0x00,
         true,
         {{0x22, 0x04}, {0xB2, 15}}},
        {"a slot above 63", kDefaultEntries, "", 64, 0, true, 0x80, false, {}},
        {"slot FFh", kDefaultEntries, "", 0xFF, 0, true, 0x80, false, {}},
        {"an empty slot", kDefaultEntries, "", 3, 0, true, 0x83, false, {}},
        {"a function past the slot's count", kDefaultEntries, "", 0x12, 1, true, 0x81, false, {}},
        {"selections and two IRQs",
         R"(eisa = [ { slot = 5, id = "KES1021", selections = [1, 2, 0xFF], irq = [11, 5] } ])",
         "",
         5,
         0,
         false,
         0x00,
         true,
         {{0, 0x2C},
          {1, 0xB3},
          {2, 0x10},
          {3, 0x21},
          {8, 1},
          {9, 2},
          {10, 0xFF},
          {0x22, 0x04},
          {0xB2, 0x8B},
          {0xB4, 5}}},
        {"a slot's second function",
         "eisa = [ { slot = 7, irq = [3] }, { slot = 1, irq = [9] }, { slot = 7, selections = [4] } ]",
         "",
         7,
         1,
         false,
         0x00,
         true,
         {{8, 4}}},
        {"a later slot behind an earlier one given after it",
         "eisa = [ { slot = 7, irq = [3] }, { slot = 1, irq = [9] }, { slot = 7, selections = [4] } ]",
         "",
         1,
         0,
         false,
         0x00,
         true,
         {{0x22, 4}, {0xB2, 9}}},
        {"seven IRQs",
         "eisa = [ { slot = 2, irq = [1, 2, 3, 4, 5, 6, 7] } ]",
         "",
         2,
         0,
         false,
         0x00,
         true,
         {{0x22, 4},
          {0xB2, 0x81},
          {0xB4, 0x82},
          {0xB6, 0x83},
          {0xB8, 0x84},
          {0xBA, 0x85},
          {0xBC, 0x86},
          {0xBE, 7}}},
        {"a planted status for the whole slot",
         kDefaultEntries,
         "[[faults.eisa_read]]\nslot = 0x12\nstatus = 0x82\n",
         0x12,
         0,
         true,
         0x82,
         false,
         {}},
        {"a planted status for another function",
         kDefaultEntries,
         "[[faults.eisa_read]]\nslot = 0\nfunction = 1\nstatus = 0x84\n",
         0,
         0,
         false,
         0x00,
         true,
         {{0, 0x2C}, {1, 0xB3}, {2, 0x01}, {3, 0x09}}},
        {"a planted status for slot 0 function 0",
         kDefaultEntries,
         "[[faults.eisa_read]]\nslot = 0\nfunction = 0\nstatus = 0x80\n",
         0,
         0,
         true,
         0x80,
         false,
         {}},
        {"87h still copies the block",
         kDefaultEntries,
         "[[faults.eisa_read]]\nslot = 0x12\nstatus = 0x87\n",
         0x12,
         0,
         true,
         0x87,
         true,
         {{0x22, 0x04}, {0xB2, 15}}},
        {"87h on an empty slot copies nothing",
         kDefaultEntries,
         "[[faults.eisa_read]]\nslot = 9\nstatus = 0x87\n",
         9,
         0,
         true,
         0x87,
         false,
         {}},
        {"no entries at all", "eisa = []", "", 0, 0, true, 0x83, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TestMachine tm(profile_with(c.entries, c.faults));
        Read r = read_function(tm.m(), c.slot, c.function);
        EXPECT_EQ(r.cf, c.cf);
        EXPECT_EQ(r.ah, c.ah);
        if (c.copied) {
            EXPECT_EQ(nonzero(r.block), c.bytes);
        } else {
            for (uint8_t b : r.block) ASSERT_EQ(b, 0xAA) << "the buffer is left as it was";
        }
    }
}

// Without EISA the device does not exist at all, and INT 15h answers D800h to D803h with carry set
// and 86h, the usual status for an unsupported function.
TEST(EisaConfigMemory, AMachineWithoutEisaAnswersEveryD8FunctionAsUnsupported) {
    testing::TestMachine tm(testing::virtual_profile("eisa = true ", "eisa = false "));
    EXPECT_EQ(tm.m().find_device<EisaConfig>(), nullptr);
    for (uint16_t ax : {uint16_t(0xD800), uint16_t(0xD801), uint16_t(0xD802), uint16_t(0xD803)}) {
        Regs r;
        r.set_ax(ax);
        tm.m().intr(0x15, r);
        EXPECT_TRUE(r.cf()) << std::hex << ax;
        EXPECT_EQ(r.ah(), 0x86) << std::hex << ax;
    }
}

TEST(EisaConfigMemory, TheStoreIsMadeOnceAndKeptAcrossAPowerOn) {
    testing::TestMachine tm;
    EisaConfig& store = *tm.m().find_device<EisaConfig>();
    // Byte 10h is zero in the block made from the profile. If the second power-on rebuilt the
    // store, the 5Ah would be gone.
    store.state().blocks[0][0x10] = 0x5A;
    tm.m().power_on_devices();
    EXPECT_EQ(read_function(tm.m(), 0, 0).block[0x10], 0x5A);
}

TEST(EisaConfigMemory, StoringASlotMovesTheLaterSlotsAndKeepsTheLimit) {
    testing::TestMachine tm(profile_with("eisa = [ { slot = 1, irq = [1] }, { slot = 3, irq = [3] } ]"));
    EisaConfig& store = *tm.m().find_device<EisaConfig>();
    // 325 bytes need two blocks of 320. The second holds the last 5, at offsets 0 to 4, and zeros
    // from offset 5.
    std::vector<uint8_t> two(320 + 5, 0x11);
    ASSERT_TRUE(store.store_slot(2, two));
    EXPECT_EQ(store.function_count(2), 2);
    EXPECT_EQ(store.block(2, 1)[4], 0x11);
    EXPECT_EQ(store.block(2, 1)[5], 0x00) << "the last block is padded with zeros";
    // Slot 3 lies behind slot 2 in the store, so its block had to move when slot 2 grew. It must
    // be found again both now and after slot 2 is emptied.
    EXPECT_EQ(store.block(3, 0)[0xB2], 3);
    // Storing no bytes removes the slot's blocks.
    ASSERT_TRUE(store.store_slot(2, {}));
    EXPECT_EQ(store.function_count(2), 0);
    EXPECT_EQ(store.block(3, 0)[0xB2], 3);
    // 127 blocks beside the one each in slots 1 and 3 make 129, over the limit of 128. In slot 1
    // they replace its single block, and 127 + 1 = 128 still fits.
    std::vector<uint8_t> full(320 * 127, 0x22);
    EXPECT_FALSE(store.store_slot(5, full)) << "129 blocks in all";
    EXPECT_EQ(store.function_count(5), 0);
    EXPECT_TRUE(store.store_slot(1, full)) << "slot 1's block is replaced: 128 in all";
    store.clear(0x1234);
    EXPECT_EQ(store.last_clear(), 0x1234);
    EXPECT_EQ(store.function_count(1), 0);
    EXPECT_EQ(store.function_count(3), 0);
}

// D802h with BX, or D803h with the CX bytes at 3000:0000 filled with `fill`.
Regs write_call(Machine& m, uint16_t ax, uint16_t bx_or_cx, uint8_t fill = 0x5C) {
    // The two functions take their argument differently: D802h a value in BX, D803h a byte count
    // in CX with the data at DS:SI. The count alone decides how much of the buffer is filled
    // first.
    Regs r;
    r.set_ax(ax);
    if (ax == 0xD802) {
        r.set_bx(bx_or_cx);
    } else {
        for (uint32_t i = 0; i < bx_or_cx; ++i) m.mem().write8(0x30000 + i, fill);
        r.set_cx(bx_or_cx);
        r.ds = 0x3000;
        r.set_si(0);
    }
    // Set beforehand, so a clear carry on return must come from the handler.
    r.set_cf(true);
    m.intr(0x15, r);
    return r;
}

// D803h is given no slot number. After a clear the first call writes slot 0 and each further call
// the next slot, so a call with no bytes is how a slot is left empty.
TEST(EisaConfigMemory, ClearAndSlotWritesFillTheSlotsInTurn) {
    testing::TestMachine tm;
    Machine& m = tm.m();
    EisaConfig& store = *m.find_device<EisaConfig>();
    Regs clear = write_call(m, 0xD802, 0x4321);
    EXPECT_FALSE(clear.cf());
    EXPECT_EQ(clear.ah(), 0);
    EXPECT_EQ(store.last_clear(), 0x4321);
    EXPECT_EQ(read_function(m, 0, 0).ah, 0x83) << "every slot is empty";

    // 321 bytes are one more than a block, so the last byte becomes byte 0 of function 1.
    EXPECT_FALSE(write_call(m, 0xD803, 321, 0x11).cf()) << "slot 0: two blocks";
    EXPECT_FALSE(write_call(m, 0xD803, 0).cf()) << "slot 1 stays empty";
    Regs third = write_call(m, 0xD803, 5, 0x33);
    EXPECT_FALSE(third.cf());
    EXPECT_EQ(third.ah(), 0);
    EXPECT_EQ(store.function_count(0), 2);
    EXPECT_EQ(read_function(m, 0, 1).block[0], 0x11);
    EXPECT_EQ(read_function(m, 0, 1).block[1], 0x00) << "the last block is padded with zeros";
    EXPECT_EQ(store.function_count(1), 0);
    EXPECT_EQ(read_function(m, 2, 0).block[4], 0x33);
}

TEST(EisaConfigMemory, SlotWritesPastTheStoreOrAfterThePlantedCountFail) {
    testing::TestMachine tm;
    Machine& m = tm.m();
    EisaConfig& store = *m.find_device<EisaConfig>();
    write_call(m, 0xD802, 0);
    // Empty writes use up the slots 0 to 63 without using any blocks, so the next failure can only
    // be about the slot number.
    for (int slot = 0; slot < 64; ++slot) ASSERT_FALSE(write_call(m, 0xD803, 0).cf()) << slot;
    Regs past = write_call(m, 0xD803, 10);
    EXPECT_TRUE(past.cf());
    EXPECT_EQ(past.ah(), 0x85) << "past slot 63";

    write_call(m, 0xD802, 0);
    // 100 blocks fit, and 29 more would make 129. The second write must fail as a whole and leave
    // slot 1 empty.
    ASSERT_FALSE(write_call(m, 0xD803, 320 * 100).cf());
    Regs full = write_call(m, 0xD803, 320 * 29, 0x77);
    EXPECT_TRUE(full.cf());
    EXPECT_EQ(full.ah(), 0x85) << "129 blocks";
    EXPECT_EQ(store.function_count(1), 0) << "nothing written";

    // With the planted count of 2 the first two slot writes succeed and the third fails with 84h,
    // storing nothing in slot 2.
    testing::TestMachine planted(testing::virtual_profile() + "\n[faults]\neisa_write_fail_after = 2\n");
    Machine& p = planted.m();
    write_call(p, 0xD802, 0);
    EXPECT_FALSE(write_call(p, 0xD803, 4).cf());
    EXPECT_FALSE(write_call(p, 0xD803, 4).cf());
    Regs third = write_call(p, 0xD803, 4);
    EXPECT_TRUE(third.cf());
    EXPECT_EQ(third.ah(), 0x84);
    EXPECT_EQ(p.find_device<EisaConfig>()->function_count(2), 0);
    // Starting a new run resets the planted count without a new power-on, so the next write goes
    // through.
    p.begin_run_devices();
    EXPECT_FALSE(write_call(p, 0xD803, 4).cf()) << "a new run counts again";
}

// Each bad profile must make the machine's construction throw. The message has to contain the key
// with its reason and also the profile's file name followed by a colon.
TEST(EisaConfigMemory, OutOfRangeEntriesAreRefusedWithFileLineAndKey) {
    struct Bad {
        std::string entries, faults;
        std::string expect;
    } bad[] = {
        {"eisa = [ { slot = 64 } ]", "", "slot: EISA configuration slots are 0-63"},
        {"eisa = [ { slot = -1 } ]", "", "slot: EISA configuration slots are 0-63"},
        {"eisa = [ { id = \"KES0109\" } ]", "", "slot: an EISA function needs its slot"},
        {"eisa = [ { slot = 0, id = \"kes0109\" } ]", "", "id: expected three capital letters"},
        {"eisa = [ { slot = 0, irq = [16] } ]", "", "irq: IRQ numbers are 0-15"},
        {"eisa = [ { slot = 0, irq = [1, 2, 3, 4, 5, 6, 7, 8] } ]", "",
         "irq: a function has at most 7 IRQ entries"},
        {"eisa = [ { slot = 0, irq = [] } ]", "", "irq: give at least one IRQ"},
        {"eisa = [ { slot = 0, irq = 5 } ]", "", "irq: expected an array of integers"},
        {"eisa = [ { slot = 0, selections = [256] } ]", "", "selections: a byte is 0-255"},
        {"eisa = [ { slot = 0, selections = [0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0] } ]", "",
         "selections: a function has at most 26 selection bytes"},
        {"eisa = [ { slot = 0, ir = [1] } ]", "", "unknown key \"ir\""},
        {kDefaultEntries, "[[faults.eisa_read]]\nslot = 1\nstatus = 0x88\n", "status: statuses are 80h-87h"},
        {kDefaultEntries, "[[faults.eisa_read]]\nslot = 256\nstatus = 0x80\n", "slot: slots are 0-255"},
        {kDefaultEntries, "[[faults.eisa_read]]\nstatus = 0x80\n", "slot: a planted status needs its slot"},
        {kDefaultEntries, "[[faults.eisa_read]]\nslot = 1\n", "status: a planted status needs its status"},
        {kDefaultEntries, "[[faults.eisa_read]]\nslot = 1\nfunction = 300\nstatus = 0x80\n",
         "function: functions are 0-255"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.entries + " " + b.faults);
        try {
            testing::TestMachine tm(profile_with(b.entries, b.faults));
            // Reached only when the bad entry was accepted.
            ADD_FAILURE() << "accepted";
        } catch (const MachineError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(b.expect), std::string::npos) << what;
            EXPECT_NE(what.find("machine.toml:"), std::string::npos) << what;
        }
    }
    std::string many = "eisa = [";
    // The slot is i % 64, so each entry is valid by itself and several slots just get more
    // functions. Only the total of 129 is wrong, one above the limit.
    for (int i = 0; i < 129; ++i)
        many += std::string(i ? "," : "") + "{ slot = " + std::to_string(i % 64) + " }";
    try {
        testing::TestMachine tm(profile_with(many + "]"));
        ADD_FAILURE() << "129 blocks accepted";
    } catch (const MachineError& e) {
        EXPECT_NE(std::string(e.what()).find("at most 128 function blocks"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace pcsim
