// INT 10h's information functions: EGA information (12h BL=10h), display combination (1Ah) and the
// VGA's functionality and state block (1Bh).

#include <algorithm>
#include <array>

#include "platform/bios/bios_data_area.hpp"
#include "platform/bios/rom_layout.hpp"
#include "platform/bios/video_bios.hpp"
#include "platform/devices/vga.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {
// Display combination codes, used both for the answer in BL and for byte 25h of the state block.
constexpr uint8_t kDccVgaColour = 0x08;
constexpr uint8_t kDccVgaMono = 0x07;
}  // namespace

// Returns false on other adapters with the registers untouched.
bool ega_information(Machine& m, Regs& r) {
    Vga& vga = video_adapter(m);
    if (vga.kind() != VideoAdapter::vga && vga.kind() != VideoAdapter::ega) return false;
    BiosDataArea& b = bda(m);
    r.set_bh(b.crtc_port == vga::kMonoCrtcPort ? 1 : 0);
    r.set_bl(0x03);  // 256 KB
    // One data area byte holds two answers: the high half goes to CH, the low half to CL. A value
    // of 09h gives 0 and 9.
    r.set_ch(uint8_t(b.video_switches >> 4));
    r.set_cl(uint8_t(b.video_switches & 0x0F));
    return true;
}

// AL=00h reads the combination. AL=01h is acknowledged without storing anything, and other values
// are refused. AL=1Ah on return tells the caller that the function exists.
bool display_combination(Machine& m, Regs& r) {
    Vga& vga = video_adapter(m);
    if (vga.kind() != VideoAdapter::vga) return false;
    if (r.al() == 0x00) {
        r.set_bl(vga.mono_monitor() ? kDccVgaMono : kDccVgaColour);
        r.set_bh(0x00);
    } else if (r.al() != 0x01) {
        return false;
    }
    r.set_al(0x1A);
    return true;
}

// Builds the 64 bytes locally from the data area and the adapter, then copies them to ES:DI in one
// go. A BX other than 0 is refused before memory is touched.
bool functionality_state(Machine& m, Regs& r) {
    Vga& vga = video_adapter(m);
    if (vga.kind() != VideoAdapter::vga || r.bx() != 0) return false;
    BiosDataArea& b = bda(m);
    std::array<uint8_t, 64> blk{};
    // Stores low byte first, as the 8086 reads words; many of the fields lie at odd offsets.
    auto put16 = [&](size_t at, uint16_t v) {
        blk[at] = uint8_t(v);
        blk[at + 1] = uint8_t(v >> 8);
    };
    // Offset, then segment, of the static table in the ROM: a far pointer.
    put16(0x00, kRomVideoStatic);
    put16(0x02, kBiosSeg);
    blk[0x04] = b.video_mode;
    put16(0x05, b.video_cols);
    put16(0x07, b.video_page_size);
    put16(0x09, b.video_page_start);
    for (int p = 0; p < 8; ++p) put16(size_t(0x0B + 2 * p), b.cursor_pos[p]);
    put16(0x1B, b.cursor_type);
    blk[0x1D] = b.active_page;
    put16(0x1E, b.crtc_port);
    blk[0x20] = b.crt_mode_set;
    blk[0x21] = b.crt_palette;
    blk[0x22] = uint8_t(b.rows_minus_one + 1);
    put16(0x23, b.char_height);
    blk[0x25] = vga.mono_monitor() ? kDccVgaMono : kDccVgaColour;
    blk[0x26] = 0x00;
    put16(0x27, b.video_mode == 7 ? 0 : 16);  // colours
    blk[0x29] = 8;
    uint8_t misc = vga.state().misc_output >> 6;
    // The top two bits of the misc output give the vertical size. The text mode set writes 80h for
    // 350 lines and 40h for 400, which read here as 2 and 1.
    blk[0x2A] = misc == 2 ? 1 : misc == 3 ? 3 : 2;  // 350, 480 or 400 scan lines
    blk[0x2B] = 0;
    blk[0x2C] = 0;
    // Bit 4 is inverted: it is set while option bit 0 is clear, which is when program_cursor_lines
    // scales the cursor.
    blk[0x2D] = uint8_t(0x01 | (vga.mono_monitor() ? 0x04 : 0x00) | ((b.video_options & 0x01) ? 0x00 : 0x10) |
                        (vga.blink_enabled() ? 0x20 : 0x00));
    blk[0x31] = 0x03;  // 256 KB
    m.mem().write_block(m.mem().linear(FarPtr{r.es, r.di()}), blk);
    r.set_al(0x1B);
    return true;
}

}  // namespace pcsim
