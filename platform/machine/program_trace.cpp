/*
 * Packs a program's start and end into trace text records. Each record holds two strings joined by
 * a NUL, the path or name first, so a reader splits at the first NUL.
 */
#include "platform/machine/program_trace.hpp"

#include <cstring>

#include "platform/machine/end_record_text.hpp"

namespace pcsim {

void trace_program_start(Trace& t, uint64_t now, std::string_view path, std::string_view tail) {
    std::string text(path);
    text += '\0';
    text += tail;
    t.record_text(now, TraceKind::program_start, 0, 0, text);
}

// The name field may fill its array without a terminator, so strnlen stops at the array's size.
ProgramEndEvent program_end_event(const EndRecord& rec, TermType term, uint8_t exit_code) {
    ProgramEndEvent ev;
    ev.name.assign(rec.program, strnlen(rec.program, sizeof rec.program));
    ev.term = term;
    ev.exit_code = exit_code;
    ev.left_changed = end_record_vectors(rec);
    return ev;
}

void trace_program_end(Trace& t, uint64_t now, const ProgramEndEvent& ev) {
    std::string text = ev.name;
    text += '\0';
    text += ev.left_changed;
    t.record_text(now, TraceKind::program_end, ev.exit_code, uint8_t(ev.term), text);
}

}  // namespace pcsim
