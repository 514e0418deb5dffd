// The text editor (field types 0 to 2) and the number editor (types 3 to 7).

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

// Moves the tail down over the character at pos, terminator included. For "abc" with pos 1, two
// bytes move and "ac" is left. A pos at or past the end changes nothing. size counts the
// terminator's byte, so callers pass the value width plus 1.
void remove_at(char* buf, int pos, int size) {
    int len = int(std::strlen(buf));
    if (pos >= len) return;
    std::memmove(buf + pos, buf + pos + 1, size_t(len - pos));
    buf[size - 1] = '\0';
}

}  // namespace

// Edits the field's own buffer in place, so there is nothing to copy back on return. The place in
// the text is f.hscroll + cur: hscroll stays in the field entry between calls, while cur is a
// screen column that lasts for this call. A key the editor does not use is left in ev.
void edit_text(Screen& s, cui_result* ev) {
    FieldEntry& f = s.fields[s.focus_field];
    cui_field_def* d = f.def;
    char* buf = static_cast<char*>(d->value);
    const int vw = d->value_width, dw = d->display_width;
    const bool ro = d->flags & kCuiReadOnly;
    const bool single = d->flags & kCuiSingleLine;
    const int row = body_row(s, f.line), col0 = s.left + 1 + f.col;
    int len = buf ? int(std::strlen(buf)) : 0;
    // The cursor may not start past the end of the visible text. With a length of 3 and no scroll
    // it stands at column 3 at most, and the inner max keeps it at 0 when the text is scrolled
    // past its end.
    int cur = std::min(start_column(row, col0, dw), std::max(len - f.hscroll, 0));
    auto redraw = [&] { draw_field(s, s.focus_field, f.highlight); };
    for (;;) {
        // Tested before the next event is read, so the edit of the last pass is already stored and
        // drawn.
        if (f.changed && (d->flags & kCuiReturnOnChange)) return;
        const LineEvent e = line_event(s, ev, !ro, row, col0 + cur, true);
        if (e == LineEvent::leave) return;
        if (e == LineEvent::none) continue;
        // A field without a value buffer hands back its first key. This has to come before the
        // strlen below.
        if (!buf) return;
        len = int(std::strlen(buf));
        const int pos = f.hscroll + cur;
        const uint16_t key = ev->key;
        if (leaves_line(key)) return;
        switch (key) {
            case kKeyBackspace:
                if (ro) return;
                if (pos == 0) break;
                // Either branch lowers hscroll + cur by one, to the place of the removed
                // character. With hscroll 3 and cur 0, character 2 goes and the text scrolls to 2.
                // As pos is not 0 here, the other branch cannot take cur below 0.
                if (cur == 0 && f.hscroll > 0)
                    --f.hscroll;
                else
                    --cur;
                remove_at(buf, pos - 1, vw + 1);
                mark_changed(f);
                redraw();
                break;
            case kKeyDel:
                if (ro) return;
                if (pos < len) {
                    remove_at(buf, pos, vw + 1);
                    mark_changed(f);
                    redraw();
                }
                break;
            case kKeyIns:
                if (ro) return;
                toggle_insert();
                break;
            case kKeyHome:
                if (f.hscroll > 0) {
                    f.hscroll = 0;
                    redraw();
                }
                cur = 0;
                break;
            case kKeyEnd:
                // Text of 20 characters in 10 columns scrolls to 10, which brings its last 10
                // characters into view.
                if (len > dw) {
                    f.hscroll = int16_t(len - dw);
                    redraw();
                }
                cur = std::max(len - f.hscroll - 1, 0);
                break;
            case kKeyLeft:
                if (ro && !single) return;
                // A single-line field scrolls its text under a cursor that stays put, where other
                // fields scroll at the edge alone.
                if (cur == 0 || single) {
                    if (f.hscroll > 0) {
                        --f.hscroll;
                        redraw();
                    }
                } else {
                    --cur;
                }
                break;
            case kKeyRight:
                if (ro && !single) return;
                if (buf[pos] == '\0') break;
                if (cur == dw - 1 || single) {
                    // The limit comes from the value's width, not from the text's length: 20
                    // characters in 10 columns scroll to 10 at most.
                    if (dw < vw - f.hscroll) {
                        ++f.hscroll;
                        redraw();
                    }
                } else {
                    ++cur;
                }
                break;
            case kKeyAlt:
                if (s.type == kCuiMainScreen) return;
                break;
            case kKeyF1:
                editor_help(s, ev);
                break;
            default: {
                const uint8_t ch = uint8_t(key);
                if (ch < 0x20) return;
                if (ro || pos >= vw || !char_accepted(key, d)) {
                    cui_error_beep();
                    break;
                }
                if (cur == 0 && f.hscroll > 0) break;
                // A scan-code field stores the key's high byte instead of its character. When
                // put_char refuses, the cursor, the text and the changed mark stay as they were.
                if (!put_char(buf, pos, len, vw, char(d->type == kCuiTextScan ? uint8_t(key >> 8) : ch)))
                    break;
                // The cursor may stand one column past the field; typing there scrolls the text.
                if (cur >= dw && vw > dw)
                    ++f.hscroll;
                else
                    ++cur;
                mark_changed(f);
                redraw();
                // The value is full once its last place is typed into: with a width of 8, that is
                // pos 7.
                if (leave_when_full(d, buf, pos + 1 >= vw, ev)) return;
                break;
            }
        }
    }
}

