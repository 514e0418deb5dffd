#pragma once
// Writes BEL to standard output through DOS (INT 21h AH=02h), where the console rings it.

#include "platform/doscall/console.hpp"

namespace forms {

inline void write_bel_to_stdout() {
    pcsim::doscall::put_char('\a');
}

}  // namespace forms
