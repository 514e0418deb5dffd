/*
 * Ends the run at a planted moment in the writing of one file. load_power_cut fills the PowerCut
 * record in the DOS state from the profile; the two hooks compare file names with it, the create
 * hook for a count of 0 and the write hook for higher ones.
 */
#include "platform/dos/power_cut.hpp"

#include <cstring>
#include <string>

#include "platform/dos/dos_state.hpp"
#include "platform/dos/file_faults.hpp"
#include "platform/dos/file_services.hpp"
#include "platform/machine/machine.hpp"
#include "platform/machine/profile.hpp"

namespace pcsim::dos {
namespace {

[[noreturn]] void cut(Machine& m) {
    // Set first, because terminate does not return.
    m.core().run_flags |= kRunPowerCut;
    m.terminate(TermType::reset, 0);
}

bool names_the_file(const PowerCut& c, const char* name) {
    return std::strncmp(c.name, name, sizeof c.name) == 0;
}

}  // namespace

void load_power_cut(Machine& m) {
    PowerCut& c = dos_state(m).power_cut;
    // Leaves armed and the write count at 0, so a profile without the table also clears an earlier
    // cut.
    std::memset(static_cast<void*>(&c), 0, sizeof c);
    std::optional<ProfileTable> t = m.profile().root().table("faults.power_cut");
    if (!t) return;
    t->check_keys({"file", "after_writes"});
    std::string file = t->get_string("file", "");
    if (file.empty() || file.size() > 12) t->fail("file", "expected a DOS file name of 1 to 12 characters");
    int64_t after = t->get_int("after_writes", 0);
    if (after < 0 || after > 0xFFFFFFFF) t->fail("after_writes", "expected a count from 0 to 4294967295");
    file_fault_name(file, c.name);
    c.after_writes = uint32_t(after);
    c.armed = 1;
}

void power_cut_after_create(Machine& m, std::string_view path) {
    const PowerCut& c = dos_state(m).power_cut;
    if (!c.armed || c.after_writes != 0) return;
    char name[13];
    file_fault_name(path, name);
    if (names_the_file(c, name)) cut(m);
}

void power_cut_after_write(Machine& m, uint16_t handle) {
    PowerCut& c = dos_state(m).power_cut;
    if (!c.armed) return;
    int i = handle_sft(m, handle);
    if (i < 0) return;
    char name[13];
    std::memcpy(name, dos_state(m).sft[i].name, sizeof name);
    name[sizeof name - 1] = '\0';
    // The name is tested first so that only writes to this file are counted: with after_writes = 2
    // the first match makes the count 1 and the second cuts.
    if (names_the_file(c, name) && ++c.writes == c.after_writes) cut(m);
}

}  // namespace pcsim::dos
