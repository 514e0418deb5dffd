// The loader of the i860 programs against good and bad COFF files, in the test process's program.
#include "modules/i86_tst/i86coff.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "modules/i86_tst/i86msg.hpp"
#include "platform/devices/i860_programs.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/tests/test_support.hpp"
#include "window/tmlang.hpp"

namespace {

namespace i860 = pcsim::i860;

// Load address given to the loader; the bytes looked at afterwards are read from here too.
constexpr uint32_t kLoad = 0x70000;

// Gives each test its own machine with the loader's message table. bind_ is initialised from dm_,
// so dm_ must stay declared before it; it is also destroyed after it.
class I86Coff : public ::testing::Test {
  protected:
    pcsim::Machine& m() { return dm_.m(); }
    std::vector<uint8_t> dest(size_t n) {
        std::vector<uint8_t> v;
        for (uint32_t i = 0; i < n; ++i) v.push_back(m().mem().read8(kLoad + i));
        return v;
    }
    tfwtest::DosMachine dm_;
    pcsim::MachineBinding bind_{dm_.m()};
    const char* const* msgs_ = tm_msg_get(i86_lng_msg);
};

// Writes v low byte first, the order of the header fields: FFFFFFF0h becomes F0 FF FF FF. There is
// no bounds check, so at + 4 must lie inside f.
void put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (8 * i));
}

// A null result means the load went well. The second load checks only that result, since the text
// is already in place from the first one.
TEST_F(I86Coff, TheMainProgramsTextGoesToTheLoadAddress) {
    std::span<const uint8_t> image = i860::main_image();
    EXPECT_EQ(i86_coff_load(image, kLoad, 4080, msgs_), nullptr);
    std::span<const uint8_t> text = i860::main_text();
    EXPECT_EQ(dest(text.size()), std::vector<uint8_t>(text.begin(), text.end()));

    std::vector<uint8_t> older(image.begin(), image.end());
    older[0] = 0x4C;  // the other magic the loader takes
    EXPECT_EQ(i86_coff_load(older, kLoad, 4080, msgs_), nullptr);
}

// Each case starts from a fresh copy of the image with one thing changed, so a message can be put
// down to that change.
TEST_F(I86Coff, ABadFileGetsItsMessageAndNothingIsCopied) {
    // This must stay a constant expression: the lambdas use it without capturing it, and only a
    // lambda without captures converts to the plain function pointer in Case.
    const size_t section = i860::kFileHeaderBytes + i860::kOptionalHeaderBytes;
    struct Case {
        const char* what;
        void (*spoil)(std::vector<uint8_t>&);
        size_t room;
        int msg;
    } cases[] = {
        {"wrong magic", [](std::vector<uint8_t>& f) { f[0] = 0x4E; }, 4080, kMsgBadMagic},
        {"no bit 1", [](std::vector<uint8_t>& f) { f[i860::kFlagsAt] &= uint8_t(~0x02); }, 4080,
         kMsgUnresolved},
        {"no text flag", [](std::vector<uint8_t>& f) { f[section + i860::kSectionFlagsAt] = 0x40; }, 4080,
         kMsgNotExecutable},
        {"section past the image",
         [](std::vector<uint8_t>& f) { put32(f, section + i860::kSectionSizeAt, uint32_t(f.size())); },
         0x10000, kMsgNotExecutable},
        {"data offset past the image",
         [](std::vector<uint8_t>& f) { put32(f, section + i860::kSectionDataAt, 0xFFFFFFF0u); }, 0x10000,
         kMsgNotExecutable},
        {"too big for its buffer", [](std::vector<uint8_t>&) {}, 1055, kMsgNotExecutable},
        {"headers cut short", [](std::vector<uint8_t>& f) { f.resize(40); }, 4080, kMsgNotExecutable},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> f(i860::main_image().begin(), i860::main_image().end());
        c.spoil(f);
        // A5h is a fill to compare against: a loader that copied first and checked later would
        // leave text among the 2048 bytes.
        for (uint32_t i = 0; i < 2048; ++i) m().mem().write8(kLoad + i, 0xA5);
        EXPECT_STREQ(i86_coff_load(f, kLoad, c.room, msgs_), msgs_[c.msg]) << c.what;
        EXPECT_EQ(dest(2048), std::vector<uint8_t>(2048, 0xA5)) << c.what;
    }
}

// This image names its own address in the section header, so load address and room are passed as
// 0. The first address fails by its end: 8 + 96 = 104 bytes from the reset address, where 100 are
// allowed.
TEST_F(I86Coff, AProgramForTheShadowMustFitItsHundredBytes) {
    const size_t section = i860::kFileHeaderBytes + i860::kOptionalHeaderBytes;
    std::vector<uint8_t> f(i860::reset_image().begin(), i860::reset_image().end());
    put32(f, section + i860::kSectionAddressAt,
          i860::kResetAddress + 8);  // 96 bytes from FFFFFF08h: past 100
    EXPECT_STREQ(i86_coff_load(f, 0, 0, msgs_), msgs_[kMsgNotExecutable]);
    put32(f, section + i860::kSectionAddressAt, 0x00080000);  // not the shadow at all
    EXPECT_STREQ(i86_coff_load(f, 0, 0, msgs_), msgs_[kMsgNotExecutable]);
}

}  // namespace
