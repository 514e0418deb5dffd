#include "cui/status.hpp"

#include <algorithm>

#include "cui/draw.hpp"
#include "cui/palette.hpp"
#include "cui/platform.hpp"
#include "cui/text.hpp"

namespace cui {

namespace {

constexpr char kSpinner[] = "\xB3/\xC4\\";
constexpr uint16_t kShowDelay = 36;

enum PopupState : int16_t { kFree = 0, kShown = 1, kWaiting = 2, kWaitingSuspended = 3, kShownSuspended = 4 };

const uint8_t* popup_colours(const Popup& p) {
    return ctx().palette->sets[p.colour_set];
}

void draw_popup(Popup& p) {
    Context& c = ctx();
    Drawing d;
    cui_cursor_park();
    p.colour_set = int16_t((c.nesting & 1) ? 7 : 3);
    const uint8_t* col = popup_colours(p);
    read_cells(p.saved, p.row, p.col, p.height + 1, p.width + 2);
    draw_window(p.row, p.col, p.height, p.width, kFrames[2], col[kColFrame], col[kColBackground]);
    LockedText text(p.text);
    const char* t = text.get();
    for (int n = 0; t && *t && n < p.height - 4; ++n) {
        WrappedLine l = wrap_line(t, p.width - 4);
        // "~" is not shown.
        char buf[80];
        int k = 0;
        for (int j = 0; j < l.length && k < int(sizeof buf); ++j)
            if (l.start[j] != '~') buf[k++] = l.start[j];
        out_text(p.row + 2 + n, p.col + 2, buf, k, col[kColGroupOther]);
        if (l.next == t) break;
        t = l.next;
    }
    p.ticks = 0;
}

// The background buffer, allocated by cui_status_show, stays with the entry until it is freed:
// the tick only reads cells into it and writes them back.
void put_away(Popup& p) {
    if (p.state == kShown) {
        restore_cells(p.saved, p.row, p.col, p.height + 1, p.width + 2);
        p.state = kShownSuspended;
    } else if (p.state == kWaiting) {
        p.state = kWaitingSuspended;
    }
}

}  // namespace

void status_tick() {
    Context& c = ctx();
    if (!c.started) return;
    Popup& p = c.popups[c.popup_top];
    if (p.state == kFree || p.owner != c.stack_count) return;
    ++p.ticks;
    // An entry without a background buffer (an allocation service that gave none) is never drawn.
    if (c.popup_busy || !p.saved) return;
    switch (p.state) {
        case kShown:
            if (p.ticks % 4 == 0) {
                Drawing d;
                c.spinner = int16_t((c.spinner + 1) % 4);
                out_fill(p.row + 1, p.col + p.width - 3, uint8_t(kSpinner[c.spinner]), 1,
                         popup_colours(p)[kColGroupOther]);
            }
            break;
        case kWaiting:
            if (p.ticks > kShowDelay) {
                if (c.popup_top > 0) put_away(c.popups[c.popup_top - 1]);
                draw_popup(p);
                p.state = kShown;
            }
            break;
        case kShownSuspended:
            draw_popup(p);
            p.state = kShown;
            break;
        case kWaitingSuspended:
            p.state = kWaiting;
            break;
        default:
            break;
    }
}

void status_suspend_for_display() {
    Context& c = ctx();
    Popup& p = c.popups[c.popup_top];
    if (p.state != kFree && p.owner == c.stack_count - 1) put_away(p);
}

void status_discard() {
    Context& c = ctx();
    for (Popup& p : c.popups) {
        p.saved = static_cast<uint8_t*>(mem_free(p.saved));
        p = {};
    }
    c.popup_top = 0;
}

}  // namespace cui

void cui_status_show(const char* text) {
    using namespace cui;
    Context& c = ctx();
    c.popup_busy = -1;
    // Any entry in use, a suspended one too, is kept: a suspended entry is the popup of a screen
    // below, which comes back when that screen is on top again.
    if (c.popups[c.popup_top].state != kFree) {
        if (c.popup_top + 1 < kPopups) {
            ++c.popup_top;
        } else {
            // The stack is full: the new popup takes the top entry, whose own is put away first.
            put_away(c.popups[c.popup_top]);
            c.popups[c.popup_top].saved = static_cast<uint8_t*>(mem_free(c.popups[c.popup_top].saved));
        }
    }
    Popup& p = c.popups[c.popup_top];
    p = {};
    p.state = kWaiting;
    p.text = text;
    int16_t longest = 0;
    int lines;
    {
        LockedText t(text);
        lines = line_count(t.get(), &longest);
    }
    p.height = int16_t(lines + 4);
    p.width = int16_t(longest + 4);
    p.row = int16_t((c.rows - p.height) / 2);
    p.col = int16_t((80 - p.width) / 2);
    p.owner = c.stack_count;
    p.colour_set = 3;
    p.saved = static_cast<uint8_t*>(mem_alloc(uint16_t((p.width + 2) * (p.height + 1)), 2));
    c.popup_busy = 0;
}

void cui_status_hide() {
    using namespace cui;
    Context& c = ctx();
    c.popup_busy = -1;
    Popup& p = c.popups[c.popup_top];
    if (p.state == kShown) {
        // A popup once drawn stays up for at least 36 ticks. The tick still counts while the busy
        // flag is set, but only while the popup belongs to the top screen: the clock bounds the wait.
        for (uint16_t waited = 0; p.ticks < kShowDelay && waited < kShowDelay; ++waited) cui_tick_wait();
        restore_cells(p.saved, p.row, p.col, p.height + 1, p.width + 2);
    }
    p.saved = static_cast<uint8_t*>(mem_free(p.saved));
    p = {};
    if (c.popup_top > 0) --c.popup_top;
    c.popup_busy = 0;
}
