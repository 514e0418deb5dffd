#pragma once
// What a program's end record tells, as text for the trace's program-end event.

#include <string>

#include "platform/machine/shared_state.hpp"

namespace pcsim {

// The vectors the program left changed and, of those, the ones the platform put back because they
// pointed into the ended program: "vectors 1C 61 left changed, 1C put back". Empty when the program
// left every vector as it found it.
std::string end_record_vectors(const EndRecord& rec);

}  // namespace pcsim
