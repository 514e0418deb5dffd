/*
 * Turns the menu tables into dialogs, one open level for each submenu depth, and acts on what the
 * user picks. menu_build_level opens a level and records its handle and selection in the
 * launcher's block; menu_loop runs the level at the block's depth, so changing that depth is how
 * menus are entered and left. Selections are kept as table indexes while a dialog holds visible
 * items alone, so two helpers translate between them. A chosen command goes into the block, and
 * the process then ends with an exit code.
 */
#include "apps/mainmenu/menus.hpp"

#include <cstring>
#include <string>

#include "apps/mainmenu/dialogs.hpp"
#include "apps/mainmenu/shell_state.hpp"
#include "cui/shell_services.hpp"
#include "platform/doscall/process.hpp"

namespace mainmenu {

namespace {

constexpr uint16_t kEsc = 0x011B;
constexpr int16_t kEscResult = 1;
constexpr uint16_t kItemFlags = kCuiReadOnly | kCuiReturnOnEnter | kCuiReturnOnDouble;

bool advanced() {
    return shell().block.has(launch_flag::kAdvanced);
}

// The table index of the n-th visible item, or -1.
int16_t index_of_visible(const menu_item* table, int n) {
    for (int16_t i = 0; table[i].text; ++i) {
        if (!item_visible(table[i], advanced())) continue;
        if (n-- == 0) return i;
    }
    return -1;
}

// The inverse of index_of_visible: with visibilities 0, 1, 0 outside advanced mode, index 2 gives
// 1.
int visible_before(const menu_item* table, int16_t index) {
    int n = 0;
    for (int16_t i = 0; i < index && table[i].text; ++i) n += item_visible(table[i], advanced());
    return n;
}

// The dialog is closed before its fields are freed because it was created with pointers to them.
// The reset puts the handle back to -1 and the fields to null, so a second call does nothing.
void close_level(int level) {
    OpenLevel& l = shell().levels[level];
    if (l.handle >= 0) cui_close(l.handle);
    if (l.fields) cui_shell_services().mem_free(l.fields);
    l = OpenLevel{};
}

[[noreturn]] void give_back_and_exit(int code) {
    cui_shutdown();
    criterr_hook(1);
    pcsim::doscall::exit(uint8_t(code));
}

}  // namespace

// Visible items are counted first because the fields link to each other by address, so their array
// must have its final size. An open level has to be closed before it is built again, since its
// handle and fields are overwritten here.
int16_t menu_build_level(int level, menu_item* table) {
    ShellState& s = shell();
    OpenLevel& l = s.levels[level];
    int16_t count = 0;
    int16_t width = 0;
    for (int16_t i = 0; table[i].text; ++i) {
        if (!item_visible(table[i], advanced())) continue;
        ++count;
        width = std::max<int16_t>(width, int16_t(std::strlen(table[i].text)));
    }
    l.table = table;
    l.field_count = count;
    // With no visible item one record is still requested, and the group's first field stays null.
    l.fields = static_cast<cui_field_def*>(
        cui_shell_services().mem_alloc_or_die(uint16_t(count ? count : 1), sizeof(cui_field_def)));
    int n = 0;
    for (int16_t i = 0; table[i].text; ++i) {
        if (!item_visible(table[i], advanced())) continue;
        cui_field_def& f = l.fields[n];
        f.type = kCuiText;
        // Items stand on every second row: 0, 2, 4.
        f.value_row = int16_t(2 * n);
        f.value_col = 2;
        f.value = const_cast<char*>(table[i].text);
        f.display_width = width;
        f.value_width = width;
        f.flags = kItemFlags;
        f.help = table[i].help;
        if (n > 0) {
            f.previous = &l.fields[n - 1];
            l.fields[n - 1].next = &f;
        }
        ++n;
    }
    l.group = cui_group_def{};
    l.group.first = count ? l.fields : nullptr;
    l.escape = cui_button_def{};
    l.escape.result = kEscResult;
    l.escape.hotkey = kEsc;
    l.handle = cui_create(kCuiDialog, 0, table[0].title, nullptr, &l.group, &l.escape);
    if (l.handle < 0) die_of_memory();
    cui_display(l.handle);
    s.block.set_handle(level, l.handle);
    const int16_t sel = s.block.selected(level);
    if (sel == -1) {
        s.block.set_selected(level, 0);
    } else {
        // A stored table index puts the focus back on the same item, even when hidden items
        // precede it.
        const int at = visible_before(table, sel);
        if (at < count) cui_set(l.handle, kCuiSetFocusField, &l.fields[at]);
    }
    return 0;
}

int16_t menu_reset_levels() {
    ShellState& s = shell();
    for (int k = 0; k < kMenuLevels; ++k) {
        s.block.set_selected(k, -1);
        s.block.set_handle(k, 0);
    }
    s.block.set_depth(0);
    return 0;
}

// Needs a depth of at least 1. The parent level was left open when the submenu was built, so the
// loop's next pass can run it at once.
void menu_return_to_main() {
    ShellState& s = shell();
    const int depth = s.block.depth();
    close_level(depth);
    s.block.set_selected(depth, -1);
    s.block.set_depth(int16_t(depth - 1));
}

void menu_exit() {
    ShellState& s = shell();
    close_level(0);
    if (s.main_screen >= 0) cui_close(s.main_screen);
    give_back_and_exit(s.block.has(launch_flag::kRunUnchanged) ? kExitFatal : kExitDone);
}

int16_t menu_launch(int exit_code, const char* label, const char* disk_name) {
    // The diskette is checked before anything is shut down, so a cancel can return to a working
    // menu.
    if (disk_prompt_label(label, disk_name, 0, nullptr) == -1) return -1;
    cui_group_def wait{};
    wait.title = "  Please wait ...  ";
    wait.title_col = 1;
    const cui_handle h = cui_create(kCuiInfoBox, 0, nullptr, nullptr, &wait, nullptr);
    if (h >= 0) cui_display(h);
    cui_exit_shutdown();
    pcsim::doscall::exit(uint8_t(exit_code));
}

void menu_loop() {
    ShellState& s = shell();
    for (;;) {
        const int depth = s.block.depth();
        OpenLevel& l = s.levels[depth];
        cui_result r{};
        cui_run(l.handle, &r);
        int16_t index;
        if (r.code == kEscResult) {
            if (depth == 0) continue;
            // Esc in a submenu counts as choosing the table's last record, so that record has to
            // be the one that leads back.
            index = int16_t(table_count(l.table) - 1);
        } else {
            int n = 0;
            // A result field that is not in the list leaves n at the field count, which
            // index_of_visible answers with -1.
            for (const cui_field_def* f = l.group.first; f && f != r.field; f = f->next) ++n;
            index = index_of_visible(l.table, n);
            if (index < 0) continue;
        }
        s.block.set_selected(depth, index);
        // Cleared on each choice, or an unchanged-command launch that the user cancelled would
        // still mark the next one.
        s.block.clear(launch_flag::kCommandUnchanged);
        menu_item& item = l.table[index];
        switch (item.action) {
            case kActionRunWithP: {
                // A copy, so that a cancelled launch does not leave " /p" in the table to be added
                // again.
                std::string cmd = item.command;
                if (!s.block.has(launch_flag::kRunUnchanged)) cmd += " /p";
                s.block.set_command(cmd);
                menu_launch(kExitLaunch, item.label, item.disk_name);
                break;
            }
            case kActionHandler:
                item.handler();
                break;
            case kActionSubmenu:
                s.block.set_depth(int16_t(depth + 1));
                menu_build_level(depth + 1, item.submenu);
                break;
            case kActionRunAsIs:
                s.block.set(launch_flag::kCommandUnchanged);
                s.block.set_command(item.command);
                menu_launch(kExitLaunch, item.label, item.disk_name);
                break;
            default:
                break;
        }
    }
}

}  // namespace mainmenu
