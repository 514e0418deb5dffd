// The routines every video subtest uses: the saved screen, mode sets, blanking, the operator screens
// and their verdicts.

#include "console/clvideo.hpp"
#include "modules/vid_tst/vid_tst.hpp"
#include "platform/machine/program_io.hpp"
#include "window/clcons.hpp"

// Holds the one state object that the module's files reach through this accessor, and wraps the
// console calls for the picture tests. A test saves the screen, sets modes and draws, then
// restores; the restore reads what the save stored, so the save must come first. Message lists end
// with kVidListEnd.
vid_state& vid() {
    static vid_state s;
    return s;
}

void vid_screen_save() {
    screen_save(&vid().saved);
    cl_delay(2000);  // the framework's "Testing" stays readable
}

void vid_screen_restore() {
    cl_vid_end();
    screen_restore(&vid().saved);
}

void vid_mode_set(uint8_t mode) {
    cl_vmode_put(mode);
    cl_curs_off();
}

void vid_screen_off() {
    pcsim::outb(0x3C4, 0x01);
    // Bit 5 of the sequencer's clocking mode register blanks the display; reading first keeps the
    // other bits.
    uint8_t v = pcsim::inb(0x3C5);
    pcsim::outb(0x3C5, uint8_t(v | 0x20));
}

void vid_list_show(const int16_t* list) {
    cl_vmode_put(3);
    cl_curs_off();
    uint8_t attr = cl_norm_color_get();
    cl_scr_fill(attr);
    cl_border(attr);
    int count = 0;
    while (list[count] != kVidListEnd) ++count;
    // Lines take every second row: three on a 25-row screen start at 12 - 3 = 9 and use 9, 11 and
    // 13.
    int row = cl_vrows_get() / 2 - count;
    for (int i = 0; i < count; ++i, row += 2) cl_str_ctr(vid_msg_text(list[i]), attr, row);
}

void vid_list_wait(const int16_t* list) {
    vid_list_show(list);
    enter_key_wait();
}

void vid_list_pause(const int16_t* list, uint16_t milliseconds) {
    vid_list_show(list);
    cl_delay(milliseconds);
}

void vid_prompt_lines(uint8_t attribute) {
    const int rows = cl_vrows_get();
    const bool wide = cl_vcolumns_get() > 40;
    cl_str_ctr(vid_msg_text(wide ? kVmCorrect : kVmCorrect40), attribute, rows - 3);
    cl_str_ctr(vid_msg_text(wide ? kVmIncorrect : kVmIncorrect40), attribute, rows - 2);
}

int vid_judge(uint16_t milliseconds) {
    // Without an operator the picture just stays up for the delay and passes.
    if (vid().cfg.interactive) return vid_verdict();
    cl_delay(milliseconds);
    return 1;
}
