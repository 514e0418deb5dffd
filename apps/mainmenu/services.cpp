/*
 * Ends the program when memory runs out and measures text for dialogs. die_of_memory shuts the
 * dialogs down first, so fatal_message writes through BIOS and DOS alone.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "apps/mainmenu/dialogs.hpp"
#include "apps/mainmenu/launch_block.hpp"
#include "cui/cui.hpp"
#include "cui/text.hpp"
#include "platform/doscall/console.hpp"
#include "platform/doscall/process.hpp"
#include "platform/machine/program_io.hpp"

namespace mainmenu {

void fatal_message(const char* text) {
    pcsim::Regs r;
    // BIOS function 0 with mode 3 sets 80-column text and clears the screen.
    r.set_ax(0x0003);
    pcsim::intr(0x10, r);
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') pcsim::doscall::put_char('\r');
        pcsim::doscall::put_char(*p);
    }
    // Waits for a key, so the message can be read before the process ends.
    pcsim::doscall::read_char_raw();
}

void die_of_memory() {
    cui_shutdown();
    criterr_hook(1);
    fatal_message("FS_error_no_more_memory");
    pcsim::doscall::exit(kExitFatal);
}

void* mem_realloc_or_die(void* block, uint16_t size) {
    // realloc with size 0 may return null, which would pass for a lack of memory.
    void* fresh = std::realloc(block, size ? size : 1);
    if (!fresh) die_of_memory();
    return fresh;
}

int16_t text_longest_line(const char* text) {
    int16_t longest = 0, n = 0;
    for (const char* p = text;; ++p) {
        // The terminator closes a line too, so "AB\nCDE" gives 3.
        if (*p == '\n' || *p == '\0') {
            longest = std::max(longest, n);
            n = 0;
            if (*p == '\0') break;
        } else {
            ++n;
        }
    }
    return longest;
}

int16_t text_line_count(const char* text, int16_t width) {
    int16_t lines = 0, longest = 0;
    cui::cui_text_measure(text, width, &lines, &longest);
    return lines;
}

}  // namespace mainmenu
