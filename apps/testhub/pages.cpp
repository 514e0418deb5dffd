/*
 * Shows the test list as numbered menu pages, runs the chosen entry and puts its result beside it.
 * Pages are built on first use and kept in the state's page cache, so results stay visible when a
 * page is opened again. Page 1 causes the module scan, and each later page is reached from the one
 * before it, which makes page 1 the place where the list is renewed after a language change. A
 * chosen row leads through its stored key to the test entry, then to a child program, and the exit
 * code becomes the status text.
 */
#include "apps/testhub/pages.hpp"

#include <cstring>
#include <string>

#include "apps/testhub/messages.hpp"
#include "apps/testhub/options.hpp"
#include "apps/testhub/scan.hpp"
#include "apps/testhub/screen_save.hpp"
#include "apps/testhub/state.hpp"
#include "console/clvideo.hpp"
#include "platform/doscall/files.hpp"
#include "testfw/tmout.hpp"
#include "window/clcons.hpp"
#include "window/clinput.hpp"
#include "window/clmenu.hpp"
#include "window/tmlang.hpp"

namespace {

constexpr int kEntryColumn = 14;
constexpr int kStatusColumn = 54;
constexpr int kStatusWidth = 24;
constexpr char kEntryMark = '\x1A';

// Tells only equal from unequal, with no order. A search key needs nothing but its number filled
// in.
int16_t page_key_compare(const void* key, const void* record) {
    return static_cast<const page_rec*>(key)->number == static_cast<const page_rec*>(record)->number ? 0 : 1;
}

int add_text(cl_menu* menu, int row, int column, const std::string& text, int selectable) {
    return cl_menu_field_add(menu, row, column, int(text.size()), selectable, selectable, 0, 0, text.c_str());
}

// Needs hub().test_list to exist. All statuses start as untested or absent, so rebuilding a page
// drops its earlier results.
void page_build(page_rec* page, int n) {
    list_id* entries = hub().test_list;
    int total = list_number(entries);
    int first = page_first_entry(n);
    int left = total - first;
    page->number = int16_t(n);
    page->more = left > page_room(n) ? 1 : 0;
    // The "Next Page" line costs one entry row. With 19 tests page 1 shows all of them; with 20 it
    // shows 18 and leaves 2 for page 2.
    int shown = page->more ? page_room(n) - 1 : (left > 0 ? left : 0);

    cl_menu* menu = cl_menu_create(0, 23, 0, 79, cl_norm_color_get());
    std::string title = hub_msg(kMsgTestComputerTitle);
    // A page number is added unless page 1 holds everything.
    if (n != 1 || page->more) title = tm_format("%s%s%d", title.c_str(), hub_msg(kMsgPage), n);
    add_text(menu, 1, cl_ctr_offset(title.c_str(), 80), title, 0);
    int row = 2;
    page->next_field =
        page->more ? int16_t(add_text(menu, row++, kEntryColumn, tm_format(" %s ", hub_msg(kMsgNextPage)), 1))
                   : int16_t(-1);
    page->options_field =
        n == 1
            ? int16_t(add_text(menu, row++, kEntryColumn, tm_format(" %s ", hub_msg(kMsgSetTestOptions)), 1))
            : int16_t(-1);
    page->used = 0;
    for (int i = 0; i < shown; ++i) {
        test_entry key{}, e{};
        key.key = int16_t(first + i);
        if (!list_get_key(entries, &key, &e, sizeof e)) break;
        page_row& r = page->rows[page->used++];
        r.key = e.key;
        if (e.present) {
            // The mark stands where an absent entry has a blank, so the descriptions line up.
            r.entry_field =
                int16_t(add_text(menu, row, kEntryColumn, tm_format("%c%s ", kEntryMark, e.description), 1));
            // The status field is wider than its first text needs, because testhub_test_page later
            // puts a result into the same field.
            r.status_field = int16_t(
                cl_menu_field_add(menu, row, kStatusColumn, kStatusWidth, 0, 0, 0, 0, hub_msg(kMsgUntested)));
        } else {
            // Not selectable, so an absent device cannot be started from the page.
            r.entry_field = int16_t(add_text(menu, row, kEntryColumn, tm_format(" %s ", e.description), 0));
            r.status_field = int16_t(
                cl_menu_field_add(menu, row, kStatusColumn, kStatusWidth, 0, 0, 0, 0, hub_msg(kMsgAbsent)));
        }
        ++row;
    }
    page->menu = menu;
}

// The page from the cache, rebuilt when it was built in another language.
page_rec page_get(int n) {
    // The record is returned by value, but its menu pointer is the one in the cache, so a status
    // written through the copy lasts.
    testhub_state& s = hub();
    if (s.page_cache == nullptr) list_begin(page_key_compare, sizeof(page_rec), &s.page_cache);
    page_rec key{}, page{};
    key.number = int16_t(n);
    if (list_get_key(s.page_cache, &key, &page, sizeof page)) {
        if (cl_menu_lang_get(page.menu) == tm_opt_lang()) return page;
        // Descriptions come from the modules themselves, so they are asked again under the new
        // language. Later pages find the list already renewed.
        if (n == 1) {
            list_end(s.test_list);
            // Cleared before the scan because the scan can end the program, and the state must not
            // keep a pointer to a freed list.
            s.test_list = nullptr;
            testhub_scan_modules(&s.test_list);
        }
        cl_menu_free(page.menu);
        page_build(&page, n);
        list_update_rec(s.page_cache, &page, sizeof page);
        return page;
    }
    if (s.test_list == nullptr) testhub_scan_modules(&s.test_list);
    page_build(&page, n);
    list_add_last(s.page_cache, &page, sizeof page);
    return page;
}

int run_entry(const test_entry& e) {
    saved_screen screen;
    screen_save(&screen);
    // Stays -1 when the module file can no longer be opened, which testhub_status_text shows as
    // aborted.
    int result = -1;
    auto h = pcsim::doscall::open(e.module, pcsim::doscall::open_mode::read);
    if (h.ok()) {
        (void)pcsim::doscall::close(h.value);
        result = testhub_spawn(e.module, "/I", e.argument);
    }
    cl_vid_begin();
    screen_restore(&screen);
    return result;
}

}  // namespace

