#pragma once
// The video module's routines that other test modules link: the message-table loader, the chip-set
// identification, the EISA video-board scan, the Enter-key wait and the operator's verdict, with the
// video configuration they fill.

#include <cstdint>

#include "console/clmsg.hpp"

// What the detection found; the video module and the monitor module each keep one.
struct vid_config {
    int16_t ct451 = 0;        // the BIOS reports an 82C451
    int16_t ct452 = 0;        // the BIOS reports an 82C452
    int16_t color = 0;        // a colour monitor, from the video board or the set-up ports
    int16_t board_a = 0;      // system board F9FFh
    int16_t board_b = 0;      // system board FBFFh
    int16_t eisa_board = 0;   // one of the maker's EISA system boards
    int16_t video_board = 0;  // the maker's EISA video board sits in a slot
    uint16_t board_base = 0;  // that board's slot number times 1000h
    int16_t board_bit2 = 0;   // bit 2 of the board's control register was set and must be cleared
    int16_t interactive = 0;  // the run is interactive
};

// The module's message array in the language of OPT_LANG, also stored through `msgs`.
const char* const* module_msgs_load(const lng_msg* table, const char* const** msgs);
// INT 10h AX=5F00h: AL = 5Fh and BL's high nibble 0 or 1 set the 82C451 or 82C452 flag.
void ct_chip_identify(vid_config* cfg);
// The maker's EISA system board (C82h, C83h), then slots 0-7 for the maker's video board; its
// monitor ID bits give the colour flag.
void eisa_video_board_scan(vid_config* cfg);
// Board types A (F9FFh) and B (FBFFh) and the monitor, from the set-up ports of the maker's
// machines without an EISA system board; another identifier leaves the flags alone.
void vid_setup_port_detect(vid_config* cfg);
// Waits for Enter; every other key beeps.
void enter_key_wait();
// The operator's verdict: Enter 1, Esc 0; every other key beeps.
int vid_verdict();
