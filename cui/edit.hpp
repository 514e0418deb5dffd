#pragma once
// The field editors: the run loop hands the focused field to its editor, which reads events until
// one arrives that it does not handle and returns with that event in the record.

#include "cui/model.hpp"

namespace cui {

void edit_field(Screen& s, cui_result* ev);
void toggle_insert();

// Shared by the editors.
void mark_changed(FieldEntry& f);
// F1 inside an editor: the help window with its keys (an error beep on a help-type screen).
void editor_help(Screen& s, cui_result* ev);
void edit_text(Screen& s, cui_result* ev);
void edit_number(Screen& s, cui_result* ev);
void edit_date_time(Screen& s, cui_result* ev);
void edit_list(Screen& s, cui_result* ev);
void edit_choice_row(Screen& s, cui_result* ev);

}  // namespace cui