// Page 1 gives up one of its 19 rows and later full pages one of 20. Page 2 therefore starts at
// 18, page 3 at 37 and page 4 at 56. It must stay in step with page_room and the count in
// page_build.
int page_first_entry(int n) {
    return n == 1 ? 0 : 19 * n - 20;
}

int page_room(int n) {
    return n == 1 ? 19 : 20;
}

// A non-zero high byte means an abnormal end, whatever the exit code: 0100h is aborted, 0001h
// failed, 0000h passed. Codes above 3 also count as passed.
const char* testhub_status_text(int result) {
    if (result == -1 || (result >> 8) != 0) return hub_msg(kMsgAborted);
    switch (result & 0xFF) {
        case 1:
            return hub_msg(kMsgFailed);
        case 2:
        case 3:
            return hub_msg(kMsgAborted);
        default:
            return hub_msg(kMsgPassed);
    }
}

void testhub_test_page(int n) {
    for (;;) {
        page_rec page = page_get(n);
        int key = cl_menu_run(page.menu);
        cl_menu_hide(page.menu);
        if (key == 27) return;
        int field = cl_menu_cursor_get(page.menu);
        if (field == page.options_field) {
            testhub_options();
        } else if (field == page.next_field) {
            // Each further page is a nested call, so Esc there returns to this page.
            testhub_test_page(n + 1);
        } else {
            for (int i = 0; i < page.used; ++i) {
                if (page.rows[i].entry_field != field) continue;
                test_entry k{}, e{};
                k.key = page.rows[i].key;
                if (!list_get_key(hub().test_list, &k, &e, sizeof e)) break;
                int result = run_entry(e);
                cl_menu_text_put(page.menu, page.rows[i].status_field, testhub_status_text(result));
                break;
            }
        }
    }
}
