// The format utility's own disk service and request builder on a test machine with the ESDI board:
// which requests the task-file service handles, passes on or refuses; the data boundary; the
// cylinder's high bits in DH for interface 4 and in CL for the others; the EISA scan.
#include <gtest/gtest.h>

#include <string>

#include "platform/devices/disk_test_support.hpp"
#include "testfw/tests/test_support.hpp"
#include "utilities/fmtdisk/fmt_state.hpp"

namespace {

// Gives each test a fresh simulated machine with one drive of 20 cylinders, 4 heads and 17
// sectors, and a fresh program state with that drive set to the task-file interface.
class FmtService : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string disk = pcsim::testing::tf_disk("hd0", images_.image("e.img", 20 * 4 * 17), 0, 20, 4, 17,
                                                   "cmos_type = 2\n");
        // 11 is the length of the text being replaced. If the helper stopped writing that text,
        // find would give npos and replace would throw.
        disk.replace(disk.find("kind = \"tf\""), 11, "kind = \"tf_esdi\"");
        dm_ = std::make_unique<tfwtest::DosMachine>(
            pcsim::testing::without_adapter(pcsim::testing::disk_profile(
                "[[slot]]\nnumber = 3\nboard = \"esdi\"\nid = \"WDC0002\"\n\n" + disk)));
        binding_ = std::make_unique<pcsim::MachineBinding>(dm_->m());
        // st() is one object for the whole process, so without this a test would inherit the
        // drives and flags of the one before it.
        fmt::st() = fmt::State{};
        fmt::st().hd_count = 1;
        fmt::st().drive[0].iface = fmt::kTaskFileEsdi;
    }
    void TearDown() override {
        // Runs while the machine is still bound, and also after tests that never installed the
        // service.
        fmt::tf_remove();
        binding_.reset();
    }
    pcsim::Machine& m() { return dm_->m(); }
    pcsim::Regs call(uint8_t ah, uint8_t al, uint8_t dl, uint8_t dh = 0, uint16_t bx = 0) {
        pcsim::Regs r;
        r.set_ah(ah);
        r.set_al(al);
        r.set_dl(dl);
        r.set_dh(dh);
        // Cylinder 0, sector 1; the buffer is 3000:bx.
        r.set_cx(0x0001);
        r.es = 0x3000;
        r.set_bx(bx);
        m().intr(0x13, r);
        return r;
    }

    pcsim::testing::DiskMachine images_;
    std::unique_ptr<tfwtest::DosMachine> dm_;
    std::unique_ptr<pcsim::MachineBinding> binding_;
};

TEST_F(FmtService, RequestsHandledPassedOnOrRefused) {
    int passed = 0;
    // Hooked before tf_install, so it sits beneath the service and counts just the requests that
    // the service passes on.
    pcsim::Hook counter = m().hook_vector(0x13, [&](pcsim::Regs& r, const pcsim::Chain& next) {
        ++passed;
        next(r);
    });
    fmt::tf_install();
    struct Case {
        uint8_t ah, al, dl, dh;
        uint16_t bx;
        bool passed_on;
        int status;  // -1: any
    };
    // The boundary rows rest on 512-byte sectors: 80h of them are exactly 64 KB, which fits a
    // segment from offset 0 but not from offset 8. 81h sectors are too many from any offset.
    const Case cases[] = {
        {0x00, 0, 0x80, 0, 0, true, -1},          {0x08, 0, 0x80, 0, 0, true, -1},
        {0x15, 0, 0x80, 0, 0, true, -1},          {0x02, 0, 0x00, 0, 0, true, -1},  // a diskette request
        {0x02, 1, 0x80, 0, 0, false, 0x00},       {0x04, 1, 0x80, 0, 0, false, 0x00},
        {0x0C, 0, 0x80, 0, 0, false, 0x00},       {0x0A, 1, 0x80, 0, 0, false, 0x01},
        {0x0B, 1, 0x80, 0, 0, false, 0x01},       {0x16, 1, 0x80, 0, 0, false, 0x01},
        {0x02, 1, 0x82, 0, 0, false, 0x01},       {0x02, 1, 0x80, 0x10, 0, false, 0x01},  // head 16
        {0x02, 0x80, 0x80, 0, 0x08, false, 0x09},  // 80h sectors from a non-zero normalised offset
        {0x02, 0x80, 0x80, 0, 0x10, false, 0x00},  // 3000:0010 normalises to 3001:0000
        {0x02, 0x81, 0x80, 0, 0, false, 0x09},    {0x03, 0x81, 0x80, 0, 0x10, false, -1},
    };
    for (const Case& c : cases) {
        passed = 0;
        pcsim::Regs r = call(c.ah, c.al, c.dl, c.dh, c.bx);
        std::string what = "AH " + std::to_string(c.ah) + " AL " + std::to_string(c.al) + " DL " +
                           std::to_string(c.dl) + " DH " + std::to_string(c.dh);
        EXPECT_EQ(passed > 0, c.passed_on) << what;
        if (c.status >= 0) {
            EXPECT_EQ(r.ah(), c.status) << what;
            EXPECT_EQ(r.cf(), c.status != 0) << what;
            // 0:0474 is the BIOS data area's status byte for the last fixed-disk operation; it
            // must agree with AH.
            EXPECT_EQ(m().mem().read8(0x474), c.status) << what;
        }
        if (c.ah == 0x03 && c.al == 0x81) {
            EXPECT_NE(r.ah(), 0x09) << "a write has bit 0 set: no boundary check";
        }
    }
    fmt::tf_remove();
    // Compared before the unhook, while the counter's stub is still the handler that the service
    // replaced.
    EXPECT_EQ(m().vector(0x13), counter.stub) << "the previous handler back";
    m().unhook(counter);
}

TEST_F(FmtService, CylinderBitsByInterface) {
    pcsim::Regs seen;
    // Answers the request itself without calling the next handler, so cylinder 2A5h (677) can be
    // used though the disk has just 20 cylinders.
    pcsim::Hook h = m().hook_vector(0x13, [&](pcsim::Regs& r, const pcsim::Chain&) {
        seen = r;
        r.set_ah(0);
        r.set_cf(false);
    });
    fmt::fmt_request(0x02, 0x2A5, 3, 7, 1, {0x3000, 0});
    EXPECT_EQ(seen.ch(), 0xA5);
    // 2A5h leaves A5h for CH and 2 as the high bits: 2 shifted left by 5 is 40h, so DH is 43h with
    // head 3.
    EXPECT_EQ(seen.dh(), 3 + 0x40) << "interface 4: cylinder bits 8-10 in DH bits 5-7";
    EXPECT_EQ(seen.cl(), 7);
    fmt::st().drive[0].iface = fmt::kScsi;
    fmt::fmt_request(0x02, 0x2A5, 3, 7, 1, {0x3000, 0});
    EXPECT_EQ(seen.dh(), 3);
    // Here the same 2 is shifted left by 6, giving 80h, so CL is 87h with sector 7 and DH holds
    // the head alone.
    EXPECT_EQ(seen.cl(), 7 + 0x80) << "others: bits 8-9 in CL bits 6-7";
    EXPECT_EQ(seen.dl(), 0x80);
    m().unhook(h);
}

// Relies on the board that SetUp places in slot 3 of the machine profile.
TEST_F(FmtService, EisaScanFindsTheEsdiBoard) {
    EXPECT_TRUE(fmt::fmt_eisa_scan());
    EXPECT_EQ(fmt::st().drive[0].iface, fmt::kTaskFileEsdi);
    EXPECT_FALSE(fmt::fmt_mca_check()) << "an EISA machine";
}

}  // namespace
