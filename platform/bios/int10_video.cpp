// INT 10h, the video BIOS: text modes.

#include "platform/bios/bios_data_area.hpp"
#include "platform/bios/handlers.hpp"
#include "platform/bios/status_display.hpp"
#include "platform/bios/video_bios.hpp"
#include "platform/devices/vga.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

// Answers video calls by the function number in AH, with the caller's registers as both input and
// reply. bios_int10 decides mostly by the mode byte in the BIOS data area whether the text or the
// graphics routine does the work, and hands most of it to helpers shared with the rest of the
// video BIOS. A function or subfunction it does not handle returns with the registers unchanged.
// The adapter lookup relies on m.fatal not returning, since the pointer is dereferenced right
// after it.
Vga& video_adapter(Machine& m) {
    Vga* v = m.find_device<Vga>();
    if (!v) m.fatal("the video BIOS found no display adapter");
    return *v;
}

namespace {

// AX=AA0Eh and AA0Fh: the maker's status-display service.
bool maker_service(Machine& m, Regs& r) {
    return bios_status_display(m, r);
}

// A graphics mode takes the call first. In text modes a page beyond the mode's last one is
// ignored, so the data area and the CRTC keep the old page.
void set_active_page(Machine& m, uint8_t page) {
    if (set_graphics_page(m, page)) return;
    BiosDataArea& b = bda(m);
    if (!is_text_mode(b.video_mode) || page >= text_pages(m, b.video_mode)) return;
    b.active_page = page;
    b.video_page_start = uint16_t(page * b.video_page_size);
    // The data area holds the page start in bytes, the CRTC counts character cells of two bytes:
    // page 1 with a page size of 1000h starts at cell 0800h, written as 08h and 00h.
    uint16_t start = uint16_t(b.video_page_start / 2);
    crtc_write(m, 0x0C, uint8_t(start >> 8));
    crtc_write(m, 0x0D, uint8_t(start));
    program_cursor_location(m);
}

// AX=5F00h: the extensions' BIOS answers AL = 5Fh with the chip in BL's high nibble.
void chip_identify(Machine& m, Regs& r) {
    switch (video_adapter(m).chip()) {
        case VgaChip::ct451:
            r.set_al(0x5F);
            r.set_bl(0x00);
            break;
        case VgaChip::ct452:
            r.set_al(0x5F);
            r.set_bl(0x10);
            break;
        // AL stays as the caller set it, so the missing 5Fh tells that no such chip is there.
        case VgaChip::none:
            break;
    }
}

void font_functions(Machine& m, Regs& r) {
    select_text_font(m, r.al());
}

void alternate_select(Machine& m, Regs& r) {
    switch (r.bl()) {
        case 0x10:
            ega_information(m, r);
            break;
        case 0x30:
            // AL = 12h reports the function as done; a refused scan line choice leaves the
            // caller's AL.
            if (select_scan_lines(m, r.al())) r.set_al(0x12);
            break;
        default:
            break;
    }
}

}  // namespace

void bios_int10(Machine& m, Regs& r) {
    BiosDataArea& b = bda(m);
    switch (r.ah()) {
        case 0x00:
            set_video_mode(m, r.al());
            break;
        case 0x01:
            set_cursor_type(m, r.cx());
            break;
        case 0x02:
            set_cursor_position(m, b, r.bh(), r.dh(), r.dl());
            break;
        case 0x03:
            // The mask keeps the page within the eight cursor entries; the high byte is the row,
            // the low byte the column.
            r.set_dx(b.cursor_pos[r.bh() & 7]);
            r.set_cx(b.cursor_type);
            break;
        case 0x05:
            set_active_page(m, r.al());
            break;
        case 0x06:
        case 0x07:
            scroll_window(m, r.ah() == 0x06, r.al(), r.bh(), r.ch(), r.cl(), r.dh(), r.dl());
            break;
        case 0x08: {
            if (!is_text_mode(b.video_mode)) break;
            uint16_t pos = b.cursor_pos[r.bh() & 7];
            r.set_ax(m.mem().read16(cell_address(m, r.bh() & 7, pos >> 8, pos & 0xFF)));
            break;
        }
        case 0x09:
        case 0x0A:
            // In text modes 09h writes character and attribute and 0Ah the character alone, told
            // apart by the last argument; graphics modes treat both alike and take BL for each.
            if (is_text_mode(b.video_mode))
                write_cells(m, b, r.bh(), r.al(), r.bl(), r.cx(), r.ah() == 0x09);
            else
                graphics_write_cells(m, r.bh(), r.al(), r.bl(), r.cx());
            break;
        case 0x0C:
            put_pixel(m, r.bh(), r.cx(), r.dx(), r.al());
            break;
        case 0x0D:
            r.set_al(get_pixel(m, r.bh(), r.cx(), r.dx()));
            break;
        case 0x0E:
            if (is_text_mode(b.video_mode))
                teletype(m, r.al());
            else
                graphics_teletype(m, r.al(), r.bl());
            break;
        case 0x0F:
            // Bit 7 of the options byte is merged into the mode number: mode 03h with the bit set
            // reads back as 83h.
            r.set_al(uint8_t(b.video_mode | (b.video_options & 0x80)));
            r.set_ah(uint8_t(b.video_cols));
            r.set_bh(b.active_page);
            break;
        case 0x10:
            if (r.al() == 0x03 && r.bl() <= 1) set_blink(m, r.bl() == 1);
            break;
        case 0x11:
            font_functions(m, r);
            break;
        case 0x12:
            alternate_select(m, r);
            break;
        case 0x1A:
            display_combination(m, r);
            break;
        case 0x1B:
            functionality_state(m, r);
            break;
        case 0x5F:
            if (r.al() == 0x00) chip_identify(m, r);
            break;
        case 0xAA:
            maker_service(m, r);
            break;
        default:
            break;
    }
}

}  // namespace pcsim
