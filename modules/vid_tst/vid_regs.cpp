// The register subtests: the DAC's seven checks, and one indexed-register test driven by each
// group's ports and table of writable bits.

#include <algorithm>
#include <iterator>

#include "console/clcolor.hpp"
#include "console/clvideo.hpp"
#include "modules/vid_tst/vid_tst.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/testfw.hpp"

using pcsim::inb;
using pcsim::outb;

namespace {

// Checks that the VGA's registers hold what is written to them and that the DAC stores and returns
// its palette. Each register subtest fills the one static group with ports, last index, writable
// bits, message and error number, then calls vid_reg_group_test, which takes the indices one by
// one through vid_reg_test. As the group is shared, it has to be filled again before every run.
// The DAC subtest leaves it alone and works through a list of check functions. On both paths the
// text screen is put back for an error box, and the operator's answer decides whether testing goes
// on.
constexpr uint16_t kDacMask = 0x3C6, kDacReadIndex = 0x3C7, kDacWriteIndex = 0x3C8, kDacData = 0x3C9;

// The group under test.
struct reg_group {
    // Also tells the groups apart: 3C1h is the attribute controller, 3CCh and 3CAh the ports
    // without an index, 3D6h the extension registers.
    uint16_t index_port;
    uint16_t index_write;
    uint16_t data_read;
    uint16_t data_write;
    // The highest index tested, itself included.
    int16_t last;
    // One mask for each register number; 3Ah is the highest used, and entries past `last` may be
    // left from an earlier group.
    uint8_t writable[64];
    int msg;
    uint16_t error;
};

reg_group& group() {
    static reg_group g;
    return g;
}

bool mono() {
    return cl_mono_monitor() != 0;
}

uint16_t status1_port() {
    return mono() ? 0x3BA : 0x3DA;
}

// --- The DAC --------------------------------------------------------------------------------------

bool dac_write_index() {
    // The loop variable is an int so that 80h shifts to 100h and ends the loop; in eight bits it
    // would become 0 and never stop.
    for (int v = 0x01; v <= 0x80; v <<= 1) {
        outb(kDacWriteIndex, uint8_t(v));
        if (inb(kDacWriteIndex) != v) return false;
    }
    return true;
}

bool dac_read_index() {
    for (int v = 0x01; v <= 0x80; v <<= 1) {
        outb(kDacReadIndex, uint8_t(v));
        // Setting the read index makes the DAC fetch that entry and step on, so 80h reads back as
        // 81h.
        if (inb(kDacWriteIndex) != uint8_t(v + 1)) return false;
    }
    return true;
}

bool dac_state() {
    outb(kDacWriteIndex, 0x00);
    // The low two bits give the DAC's state: 0 after a write index was set, 3 after a read index.
    if ((inb(kDacReadIndex) & 3) != 0) return false;
    outb(kDacReadIndex, 0x00);
    return (inb(kDacReadIndex) & 3) == 3;
}

bool dac_data() {
    static constexpr uint8_t kValues[6] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20};
    outb(kDacWriteIndex, 0x00);
    // Six values fill entries 0 and 1, as the index steps on after each third byte; 20h is the top
    // bit of a 6-bit component.
    for (uint8_t v : kValues) outb(kDacData, v);
    outb(kDacReadIndex, 0x00);
    for (uint8_t v : kValues) {
        if (inb(kDacData) != v) return false;
    }
    return true;
}

bool dac_pixel_mask() {
    for (int v = 0x01; v <= 0x80; v <<= 1) {
        outb(kDacMask, uint8_t(v));
        if (inb(kDacMask) != v) return false;
    }
    return true;
}

bool dac_whole_table() {
    outb(kDacWriteIndex, 0x00);
    // 256 entries of three components, with values kept within 6 bits.
    for (int i = 0; i < 768; ++i) outb(kDacData, uint8_t(i % 64));
    outb(kDacReadIndex, 0x00);
    for (int i = 0; i < 768; ++i) {
        if (inb(kDacData) != i % 64) return false;
    }
    return true;
}

