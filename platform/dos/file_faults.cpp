/*
 * Makes chosen DOS file calls fail on their n-th use, working from the profile's list of faults.
 * Loading turns the list into counters in DosState. Later a call by path or by handle is reduced
 * to a bare capital name and matched against those counters, so that name is the one link between
 * a fault and a call. The counters change on every query, so a service must ask once per call.
 */
#include "platform/dos/file_faults.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/dos/dos_state.hpp"
#include "platform/dos/file_services.hpp"
#include "platform/machine/machine.hpp"
#include "platform/machine/profile.hpp"

namespace pcsim::dos {
namespace {

// The order must follow FileCall, because call_of casts the index found here straight to that
// enum.
constexpr std::string_view kCallNames[] = {"open", "read", "write", "seek", "close", "ioctl"};

FileCall call_of(const ProfileTable& t) {
    std::string name = t.get_string("call", "");
    auto at = std::find(std::begin(kCallNames), std::end(kCallNames), name);
    if (at == std::end(kCallNames))
        t.fail("call", "expected \"open\", \"read\", \"write\", \"seek\", \"close\" or \"ioctl\"");
    return FileCall(at - std::begin(kCallNames));
}

// A hit does not end the loop, so two faults on the same file and call both keep counting. If both
// fall due on one call, the earlier one in the profile gives the error.
std::optional<storage::DosError> count(Machine& m, FileCall call, const char* name) {
    DosState& s = dos_state(m);
    std::optional<storage::DosError> planted;
    for (int i = 0; i < std::min<int>(s.file_fault_count, kFileFaults); ++i) {
        FileFault& f = s.file_fault[i];
        if (f.call != uint8_t(call) || std::strncmp(f.name, name, sizeof f.name) != 0) continue;
        // Equality makes a fault strike once: with nth = 2, the counter values 1 and 3 pass and
        // only 2 fails.
        if (++f.seen == f.nth && !planted) planted = storage::DosError(f.error);
    }
    return planted;
}

}  // namespace

void file_fault_name(std::string_view path, char (&out)[13]) {
    // The colon is a separator too, so "C:log.txt" gives "LOG.TXT" just as "c:\sub\log.txt" does.
    size_t cut = path.find_last_of("\\/:");
    if (cut != std::string_view::npos) path.remove_prefix(cut + 1);
    std::memset(out, 0, sizeof out);
    for (size_t i = 0; i < path.size() && i < sizeof out - 1; ++i)
        out[i] = char(std::toupper(static_cast<unsigned char>(path[i])));
}

void load_file_faults(Machine& m) {
    DosState& s = dos_state(m);
    s.file_fault_count = 0;
    std::memset(static_cast<void*>(s.file_fault), 0, sizeof s.file_fault);
    std::vector<ProfileTable> faults = m.profile().root().tables("faults.dos_file");
    for (const ProfileTable& t : faults) {
        t.check_keys({"file", "call", "nth", "error"});
        if (s.file_fault_count == kFileFaults) t.fail("file", "at most 16 [[faults.dos_file]] sections");
        std::string file = t.get_string("file", "");
        if (file.empty() || file.size() > 12)
            t.fail("file", "expected a DOS file name of 1 to 12 characters");
        int64_t nth = t.get_int("nth", 0);
        // The counter is raised before it is compared, so its first value is 1 and an nth of 0
        // could not match.
        if (nth < 1 || nth > 0xFFFFFFFF) t.fail("nth", "expected a count from 1 to 4294967295");
        int64_t error = t.get_int("error", 0);
        if (error < 1 || error > 255) t.fail("error", "expected a DOS error code from 1 to 255");
        FileFault& f = s.file_fault[s.file_fault_count++];
        file_fault_name(file, f.name);
        f.call = uint8_t(call_of(t));
        f.nth = uint32_t(nth);
        f.error = uint8_t(error);
    }
}

std::optional<storage::DosError> planted_file_fault(Machine& m, FileCall call, std::string_view path) {
    if (dos_state(m).file_fault_count == 0) return std::nullopt;
    char name[13];
    file_fault_name(path, name);
    return count(m, call, name);
}

std::optional<storage::DosError> planted_handle_fault(Machine& m, FileCall call, uint16_t handle) {
    if (dos_state(m).file_fault_count == 0) return std::nullopt;
    int i = handle_sft(m, handle);
    // A handle that is not open counts towards no fault.
    if (i < 0) return std::nullopt;
    char name[13];
    std::memcpy(name, dos_state(m).sft[i].name, sizeof name);
    name[sizeof name - 1] = '\0';
    return count(m, call, name);
}

}  // namespace pcsim::dos
