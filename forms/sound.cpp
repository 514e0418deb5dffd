/*
 * Each call writes one BEL to standard output, whatever its arguments.
 */
#include "forms/sound.hpp"

#include "forms/stdout_bel.hpp"

namespace forms {

void sound(int16_t, int16_t) {
    write_bel_to_stdout();
}

}  // namespace forms