bool dac_walking_bit() {
    bool ok = true;
    for (int e = 0; e < 256; ++e) {
        for (uint8_t b = 0x01; b <= 0x20; b = uint8_t(b << 1)) {
            uint8_t seq[3] = {b, 0, 0};
            // The bit moves on through the components and wraps after 20h: b = 10h gives 10h, 20h,
            // 01h.
            for (int k = 1; k < 3; ++k) seq[k] = (seq[k - 1] & 0x60) ? 0x01 : uint8_t(seq[k - 1] * 2);
            outb(kDacWriteIndex, uint8_t(e));
            for (uint8_t v : seq) outb(kDacData, v);
            outb(kDacReadIndex, uint8_t(e));
            for (uint8_t v : seq) {
                // A mismatch is only noted, so the walk still reaches the clearing of the last
                // entries.
                if (inb(kDacData) != v) ok = false;
            }
        }
    }
    // Leaves the top eight entries black instead of holding the last pattern, 20h, 01h, 02h.
    for (int e = 248; e <= 255; ++e) {
        outb(kDacWriteIndex, uint8_t(e));
        for (int c = 0; c < 3; ++c) outb(kDacData, 0);
    }
    return ok;
}

// --- The register groups --------------------------------------------------------------------------

bool no_index() {
    return group().index_port == 0x3CC || group().index_port == 0x3CA;
}

// Bit 7 of CRT register 11h locks registers 0 to 7 against writes. This moves the CRT index to
// 11h, so the caller must select its own register again.
void vid_crt_protect(bool on) {
    reg_group& g = group();
    outb(g.index_write, 0x11);
    uint8_t v = inb(g.data_read);
    outb(g.data_write, on ? uint8_t(v | 0x80) : uint8_t(v & 0x7F));
}

void vid_attr_flip_reset() {
    // Reading input status 1 makes the attribute controller take the next write to 3C0h as an
    // index.
    if (group().index_port == 0x3C1) (void)inb(status1_port());
}

void vid_gen_port_select(int index) {
    reg_group& g = group();
    // Register 0 is read at 3CCh and written at 3C2h; register 1 is read at 3CAh and written at
    // the monitor's status port.
    if (index == 0) {
        g.index_port = 0x3CC;
        g.index_write = g.data_write = 0x3C2;
        g.data_read = 0x3CC;
    } else {
        g.index_port = g.data_read = 0x3CA;
        g.index_write = g.data_write = status1_port();
    }
}

bool vid_reg_test(int i) {
    reg_group& g = group();
    const bool crt = g.msg == kVmCrtError;
    if (!no_index()) {
        vid_attr_flip_reset();
        outb(g.index_write, uint8_t(i));
    }
    // Read before the protection is changed, so that when i is 11h the value put back is the one
    // found on entry.
    uint8_t saved = inb(g.data_read);
    if (crt) {
        // Registers 0 to 7 can be written only with the lock off; from 8 on it is set.
        vid_crt_protect(i > 7);
        outb(g.index_write, uint8_t(i));
    }
    bool pass = true;
    const uint8_t bits = g.writable[i];
    if (g.index_port == 0x3C1) {
        // One write of all the bits at once: after a data write port 3C0h expects an index again,
        // so a walking bit would need a new selection each time.
        outb(g.data_write, bits);
        pass = inb(g.data_read) == bits;
    } else {
        for (int v = 0x01; v <= 0x80 && pass; v <<= 1) {
            // A mask of 00h skips every bit, leaving just the read and the restore.
            if (!(bits & v)) continue;
            outb(g.data_write, uint8_t(v));
            uint8_t got = inb(g.data_read);
            // Bit 7 of this register is ignored: a reading of 81h passes for 01h.
            if (g.index_port == 0x3D6 && i == 0x02) got &= 0x7F;
            pass = got == v;
        }
    }
    if (!no_index()) {
        // The attribute controller would take the saved value as an index if the register were not
        // selected again.
        vid_attr_flip_reset();
        outb(g.index_write, uint8_t(i));
    }
    outb(g.data_write, saved);
    return pass;
}

