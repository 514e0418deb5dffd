#pragma once
// The trace's events of a program's start and end.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine/shared_state.hpp"
#include "platform/machine/trace.hpp"

namespace pcsim {

// The program's DOS path (or its name) and its command tail as the PSP holds it.
void trace_program_start(Trace& t, uint64_t now, std::string_view path, std::string_view tail);

// A program's end as the trace shows it: its name, how it ended, and after that what it left
// changed, from the record the platform made at its end.
struct ProgramEndEvent {
    std::string name;
    TermType term = TermType::normal;
    uint8_t exit_code = 0;
    std::string left_changed;  // shown after the exit code; empty when nothing is told
};
ProgramEndEvent program_end_event(const EndRecord& rec, TermType term, uint8_t exit_code);
void trace_program_end(Trace& t, uint64_t now, const ProgramEndEvent& ev);

}  // namespace pcsim
