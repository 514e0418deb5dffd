#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "platform/doscall/environment.hpp"
#include "testfw/tmenv.hpp"
#include "testfw/tmstate.hpp"
#include "window/clcons.hpp"
#include "window/clfatal.hpp"

std::optional<std::string> tm_getenv(const char* name) {
    return pcsim::doscall::get_env(name);
}

namespace {

// The slot for a name of n characters: the first empty one or the one holding that name.
int slot_for(const char* assignment, size_t n) {
    TestFrameworkState& s = testfw_state();
    for (int i = 0; i < kTmEnvSlots; ++i) {
        const char* held = s.env_slots[size_t(i)];
        if (!held) return i;
        const char* eq = std::strchr(held, '=');
        size_t held_n = eq ? size_t(eq - held) : std::strlen(held);
        if (held_n == n && strncasecmp(held, assignment, n) == 0) return i;
    }
    return -1;
}

}  // namespace

void tm_env_put(const char* assignment) {
    const char* eq = std::strchr(assignment, '=');
    if (!eq || eq == assignment) return;
    size_t n = size_t(eq - assignment);
    size_t length = std::strlen(assignment);
    char* copy = static_cast<char*>(cl_alloc(length + 1));
    std::memcpy(copy, assignment, length + 1);
    if (pcsim::doscall::put_env(copy) != pcsim::doscall::Error::none) {
        std::free(copy);
        cl_fatal("Out of Environment Space");
    }
    int slot = slot_for(assignment, n);
    if (slot < 0) {
        // Every slot holds another name: the environment has the value, the copy is not kept.
        std::free(copy);
        return;
    }
    TestFrameworkState& s = testfw_state();
    std::free(s.env_slots[size_t(slot)]);
    s.env_slots[size_t(slot)] = copy;
}

const char* tm_env_slot(int index) {
    if (index < 0 || index >= kTmEnvSlots) return nullptr;
    return testfw_state().env_slots[size_t(index)];
}