// The failure report: the framework's screen back, interrupts on while its box reads keys.
int vid_reg_report() {
    vid_screen_restore();
    pcsim::sti();
    int go_on = tm_report_error(vid_msg_text(group().msg), group().error, 1);
    pcsim::cli();
    return go_on;
}

int vid_reg_group_test() {
    reg_group& g = group();
    vid_screen_save();
    pcsim::cli();
    uint8_t misc = inb(0x3CC);
    // Bit 0 places the CRT ports at 3Dxh or 3Bxh; it is set to agree with the addresses chosen
    // from mono().
    outb(0x3C2, mono() ? uint8_t(misc & ~0x01) : uint8_t(misc | 0x01));
    // Kept now, because vid_gen_port_select changes index_port during the loop.
    const bool general = g.index_port == 0x3CC;
    uint8_t saved_index = 0;
    if (!no_index()) saved_index = inb(g.index_port);
    vid_screen_off();
    int result = 1;
    for (int i = 0; i <= g.last; ++i) {
        if (general) vid_gen_port_select(i);
        if (!vid_reg_test(i)) {
            result = 0;
            if (!vid_reg_report()) break;
            // The report brought the text screen back, so it is blanked again for the next
            // register.
            vid_screen_off();
        }
    }
    if (!no_index() && !general) {
        vid_attr_flip_reset();
        outb(g.index_write, saved_index);
    }
    // Put back after the index, since bit 0 may move the CRT ports away from the group's
    // addresses.
    outb(0x3C2, misc);
    pcsim::sti();
    vid_screen_restore();
    return result;
}

void set_group(uint16_t index_port, uint16_t data_port, int16_t last, int msg, uint16_t error) {
    reg_group& g = group();
    // One port serves both reading and writing here; groups that differ change the ports
    // afterwards. The masks are left to the caller.
    g.index_port = g.index_write = index_port;
    g.data_read = g.data_write = data_port;
    g.last = last;
    g.msg = msg;
    g.error = error;
}

// Bits of the extension registers 00h-3Ah that hold a written value; 00h means read and restored.
void vid_ext_masks_build() {
    uint8_t* t = group().writable;
    const bool c452 = vid().cfg.ct452 != 0;
    // Registers not named below, such as 18h to 1Eh, keep FFh.
    for (int i = 0; i <= 0x3A; ++i) t[i] = 0xFF;
    const struct {
        uint8_t reg, mask, mask451;
    } named[] = {
        {0x00, 0x00, 0x00}, {0x01, 0x00, 0x00}, {0x02, 0x7F, 0x7F}, {0x03, 0x01, 0x01}, {0x04, 0x07, 0x07},
        {0x05, 0x7B, 0x00}, {0x06, 0xFF, 0x00}, {0x07, 0x00, 0x00}, {0x08, 0x0F, 0x0F}, {0x09, 0x0F, 0x0F},
        {0x0A, 0x03, 0x03}, {0x0B, 0x07, 0x00}, {0x0C, 0x03, 0x00}, {0x0D, 0x03, 0x03}, {0x0E, 0x03, 0x00},
        {0x0F, 0x00, 0x00}, {0x10, 0x3F, 0x00}, {0x11, 0x3F, 0x00}, {0x12, 0x00, 0x00}, {0x13, 0x00, 0x00},
        {0x14, 0x73, 0x73}, {0x15, 0x7F, 0x7F}, {0x16, 0x1F, 0x1F}, {0x17, 0x00, 0x00}, {0x1F, 0x00, 0x00},
    };
    // Register 05h, for example, gets 7Bh on the 82C452 and 00h otherwise.
    for (const auto& n : named) t[n.reg] = c452 ? n.mask : n.mask451;
    if (c452) t[0x20] = 0x03;
    if (!c452) {
        for (int i = 0x20; i <= 0x3A; ++i) t[i] = 0x00;
    }
    // These four come after the clearing above, so 28h and 29h are tested on either chip.
    t[0x25] = 0x00;
    t[0x26] = 0x00;
    t[0x28] = 0x0F;
    t[0x29] = 0x3F;
    if (c452) {
        t[0x2A] = 0x1F;
        t[0x2E] = 0x03;
        t[0x33] = 0x8F;
        t[0x35] = 0x0F;
        t[0x37] = 0x1F;
    }
}

}  // namespace

