// The library-wide context, the program's services and handle look-up.

#include "cui/model.hpp"

namespace cui {

// Built on the first call, so no other static initialiser can reach it too early.
Context& ctx() {
    static Context context;
    return context;
}

// Handles are slot number + 100, so 100 is slot 0. The range is tested before the slot arrays are
// indexed, and a free slot gives null like a bad handle.
Screen* screen_of(cui_handle h) {
    int s = h - kHandleBase;
    if (s < 0 || s >= kSlots || !ctx().slot_used[s]) return nullptr;
    return ctx().slot[s];
}

cui_handle top_handle() {
    const Context& c = ctx();
    return c.stack_count > 0 ? c.stack[c.stack_count - 1] : cui_handle(-1);
}

Screen* top() {
    return ctx().stack_count > 0 ? screen_of(top_handle()) : nullptr;
}

// An empty stack is refused first, since top_handle() then gives -1, which a caller could also
// pass.
Screen* top_screen(cui_handle h) {
    if (ctx().stack_count == 0 || h != top_handle()) return nullptr;
    return screen_of(h);
}

// With no text_lock service the reference is itself the pointer to the text.
const char* text_lock(const char* ref) {
    const Context& c = ctx();
    return c.services.text_lock ? c.services.text_lock(ref) : ref;
}

void text_unlock(const char* ref) {
    const Context& c = ctx();
    if (c.services.text_unlock) c.services.text_unlock(ref);
}

void* mem_alloc(uint16_t count, uint16_t size) {
    return ctx().services.mem_alloc_or_die(count, size);
}

// The null result lets a caller free a block and clear its pointer in one assignment.
void* mem_free(void* block) {
    if (block) ctx().services.mem_free(block);
    return nullptr;
}

}  // namespace cui

void cui_set_services(const cui_services& services) {
    cui::ctx().services = services;
    cui::ctx().services_set = true;
}

void cui_set_auto_help_rows(int16_t rows) {
    cui::ctx().auto_help_rows = rows;
}
