/*
 * Finds the test modules in the current directory and builds the sorted list of devices they
 * report. Each module is started with /M while the device table is installed, and its entries are
 * copied out before the next one starts. A module that cannot start, fails or reports nothing ends
 * the whole program, so a list handed back holds the answers of all modules. The entries are then
 * sorted by description and numbered afresh, because the pages look them up by position.
 */
#include "apps/testhub/scan.hpp"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "apps/testhub/info_table.hpp"
#include "apps/testhub/main.hpp"
#include "apps/testhub/messages.hpp"
#include "apps/testhub/state.hpp"
#include "console/clvideo.hpp"
#include "platform/doscall/exec.hpp"
#include "platform/doscall/find.hpp"
#include "testfw/tmout.hpp"
#include "window/clcons.hpp"
#include "window/clfatal.hpp"
#include "window/clwin.hpp"

namespace {

int16_t exe_key_compare(const void* key, const void* record) {
    return int16_t(std::strncmp(static_cast<const exe_rec*>(key)->name,
                                static_cast<const exe_rec*>(record)->name, sizeof exe_rec::name));
}

}  // namespace

// Equality only; the order by description comes from test_entry_compare.
int16_t test_entry_key_compare(const void* key, const void* record) {
    return static_cast<const test_entry*>(key)->key == static_cast<const test_entry*>(record)->key ? 0 : 1;
}

int test_entry_compare(const void* a, const void* b) {
    return strncasecmp(static_cast<const test_entry*>(a)->description,
                       static_cast<const test_entry*>(b)->description, kEntryDescription);
}

// Case counts here. The length test comes first so that text + n - k cannot point before the
// start: for "AAA_TST.EXE" the comparison begins at offset 3.
int name_ends_with(const char* text, const char* ending) {
    size_t n = std::strlen(text), k = std::strlen(ending);
    return n >= k && std::strcmp(text + n - k, ending) == 0 ? 1 : 0;
}

// The whole directory is read before any module runs, so files that a child creates or deletes
// cannot disturb the search. The caller ends the list.
void exe_list_build(list_id** out) {
    list_begin(exe_key_compare, sizeof(exe_rec), out);
    pcsim::doscall::FindData dta{};
    for (auto e = pcsim::doscall::find_first("*.exe", 0, dta); e == pcsim::doscall::Error::none;
         e = pcsim::doscall::find_next(dta)) {
        exe_rec r{};
        std::memcpy(r.name, dta.name, sizeof r.name);
        r.name[sizeof r.name - 1] = 0;
        r.attr = dta.attr;
        r.time = dta.time;
        r.date = dta.date;
        r.size = dta.size;
        list_add_last(*out, &r, sizeof r);
    }
}

// Sets up video itself, so it can be called before any menu is shown. The caller closes the
// window.
cl_win* testhub_loading_window(int message) {
    cl_vid_begin();
    uint8_t attr = cl_norm_color_get();
    cl_win* w = cl_win_open(8, 12, 8, 67, attr);
    cl_win_str_ctr(w, hub_msg(message), attr, 2);
    return w;
}

int testhub_spawn(const char* program, const char* arg1, const char* arg2) {
    // A null arg2 is left out altogether and does not become an empty argument.
    std::vector<std::string> args{arg1};
    if (arg2) args.emplace_back(arg2);
    return pcsim::doscall::exec(program, args).spawn_value();
}

void testhub_scan_modules(list_id** out) {
    cl_win* loading = testhub_loading_window(kMsgLoading);
    list_id* found = nullptr;
    list_begin(test_entry_key_compare, sizeof(test_entry), &found);
    list_id* exes = nullptr;
    exe_list_build(&exes);
    info_block_install();

    exe_rec r{};
    for (int more = list_get_first(exes, &r, sizeof r); more; more = list_get_after(exes, &r, &r, sizeof r)) {
        if (!name_ends_with(r.name, "_TST.EXE")) continue;
        // Entries left by the previous module would otherwise be counted as this one's.
        info_block_clear();
        int result = testhub_spawn(r.name, "/M");
        // Must come before the shift below: -1 also has a non-zero high part and would be taken
        // for a break.
        if (result == -1) testhub_fatal(tm_format("ERROR:  CAN'T RUN %s /M.", r.name).c_str());
        int code = result & 0xFF;
        // An abnormal end and exit code 3 both stop the test manager itself, with code 3.
        if ((result >> 8) != 0 || code == 3) testhub_break_exit(3);
        if (code == 1) testhub_fatal(tm_format("ERROR:  %s /M FAILED.", r.name).c_str());
        if (code == 2) testhub_fatal(tm_format("ERROR:  %s /M ABORTED.", r.name).c_str());
        if (code != 0) testhub_fatal(tm_format("ERROR:  %s /M EXITED WITH INVALID STATUS.", r.name).c_str());
        info_entry entries[kInfoEntries];
        int n = info_block_copy(entries, kInfoEntries);
        if (n == 0) testhub_fatal(tm_format("ERROR:  %s /M DID NOT PRODUCE INFORMATION.", r.name).c_str());
        for (int i = 0; i < n; ++i) {
            test_entry e{};
            // The count so far serves as a unique key, 0 for the first entry. It only lasts until
            // the sort.
            e.key = list_number(found);
            tm_strncpy(e.module, r.name, sizeof e.module);
            // The unit is printed as a signed number, so unit 1 becomes "/1" and FFFFh becomes
            // "/-1".
            tm_strncpy(e.argument, tm_format("/%d", int(int16_t(entries[i].unit))).c_str(),
                       sizeof e.argument);
            e.present = int16_t(entries[i].present);
            tm_strncpy(e.description, entries[i].text, sizeof e.description);
            list_add_last(found, &e, sizeof e);
        }
    }

    // Done as soon as the last module has ended; the entries are already copied into the list.
    info_block_restore();
    cl_win_close(loading);
    list_end(exes);

    // Sorting moves records but leaves their old keys in them, so a second list is filled with
    // keys 0 to n-1. If B had key 0 and A key 1, the result is A with 0 and B with 1.
    list_sort(found, test_entry_compare);
    list_id* sorted = nullptr;
    list_begin(test_entry_key_compare, sizeof(test_entry), &sorted);
    test_entry e{};
    int16_t key = 0;
    for (int more = list_get_first(found, &e, sizeof e); more;
         more = list_get_after(found, &e, &e, sizeof e)) {
        // The new key goes into a copy because e, with its old key, is what list_get_after uses to
        // find the next record.
        test_entry copy = e;
        copy.key = key++;
        list_add_last(sorted, &copy, sizeof copy);
    }
    list_end(found);
    *out = sorted;
}
