// Drawing a field's value by its type, and the focus highlight.

#include <algorithm>
#include <cstring>

#include "cui/draw.hpp"
#include "cui/format.hpp"
#include "cui/layout.hpp"
#include "cui/navigate.hpp"
#include "cui/palette.hpp"
#include "cui/text.hpp"

namespace cui {

namespace {

// Draws a field's value in the form its type calls for, and lays the focus highlight over it or
// takes it off again. draw_field picks the helper by type, body_row turns the field's body line
// into a screen row, and the caller supplies the colour. highlight_item notes in s.hl how the
// highlight was made, and unhighlight undoes it from that note, by writing saved cells back or by
// drawing the field again. List rows and the bar share one geometry: items start one row below the
// box's top edge.
void draw_single_line(Screen& s, const FieldEntry& f, int row, int col, uint8_t colour) {
    const cui_field_def* d = f.def;
    const int dw = d->display_width;
    char buf[256];
    // Blanks first, so a value shorter than the field also wipes what stood in the remaining
    // cells.
    std::memset(buf, ' ', sizeof buf);
    const char* text = static_cast<const char*>(d->value);
    int len = text ? int(std::strlen(text)) : 0;
    const bool hidden = (d->flags & kCuiDisplayMode) == kCuiHidden;
    for (int k = 0; k < dw && k < int(sizeof buf) && f.hscroll + k < len; ++k) {
        uint8_t c = uint8_t(text[f.hscroll + k]);
        if (hidden)
            c = 'X';
        else if (d->type == kCuiTextScan)
            c = scan_char(c);
        buf[k] = char(c);
    }
    // The marks replace characters of the value at the edges. With dw 10, a value of 25 characters
    // and hscroll 5, 20 characters remain, so both cell 0 and cell 9 become marks.
    if (d->value_width > dw) {
        if (f.hscroll > 0) buf[0] = '<';
        if (len - f.hscroll > dw && dw > 0) buf[dw - 1] = '>';
    }
    (void)s;
    out_text(row, col, buf, std::min(dw, int(sizeof buf)), colour);
}

void draw_wrapped_value(const FieldEntry& f, int row, int col, uint8_t colour) {
    const cui_field_def* d = f.def;
    // p and the wrapped lines point into this text, so t has to outlive the loop.
    LockedText t(static_cast<const char*>(d->value));
    int w = d->display_width;
    int n = 0;
    for (const char* p = t.get(); p && *p && n < f.height; ++n) {
        WrappedLine l = wrap_line(p, w);
        char buf[256];
        std::memset(buf, ' ', sizeof buf);
        std::memcpy(buf, l.start, size_t(std::min<int>(l.length, int(sizeof buf))));
        out_text(row + n, col, buf, std::min(w, int(sizeof buf)), colour);
        // A wrap that makes no progress would otherwise repeat the same line until the height is
        // used up.
        if (l.next == p) break;
        p = l.next;
    }
}

// A field's box: single lines, no shadow.
void draw_field_box(int row, int col, int height, int width, uint8_t colour) {
    const uint8_t* fr = kFrames[1];
    out_fill(row, col, fr[kFrTopLeft], 1, colour);
    out_fill(row, col + 1, fr[kFrHorizontal], width - 2, colour);
    out_fill(row, col + width - 1, fr[kFrTopRight], 1, colour);
    // The inside is blanked along with the sides, so draw_text_box can write its lines without
    // padding them.
    for (int r = row + 1; r < row + height - 1; ++r) {
        out_fill(r, col, fr[kFrVertical], 1, colour);
        out_fill(r, col + 1, ' ', width - 2, colour);
        out_fill(r, col + width - 1, fr[kFrVertical], 1, colour);
    }
    out_fill(row + height - 1, col, fr[kFrBottomLeft], 1, colour);
    out_fill(row + height - 1, col + 1, fr[kFrHorizontal], width - 2, colour);
    out_fill(row + height - 1, col + width - 1, fr[kFrBottomRight], 1, colour);
}

void draw_text_box(const FieldEntry& f, int row, int col, uint8_t colour) {
    draw_field_box(row, col, f.height, f.width, colour);
    // For a text box, extra points to bytes and the second one is the wrap width; for lists and
    // choice rows the same member holds the item texts.
    const uint8_t* size = static_cast<const uint8_t*>(f.def->extra);
    int cols = size ? size[1] : 0;
    LockedText t(static_cast<const char*>(f.def->value));
    int n = 0;
    // Two of the box's rows are frame, so a height of 6 shows at most 4 lines.
    for (const char* p = t.get(); p && *p && n < f.height - 2; ++n) {
        WrappedLine l = wrap_line(p, cols);
        out_text(row + 1 + n, col + 1, l.start, std::min(l.length, cols), colour);
        if (l.next == p) break;
        p = l.next;
    }
}

// Check types keep one byte per item, so the bytes 0, 1, 0 mark item 1. The other types keep a
// single 16-bit item index, so a value of 2 marks item 2. Without a value nothing is marked.
bool item_marked(const FieldEntry& f, int item) {
    const cui_field_def* d = f.def;
    if (!d->value) return false;
    if (d->type == kCuiCheckList || d->type == kCuiCheckRow)
        return static_cast<const uint8_t*>(d->value)[item] != 0;
    return *static_cast<const int16_t*>(d->value) == item;
}

}  // namespace

// Text column of a list's items relative to the box's left edge.
int list_text_offset(int type) {
    // A plain list has a one-cell mark in column 1, the others a three-cell mark in columns 1 to
    // 3. The column just before the text, 2 or 4, is left for the '<' of a scrolled list.
    return type == kCuiList ? 3 : 5;
}

// r counts rows inside the box from 0, so with first_item 4, row 2 shows item 6. Rows beyond the
// last item are only blanked. The pointer is not hidden here; draw_field does that for its rows.
void draw_list_row(Screen& s, int i, int r, uint8_t colour) {
    const FieldEntry& f = s.fields[i];
    const cui_field_def* d = f.def;
    const int row = body_row(s, f.line) + 1 + r;
    const int col = s.left + 1 + f.col;
    const int dw = d->display_width;
    const int text_col = col + list_text_offset(d->type);
    const int item = f.first_item + r;
    out_fill(row, col + 1, ' ', f.width - 2, colour);
    if (item >= f.items) return;
    LockedText items(static_cast<const char*>(d->extra));
    const char* p = nullptr;
    int n = item_text(items.get(), item, f.hscroll, &p, 255);
    if (n > 0) {
        int16_t vis = 0;
        char line[256];
        // The copy ends the item with a NUL, which its place inside the longer items text does not
        // give it.
        std::memcpy(line, p, size_t(n));
        line[n] = '\0';
        line_count(line, &vis);
        // In a check list the hot letter gets the row's own colour and so does not stand out.
        uint8_t hot = d->type == kCuiCheckList ? colour : s.colours[kColHotKey];
        draw_hot_text(row, text_col, line, dw, colour, hot);
        if (vis > dw) out_fill(row, text_col + dw - 1, '>', 1, colour);
    }
    if (f.hscroll > 0) out_fill(row, text_col - 1, '<', 1, colour);
    const bool marked = item_marked(f, item);
    switch (d->type) {
        case kCuiList:
            out_fill(row, col + 1, marked ? 0x10 : ' ', 1, colour);
            break;
        case kCuiCheckList:
            out_text(row, col + 1, marked ? "[X]" : "[ ]", 3, colour);
            break;
        default:
            out_text(row, col + 1, marked ? "(\x07)" : "( )", 3, colour);
            break;
    }
}

// Lays the items out from left to right: three cells of mark, the text, then a gap of two. With a
// start column of 10, "Yes" gets column 10 and width 6, and "No" gets column 18 and width 5. At
// most max entries are filled, and the return value tells how many.
int row_items(const Screen& s, int i, int16_t* cols, int16_t* widths, int max) {
    const FieldEntry& f = s.fields[i];
    LockedText items(static_cast<const char*>(f.def->extra));
    int col = s.left + 1 + f.col;
    int n = 0;
    for (const char* p = items.get(); p && *p && n < max; ++n) {
        int16_t vis = 0;
        char line[256];
        int len = line_length(p);
        std::memcpy(line, p, size_t(std::min(len, 255)));
        line[std::min(len, 255)] = '\0';
        line_count(line, &vis);
        cols[n] = int16_t(col);
        widths[n] = int16_t(vis + 3);
        col += vis + 5;
        // Steps over the full line even when the copy was cut at 255, then over the newline, so
        // the next pass starts at an item.
        p += len;
        if (*p) ++p;
    }
    return n;
}

void draw_choice_item(Screen& s, int i, int item, uint8_t colour) {
    const FieldEntry& f = s.fields[i];
    int16_t cols[kChoiceItems], widths[kChoiceItems];
    int n = row_items(s, i, cols, widths, kChoiceItems);
    // An index outside the laid-out items draws nothing, so cols and widths are read only where
    // row_items filled them.
    if (item < 0 || item >= n) return;
    const int row = body_row(s, f.line);
    const bool marked = item_marked(f, item);
    if (f.def->type == kCuiRadioRow)
        out_text(row, cols[item], marked ? "(\x07)" : "( )", 3, colour);
    else
        out_text(row, cols[item], marked ? "[X]" : "[ ]", 3, colour);
    LockedText items(static_cast<const char*>(f.def->extra));
    const char* p = nullptr;
    int len = item_text(items.get(), item, 0, &p, 255);
    char line[256];
    std::memcpy(line, p ? p : "", size_t(len));
    line[len] = '\0';
    // The width from row_items includes the mark, hence the 3 taken off here.
    draw_hot_text(row, cols[item] + 3, line, widths[item] - 3, colour, colour);
}

void draw_field(Screen& s, int i, uint8_t colour) {
    Drawing dr;
    FieldEntry& f = s.fields[i];
    const cui_field_def* d = f.def;
    const int row = body_row(s, f.line);
    const int col = s.left + 1 + f.col;
    switch (d->type) {
        case kCuiText:
        case kCuiTextSet:
        case kCuiTextScan:
            if (is_wrapped_text(d))
                draw_wrapped_value(f, row, col, colour);
            else
                draw_single_line(s, f, row, col, colour);
            break;
        case kCuiTextBox:
            draw_text_box(f, row, col, colour);
            break;
        case kCuiList:
        case kCuiCheckList:
        case kCuiRadioList:
            // Without the frame the rows keep their places, since draw_list_row always starts one
            // row down and one column in.
            if (!(d->flags & kCuiNoFrame)) draw_field_box(row, col, f.height, f.width, colour);
            for (int r = 0; r < f.height - 2; ++r) draw_list_row(s, i, r, colour);
            // The bar stands in the box's right frame column and so must come after the box. A
            // height of 7 shows 5 items, so a sixth brings it up.
            if (f.items > f.height - 2)
                draw_scroll_bar(row + 1, col + f.width - 1, f.height - 2, f.first_item, f.items);
            break;
        case kCuiRadioRow:
        case kCuiCheckRow: {
            // Clears the gaps between the items, which draw_choice_item does not touch.
            out_fill(row, col, ' ', f.width, colour);
            for (int k = 0; k < f.items; ++k) draw_choice_item(s, i, k, colour);
            break;
        }
        default: {
            char buf[kFormatSize];
            format_value(d, buf);
            // The blanks beyond the formatted text pad a field that is wider than its value.
            char cells[kFormatSize + 80];
            int w = std::min<int>(f.width, int(sizeof cells));
            std::memset(cells, ' ', sizeof cells);
            std::memcpy(cells, buf, std::min(std::strlen(buf), sizeof cells));
            out_text(row, col, cells, w, colour);
            break;
        }
    }
}

// The highlight bar ---------------------------------------------------------------------------

namespace {

// The cells the bar of the focused field covers: for lists the current item's row.
bool bar_of(Screen& s, int i, int16_t& row, int16_t& col, int16_t& width, int current_item) {
    // For a list with first_item 4, current item 6 and its box at row 8, the bar is at row 11,
    // inside the side columns. An item scrolled out of the box gives false.
    const FieldEntry& f = s.fields[i];
    const int type = f.def->type;
    row = int16_t(body_row(s, f.line));
    col = int16_t(s.left + 1 + f.col);
    width = f.width;
    if (is_list_type(type)) {
        int r = current_item - f.first_item;
        if (r < 0 || r >= f.height - 2) return false;
        row = int16_t(row + 1 + r);
        col = int16_t(col + 1);
        width = int16_t(f.width - 2);
    } else if (is_text_type(type) && is_wrapped_text(f.def)) {
        width = f.def->display_width;
    }
    return width > 0;
}

}  // namespace

void highlight_item(Screen& s, int current_item) {
    if (s.field_count == 0 || !field_visible(s, s.focus_field)) return;
    const int i = s.focus_field;
    FieldEntry& f = s.fields[i];
    Drawing d;
    if (!is_list_type(f.def->type)) {
        // Taken away by drawing the field again in its own colour.
        if (is_row_type(f.def->type)) {
            // The whole row goes back to its normal colour first, so an item highlighted before
            // loses its colour when another one takes it.
            draw_field(s, i, field_colour(s, i));
            draw_choice_item(s, i, current_item, f.highlight);
        } else {
            draw_field(s, i, f.highlight);
        }
        s.hl.def = f.def;
        // Height 0 tells unhighlight that no cells were saved and the field has to be drawn again.
        s.hl.height = 0;
        return;
    }
    int16_t row, col, width;
    if (!bar_of(s, i, row, col, width, current_item)) return;
    // A list can be partly scrolled out of the body, and its bar must not land on the frame or the
    // buttons.
    if (row < s.first_body_row || row > s.last_body_row) return;
    s.hl.row = row;
    s.hl.col = col;
    s.hl.width = width;
    s.hl.height = 1;
    s.hl.attr = f.highlight;
    s.hl.def = f.def;
    // The cells are read before the recolouring, so that s.hl.cells keeps the original colours.
    out_read(row, col, width, s.hl.cells);
    out_attr(row, col, width, f.highlight);
}

void highlight(Screen& s) {
    // Checked before current_item_of, which indexes the fields.
    if (s.field_count == 0) return;
    highlight_item(s, current_item_of(s, s.focus_field));
}

void unhighlight(Screen& s) {
    if (!s.hl.def) return;
    Drawing d;
    const void* def = s.hl.def;
    s.hl.def = nullptr;
    if (s.hl.height == 1) {
        // Puts back the row as it was when the bar was laid, so changes drawn to that row in the
        // meantime are lost.
        out_write(s.hl.row, s.hl.col, s.hl.width, s.hl.cells);
        return;
    }
    // The field is found by its definition, not by focus_field, so the focus may already have
    // moved. field_colour goes by the focus at this moment, which decides the colour the field
    // returns to.
    for (int i = 0; i < s.field_count; ++i)
        if (s.fields[i].def == def && field_visible(s, i)) draw_field(s, i, field_colour(s, i));
}

int current_item_of(const Screen& s, int i) {
    const FieldEntry& f = s.fields[i];
    return f.current;
}

// Drops the note without drawing: a later unhighlight does nothing, and the bar stays on the
// display until something draws over it.
void forget_highlight(Screen& s) {
    s.hl.def = nullptr;
}

}  // namespace cui
