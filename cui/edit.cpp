/*
 * Sends the focused field to the editor for its type and does the work common to them all.
 * edit_field clears the change mark, settles the highlight, runs the editor and parks the cursor;
 * in between, the editors report edits through mark_changed and open help through editor_help.
 */
#include "cui/edit.hpp"

#include "cui/draw.hpp"
#include "cui/help.hpp"
#include "cui/platform.hpp"

namespace cui {

void toggle_insert() {
    Context& c = ctx();
    c.insert_mode = !c.insert_mode;
    if (c.insert_mode)
        cui_cursor_low();
    else
        cui_cursor_tall();
}

void mark_changed(FieldEntry& f) {
    f.changed = -1;
    // Unlike `changed`, which edit_field clears on entry, this flag stays on the definition after
    // the edit ends.
    f.def->flags |= kCuiModified;
}

void editor_help(Screen& s, cui_result* ev) {
    if (!s.fields[s.focus_field].def->help || (s.flags & kCuiAutoHelp)) return;
    if (s.type == kCuiHelpScreen) {
        cui_error_beep();
        return;
    }
    cui_cursor_park();
    help_modal(s, ev);
}

void edit_field(Screen& s, cui_result* ev) {
    FieldEntry& f = s.fields[s.focus_field];
    f.changed = 0;
    // Repaints only when the highlight still belongs to another field.
    if (s.hl.def != f.def) {
        unhighlight(s);
        highlight(s);
    }
    switch (f.def->type) {
        case kCuiText:
        case kCuiTextSet:
        case kCuiTextScan:
            edit_text(s, ev);
            break;
        case kCuiInt16:
        case kCuiUint16:
        case kCuiUint32:
        case kCuiHex16:
        case kCuiHex32:
            edit_number(s, ev);
            break;
        case kCuiDate:
        case kCuiTime:
            edit_date_time(s, ev);
            break;
        case kCuiList:
        case kCuiCheckList:
        case kCuiRadioList:
            edit_list(s, ev);
            break;
        case kCuiRadioRow:
        case kCuiCheckRow:
            edit_choice_row(s, ev);
            break;
        default:
            break;
    }
    cui_cursor_park();
}

}  // namespace cui
