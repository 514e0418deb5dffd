/*
 * Supplies the library's four services, with an allocator that draws on a budget held in the
 * shared context and leaves through out_of_memory when it cannot serve a request. The two setters
 * write to that same context, so they also affect services already handed out.
 */
#include "cui/shell_services.hpp"

#include <cstdlib>

#include "cui/model.hpp"
#include "platform/machine/program_io.hpp"

namespace {

constexpr char kNoMemory[] =
    "\nThere is not enough memory left in the computer to\ncontinue. The current utility will be "
    "halted.\nPress "
    "any key to continue.";
constexpr int kExitFatal = 130;

void dos(uint8_t ah, uint8_t dl = 0) {
    pcsim::Regs r;
    r.set_ah(ah);
    r.set_dl(dl);
    pcsim::intr(0x21, r);
}

[[noreturn]] void out_of_memory() {
    cui_shutdown();
    if (cui::ctx().shell_before_exit) cui::ctx().shell_before_exit();
    pcsim::Regs v;
    v.set_ax(0x0003);
    pcsim::intr(0x10, v);
    for (const char* p = kNoMemory; *p; ++p) {
        // DOS writes a line feed as a move down only, so a carriage return goes first.
        if (*p == '\n') dos(0x02, '\r');
        dos(0x02, uint8_t(*p));
    }
    dos(0x08);
    pcsim::Regs r;
    r.set_ax(0x4C00 | kExitFatal);
    pcsim::intr(0x21, r);
    pcsim::machine().terminate(pcsim::TermType::normal, kExitFatal);
}

const char* lock(const char* ref) {
    return ref;
}

void unlock(const char*) {}

void* alloc_or_die(uint16_t count, uint16_t size) {
    long& budget = cui::ctx().shell_budget;
    const long bytes = long(count) * long(size);
    if (bytes > 65535 || (budget >= 0 && bytes > budget)) out_of_memory();
    // A request for 0 bytes still takes one, so null can only mean failure.
    void* p = std::calloc(size_t(bytes ? bytes : 1), 1);
    if (!p) out_of_memory();
    // Freed blocks are not credited back to the budget.
    if (budget >= 0) budget -= bytes;
    return p;
}

void* release(void* block) {
    std::free(block);
    return nullptr;
}

}  // namespace

cui_services cui_shell_services() {
    return {lock, unlock, alloc_or_die, release};
}

void cui_shell_set_budget(long bytes) {
    cui::ctx().shell_budget = bytes;
}

void cui_shell_set_before_exit(void (*fn)()) {
    cui::ctx().shell_before_exit = fn;
}
