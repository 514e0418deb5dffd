// The date and time editor (field types 8 and 9): overtype on the formatted text.

#include <algorithm>
#include <cstring>

#include "cui/draw.hpp"
#include "cui/edit.hpp"
#include "cui/edit_line.hpp"
#include "cui/events.hpp"
#include "cui/format.hpp"
#include "cui/keys.hpp"
#include "cui/platform.hpp"

namespace cui {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

void edit_date_time(Screen& s, cui_result* ev) {
    FieldEntry& f = s.fields[s.focus_field];
    cui_field_def* d = f.def;
    const bool ro = d->flags & kCuiReadOnly;
    const int row = body_row(s, f.line), col0 = s.left + 1 + f.col;
    char buf[kFormatSize];
    format_value(d, buf);
    const int len = int(std::strlen(buf));
    // A click inside the text starts the edit at the clicked column.
    int cur = start_column(row, col0, len);
    auto redraw = [&] {
        Drawing dr;
        out_text(row, col0, buf, len, f.highlight);
    };
    for (;;) {
        // Runs at the top of each round, so the value already matches the text when any return
        // below is taken.
        parse_value(d, buf);
        if (f.changed && (d->flags & kCuiReturnOnChange)) return;
        // Steps over a separator. In 10:20:30 a digit typed at column 1 leaves cur at 2, on the
        // colon, and this makes it 3.
        if (cur < len && !is_digit(buf[cur])) ++cur;
        const LineEvent e = line_event(s, ev, !ro, row, col0 + cur, false);
        if (e == LineEvent::leave) return;
        if (e == LineEvent::none) continue;
        const uint16_t key = ev->key;
        if (leaves_line(key)) return;
        switch (key) {
            case kKeyHome:
                cur = 0;
                break;
            case kKeyEnd:
                cur = std::max(len - 1, 0);
                break;
            case kKeyLeft:
                if (ro || cur == 0) return;
                --cur;
                // Left must pass the separator itself: stopping on column 2 of 10:20:30 would let
                // the top of the loop push cur forward to 3 again.
                if (cur > 0 && !is_digit(buf[cur])) --cur;
                break;
            case kKeyRight:
                // At the last column the key stays in the record and ends the edit.
                if (ro || cur >= len - 1) return;
                ++cur;
                break;
            case kKeyF1:
                editor_help(s, ev);
                break;
            default: {
                const uint8_t ch = uint8_t(key);
                // The low byte is the character; keys without one, and typing into a read-only
                // field, go back to the caller.
                if (ch == 0 || ro) return;
                if (cur >= len || !is_digit(char(ch))) {
                    cui_error_beep();
                    break;
                }
                buf[cur++] = char(ch);
                mark_changed(f);
                redraw();
                if (leave_when_full(d, buf, cur >= len, ev)) return;
                break;
            }
        }
    }
}

}  // namespace cui
