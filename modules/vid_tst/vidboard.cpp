/*
 * Fills a vid_config from two hardware probes: one finds a board by its EISA ID ports, the other
 * by the ID at ports 100h and 101h while setup is switched on.
 */
#include "console/eisa_codes.hpp"
#include "modules/vid_tst/vid_shared.hpp"
#include "platform/machine/program_io.hpp"

namespace {

bool accepted_code_byte(int which, uint8_t value) {
    return value == kMakerEisaCode[which] || value == kSecondEisaCode[which];
}

}  // namespace

void eisa_video_board_scan(vid_config* cfg) {
    uint8_t id2 = pcsim::inb(0xC82), id3 = pcsim::inb(0xC83);
    if (id2 != 0x01 || (id3 != 0x09 && id3 != 0x69)) return;
    cfg->eisa_board = 1;
    // Each pass tries one slot: b = 0000h reads the ID bytes at 1C80h to 1C83h, b = 7000h those at
    // 8C80h.
    for (uint32_t b = 0x0000; b <= 0x7000 && !cfg->video_board; b += 0x1000) {
        uint8_t id[4];
        for (int i = 0; i < 4; ++i) id[i] = pcsim::inb(uint16_t(b + 0x1C80 + i));
        if (accepted_code_byte(0, id[0]) && accepted_code_byte(1, id[1]) && id[2] == 0x10 && id[3] == 0x11) {
            cfg->video_board = 1;
        }
        // The base grows after the match too: it ends as the board's slot number times 1000h.
        cfg->board_base = uint16_t(b + 0x1000);
    }
    if (!cfg->video_board) return;
    // For a board in slot 1 this is port 1880h.
    uint8_t monitor = pcsim::inb(uint16_t(cfg->board_base + 0x880)) & 0x70;
    if (monitor == 0x40 || monitor == 0x20) cfg->color = 1;
}

void vid_setup_port_detect(vid_config* cfg) {
    pcsim::cli();
    const uint8_t p96 = pcsim::inb(0x96), p94 = pcsim::inb(0x94);
    // Both ports were read beforehand so that the end can put them back, and interrupts stay off
    // until then.
    pcsim::outb(0x96, 0x00);
    pcsim::outb(0x94, 0x7F);
    const uint8_t id_high = pcsim::inb(0x101), id_low = pcsim::inb(0x100);
    if (id_high == 0xF9 && id_low == 0xFF) {
        cfg->board_a = 1;
        pcsim::outb(0x74, 0x00);
        pcsim::outb(0x75, 0x7F);
        if (pcsim::inb(0x76) & 0x01) cfg->color = 1;
    } else if (id_high == 0xFB && id_low == 0xFF) {
        cfg->board_b = 1;
        if (pcsim::inb(0x103) & 0x80) cfg->color = 1;
    }
    pcsim::outb(0x94, p94);
    pcsim::outb(0x96, p96);
    pcsim::sti();
}
