// Disk status codes turned into the module's reports: the MEDIA DEFECT box for a bad sector, the
// framework's error report for everything else, with the BIOS's handlers back in place meanwhile.

#include <cstdarg>
#include <cstdio>

#include "console/clcolor.hpp"
#include "console/clkb.hpp"
#include "console/clsound.hpp"
#include "modules/hdu_tst/hdu_tables.hpp"
#include "modules/hdu_tst/hdu_tst.hpp"
#include "testfw/testfw.hpp"
#include "window/clcons.hpp"
#include "window/clfatal.hpp"
#include "window/clwin.hpp"

namespace {

// Routes a failed disk operation to one of two reports. hdu_status_report offers the code to
// media_error, which records the bad sector and shows its box; a code it does not take goes
// through message_of to hdu_error and the framework. The quit_at_defect flag carries a stop, from
// a limit or from the operator, back to the callers.
int message_of(uint8_t code) {
    switch (code) {
        case 0x01:
            return 13;
        case 0x02:
            return 14;
        case 0x04:
            return 15;
        case 0x05:
            return 16;
        case 0x0A:
            return 17;
        case 0x10:
            return 18;
        case 0x11:
            return 19;
        case 0x20:
            return 20;
        case 0x40:
            return 21;
        case 0x80:
            return 22;
        case 0x8F:
            return 23;
        case 0xAA:
            return 24;
        case 0xBB:
            return 25;
        case 0xCC:
            return 26;
        case 0xE0:
            return 27;
        default:
            return 29;
    }
}

// The mark is added only while the result stays under 100 characters: a text of 94 gets it, one of
// 95 does not.
std::string with_at_mark(std::string text) {
    if (hdu_access_mode() != kAccessScsi && text.size() + 5 < 100) text += " (AT)";
    return text;
}

// Only Enter (1) or Esc (0) ends the loop; any other key brings another beep.
int key_confirm() {
    for (;;) {
        cl_beep();
        int k = cl_kb_get();
        if (k == 0x0D) return 1;
        if (k == 0x1B) return 0;
    }
}

void media_defect_box(const std::string& line1, const std::string& line2, bool wait) {
    cl_win* w = cl_win_open(17, 24, 0, 79, cl_err_color_get());
    uint8_t attr = cl_win_attr_get(w);
    cl_win_str_ctr(w, hdu_msg(82), attr, 1);
    cl_win_str_ctr(w, line1.c_str(), attr, 4);
    cl_win_str_ctr(w, line2.c_str(), attr, 5);
    if (wait && hdu().interactive) {
        cl_win_str_ctr(w, hdu_msg(84), attr, cl_win_rows_get(w) - 3);
        if (!key_confirm()) hdu().quit_at_defect = true;
    } else {
        cl_delay(2000);
    }
    cl_win_close(w);
}

// 1 recorded and shown; 0 not a media code, or stopped by a limit (the flag then set).
int media_error(uint8_t type, int cyl, int head, int sector, uint8_t code) {
    HduState& s = hdu();
    // Cleared first, so that after a return of 0 the caller can tell a stop by a limit from a code
    // that is not a media code.
    s.quit_at_defect = false;
    if (code != 0x02 && code != 0x04 && code != 0x0A && code != 0x10 && code != 0x11) return 0;
    std::string line1 = hdu_msg(message_of(code));
    std::string line2 = hdu_format(hdu_msg(28), cyl, head, sector, type, code);
    // Checked before anything is recorded, so the defect that meets a limit is neither added to
    // the list nor shown.
    if (!hdu_error_free_check(cyl) || !hdu_limits_check()) {
        s.quit_at_defect = true;
        return 0;
    }
    hdu_bad_add(cyl, head, sector, code);
    hdu_reset();
    hdu_seek_home();
    // Esc in the box sets quit_at_defect, yet the result is still 1, so callers have to look at
    // the flag as well.
    media_defect_box(line1, line2, hdu_params().report_media_errors != 0);
    return 1;
}

}  // namespace

bool hdu_media_code(uint8_t code) {
    return code == 0x02 || code == 0x04 || code == 0x10 || code == 0x11;
}

void hdu_report_text(const std::string& text, int message) {
    hdu_unhook_handlers();
    tm_report_error(text.c_str(), uint16_t(message), 0);
    hdu_hook_handlers();
}

void hdu_error(int message) {
    std::string text = with_at_mark(hdu_msg(message));
    hdu_reset();
    hdu_seek_home();
    hdu_report_text(text, message);
}

// Unlike hdu_error, this does not send the heads home and adds no access mark to the text.
void hdu_compare_report(const std::string& text) {
    hdu_reset();
    hdu_report_text(text, 43);
}

int hdu_status_report(uint8_t type, int cyl, int head, int sector, uint8_t code) {
    if (media_error(type, cyl, head, sector, code)) return 1;
    // Without this test, a stop by a limit would also bring up the general error report.
    if (hdu().quit_at_defect) return 0;
    hdu_error(message_of(code));
    return 0;
}
