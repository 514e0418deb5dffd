/*
 * Forwards to the shared BEL writer, adding nothing of its own.
 */
#include "forms/boop.hpp"

#include "forms/stdout_bel.hpp"

namespace forms {

void boop() {
    write_bel_to_stdout();
}

}  // namespace forms