// Edits a local text copy of the number. The text is turned back into the value at the head of
// each pass, so it can pass through states such as a lone sign while typing.
void edit_number(Screen& s, cui_result* ev) {
    FieldEntry& f = s.fields[s.focus_field];
    cui_field_def* d = f.def;
    // Leaves room in buf for the terminator that is written at buf[vw].
    const int vw = std::min<int>(d->value_width, kFormatSize - 1);
    const bool ro = d->flags & kCuiReadOnly;
    const int row = body_row(s, f.line), col0 = s.left + 1 + f.col;
    char buf[kFormatSize];
    format_value(d, buf);
    buf[vw] = '\0';
    int cur = std::min<int>(start_column(row, col0, vw), int(std::strlen(buf)));
    // Pads with blanks to the full width, so a digit just deleted does not stay on the screen:
    // "123" cut to "12" is drawn with a blank behind it.
    auto redraw = [&] {
        Drawing dr;
        char cells[kFormatSize];
        std::memset(cells, ' ', sizeof cells);
        std::memcpy(cells, buf, std::strlen(buf));
        out_text(row, col0, cells, vw, f.highlight);
    };
    for (;;) {
        // Comes before the return-on-change test, so that return finds the value in step with the
        // text.
        parse_value(d, buf);
        if (f.changed && (d->flags & kCuiReturnOnChange)) return;
        const LineEvent e = line_event(s, ev, !ro, row, col0 + cur, true);
        if (e == LineEvent::leave) return;
        if (e == LineEvent::none) continue;
        const int len = int(std::strlen(buf));
        const uint16_t key = ev->key;
        if (leaves_line(key)) return;
        switch (key) {
            case kKeyBackspace:
                if (ro) return;
                if (cur > 0) {
                    --cur;
                    remove_at(buf, cur, vw + 1);
                    mark_changed(f);
                    redraw();
                }
                break;
            case kKeyDel:
                if (!ro && cur < len) {
                    remove_at(buf, cur, vw + 1);
                    mark_changed(f);
                    redraw();
                }
                break;
            case kKeyLeft:
                if (ro) return;
                if (cur > 0) --cur;
                break;
            case kKeyRight:
                if (ro) return;
                if (cur < len) ++cur;
                break;
            case kKeyHome:
                cur = 0;
                break;
            case kKeyEnd:
                cur = len;
                break;
            case kKeyIns:
                if (ro) return;
                toggle_insert();
                break;
            case kKeyF1:
                editor_help(s, ev);
                break;
            default: {
                const uint8_t ch = uint8_t(key);
                // Control codes, the space and the other characters below '+' end the editor
                // without a beep. Signs, the point and digits lie at or above '+' and go on to
                // char_accepted.
                if (ch < '+' || ro) return;
                if (cur >= vw || !char_accepted(key, d)) {
                    cui_error_beep();
                    break;
                }
                if (!put_char(buf, cur, len, vw, char(ch))) break;
                ++cur;
                mark_changed(f);
                redraw();
                // cur has already moved past the new character, so this is the same test as pos +
                // 1 in the text editor.
                if (leave_when_full(d, buf, cur >= vw, ev)) return;
                break;
            }
        }
    }
}

}  // namespace cui