int vid_dac_test() {
    static bool (*const kChecks[])() = {dac_write_index, dac_read_index,  dac_state,      dac_data,
                                        dac_pixel_mask,  dac_whole_table, dac_walking_bit};
    vid_screen_save();
    cl_vid_end();
    vid_screen_off();
    int result = 1;
    for (auto check : kChecks) {
        if (check()) continue;
        result = 0;
        // The box needs the text screen, which the checks run without; an answer of 0 ends the
        // list with the result already failed.
        vid_screen_restore();
        if (!tm_report_error(vid_msg_text(kVmDacError), 1, 1)) break;
        vid_screen_off();
    }
    vid_screen_restore();
    return result;
}

int vid_seq_test() {
    set_group(0x3C4, 0x3C5, 4, kVmSeqError, 2);
    const uint8_t bits[] = {0x03, 0x3D, 0x0F, 0x3F, 0x0E};
    std::copy(std::begin(bits), std::end(bits), group().writable);
    return vid_reg_group_test();
}

int vid_graph_test() {
    set_group(0x3CE, 0x3CF, 8, kVmGraphError, 3);
    const uint8_t bits[] = {0x0F, 0x0F, 0x0F, 0x1F, 0x03, 0x7B, 0x0F, 0x0F, 0x0F};
    std::copy(std::begin(bits), std::end(bits), group().writable);
    return vid_reg_group_test();
}

int vid_attr_reg_test() {
    set_group(0x3C1, 0x3C0, 20, kVmAttrRegError, 4);
    // Index and data are both written at 3C0h but data is read at 3C1h, which set_group's single
    // pair can't express.
    group().index_port = 0x3C1;
    group().index_write = 0x3C0;
    group().data_read = 0x3C1;
    group().data_write = 0x3C0;
    uint8_t* t = group().writable;
    for (int i = 0; i < 16; ++i) t[i] = 0x3F;
    // Masks of registers 10h to 14h; EFh leaves out bit 4.
    const uint8_t rest[] = {0xEF, 0xFF, 0x0F, 0x0F, 0x0F};
    std::copy(std::begin(rest), std::end(rest), t + 16);
    return vid_reg_group_test();
}

int vid_gen_reg_test() {
    // 3CCh only marks the group here; vid_gen_port_select sets the ports before each of the two
    // registers.
    set_group(0x3CC, 0x3C2, 1, kVmGenError, 5);
    group().writable[0] = 0xCF;
    group().writable[1] = 0x0B;
    return vid_reg_group_test();
}

int vid_crt_test() {
    const uint16_t base = mono() ? 0x3B4 : 0x3D4;
    set_group(base, uint16_t(base + 1), 24, kVmCrtError, 6);
    uint8_t* t = group().writable;
    for (int i = 0; i <= 24; ++i) t[i] = 0xFF;
    // Bit 7 is left out for these four, and bits 6 and 7 for register 10.
    t[3] = t[8] = t[11] = t[20] = 0x7F;
    t[10] = 0x3F;
    return vid_reg_group_test();
}

int vid_ext_reg_test() {
    set_group(0x3D6, 0x3D7, 58, kVmExtError, 7);
    vid_ext_masks_build();
    return vid_reg_group_test();
}
