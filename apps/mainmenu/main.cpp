/*
 * Starts the shell from the launcher's block and brings it to the menu position stored there.
 * menu_main decodes the block's far address from its one argument and wraps it in BlockAccess;
 * from then on the flags, depth and selections in that block steer the rest through shell(). The
 * screen comes up first, then a failed launch is reported, then the levels are rebuilt and the
 * menu loop takes over. Preselecting must come before the rebuild, which reads the positions it
 * writes.
 */
#include "apps/mainmenu/main.hpp"

#include <cctype>
#include <cstring>
#include <string>

#include "apps/mainmenu/cmos_access.hpp"
#include "apps/mainmenu/dialogs.hpp"
#include "apps/mainmenu/menus.hpp"
#include "apps/mainmenu/shell_state.hpp"
#include "cui/shell_services.hpp"
#include "platform/doscall/files.hpp"
#include "platform/doscall/memory.hpp"
#include "platform/doscall/process.hpp"

namespace mainmenu {

namespace {

constexpr char kNoLauncher[] = "ERROR: The program LNCHR must be run.";
constexpr char kCannotStart[] = "ERROR: Could not initialize the computer.";
constexpr uint16_t kEnter = 0x1C0D;
constexpr uint16_t kCtrlK = 0x250B;

// Writes straight to DOS handle 1, since it is used before the screen library starts or after it
// is shut down.
int print_and_fail(const char* text) {
    (void)pcsim::doscall::write(1, std::string(text) + "\r\n");
    return kExitFatal;
}

void warn_failed_launch(int16_t code) {
    const char* text;
    switch (code) {
        case 2:
            text =
                "\nThe files necessary for this selection cannot be found on the diskette.  This selection "
                "cannot be used.";
            break;
        case 7:
            text = "\nThe command line is too large. It cannot be run.";
            break;
        case 12:
            text = "\nThere is not enough memory to run the utility. It cannot be run.";
            break;
        default:
            text = "\nThe utility is not a valid executable file. It cannot be run.";
            break;
    }
    msg_box(kBoxWarning, text);
}

// Flag 0400h: back into Configure Computer on one of the configuration utility's items.
void preselect_configure() {
    BlockAccess& b = shell().block;
    menu_item* main = main_menu_table();
    for (int16_t i = 0; main[i].text; ++i) {
        if (main[i].action != kActionSubmenu || main[i].submenu != configure_table()) continue;
        b.set_selected(0, i);
        break;
    }
    // These strings are in lower case because the commands are lowered before comparing, and the
    // blank after /n belongs to the table's command. If both flags are set, the basic method wins.
    const char* wanted = b.has(launch_flag::kBasicMethod) ? "slotset /e"
                         : b.has(launch_flag::kModelItem) ? "slotset /n "
                                                          : "slotset";
    menu_item* conf = configure_table();
    for (int16_t i = 0; conf[i].text; ++i) {
        if (conf[i].action != kActionRunWithP) continue;
        // This changes the table's own command buffer, so the items passed on the way keep their
        // lower case.
        for (char* p = conf[i].command; *p; ++p) *p = char(std::tolower(static_cast<unsigned char>(*p)));
        if (std::strcmp(conf[i].command, wanted) == 0) {
            b.set_selected(1, i);
            break;
        }
    }
    // Cleared so that the jump happens once; depth 1 means the submenu under level 0 is open.
    b.clear(launch_flag::kBackToConfigure);
    b.set_depth(1);
}

void welcome() {
    BlockAccess& b = shell().block;
    cui_group_def group{};
    group.title_col = 1;
    group.title =
        b.has(launch_flag::kConfigProblem)
            ? "\nYour computer reported a problem with its configuration. This means that you need to run "
              "this utility and use the Configure Computer selection. Press [Enter] to continue."
            : "\nThis utility is provided to help you set your computer's configuration. This includes "
              "setting the date and time and configuring hardware options.  You should use this utility "
              "the first time you set up your computer and whenever you add additional boards or "
              "options.  Press the [Enter] key to select <Ok>.";
    // A button without a text: Ctrl+K ends the dialog with 4, which turns on advanced mode below.
    cui_button_def hidden{};
    hidden.result = 4;
    hidden.hotkey = kCtrlK;
    cui_button_def ok{};
    ok.text = "Ok";
    ok.result = 3;
    ok.help = "\nSelect <Ok> to continue.";
    ok.hotkey = kEnter;
    ok.link = &hidden;
    hidden.back = &ok;
    cui_result r{};
    const cui_handle h = cui_create(kCuiDialog, 0, "Welcome", nullptr, &group, &ok);
    if (h < 0) return;
    cui_display(h);
    cui_run(h, &r);
    cui_close(h);
    if (r.code == 4) {
        b.set(launch_flag::kAdvanced);
        cui_set(shell().main_screen, kCuiSetTitle, const_cast<char*>("User Diskette (Advanced Mode)"));
    }
}

[[noreturn]] void cannot_start() {
    // The vector goes back first, and the library is shut down before the message is written to
    // standard output.
    criterr_hook(1);
    cui_shutdown();
    print_and_fail(kCannotStart);
    pcsim::doscall::exit(kExitFatal);
}

void menu_start_ui() {
    ShellState& s = shell();
    BlockAccess& b = s.block;
    uint16_t flags = 0;
    if (b.has(launch_flag::kMono)) flags |= kCuiInitMono;
    // Mouse and direct video are stated the other way round in the block: a missing flag there
    // sets a restricting flag here.
    if (!b.has(launch_flag::kMouse)) flags |= kCuiInitNoMouse;
    if (b.has(launch_flag::kLongScreen)) flags |= kCuiInitLongScreen;
    if (!b.has(launch_flag::kDirectVideo)) flags |= kCuiInitBios;
    // -7: the library did not start, and every later call would fail.
    if (cui_init(flags) == kCuiBadVideoMode) cannot_start();
    criterr_hook(0);
    const char* title = b.has(launch_flag::kAdvanced) ? "User Diskette (Advanced Mode)" : "User Diskette";
    const cui_handle h = cui_create(kCuiMainScreen, 0, title, nullptr, nullptr, nullptr);
    if (h == kCuiBadScreenSize || h == kCuiBadScreenType || h == kCuiNoMemory || h < 0) cannot_start();
    cui_display(h);
    s.main_screen = h;
    if (b.has(launch_flag::kFirstStart)) {
        // Cleared in the block, which outlives this run, so the next start of the shell skips the
        // welcome. main_screen is already set by now, as welcome may retitle it.
        b.clear(launch_flag::kFirstStart);
        menu_reset_levels();
        welcome();
    }
}

// Whether the block's depth and selections name open menus: each level above the innermost must
// have selected (-1 counting as 0) an item that opens a submenu.
bool levels_valid() {
    const BlockAccess& b = shell().block;
    const int16_t depth = b.depth();
    if (depth < 0 || depth >= kMenuLevels) return false;
    menu_item* table = main_menu_table();
    for (int level = 0; level <= depth; ++level) {
        const int16_t sel = b.selected(level);
        // For the main table with its 5 items, -1 to 4 pass.
        if (sel < -1 || sel >= table_count(table)) return false;
        if (level == depth) break;
        // With depth 1, a selection of 2 at level 0 fails here: that item runs a program and has
        // no submenu.
        const menu_item& item = table[sel < 0 ? 0 : sel];
        if (item.action != kActionSubmenu || !item.submenu) return false;
        table = item.submenu;
    }
    return true;
}

void rebuild_levels() {
    const BlockAccess& b = shell().block;
    // The check comes first, because the loop follows indexes and submenu pointers without testing
    // them.
    if (!levels_valid()) menu_reset_levels();
    menu_item* table = main_menu_table();
    for (int level = 0; level <= b.depth(); ++level) {
        menu_build_level(level, table);
        const int16_t sel = b.selected(level);
        if (level < b.depth()) table = table[sel < 0 ? 0 : sel].submenu;
    }
}

// The DOS memory free now, in bytes: the shell's allocation budget.
long free_dos_memory() {
    // A request for FFFFh paragraphs normally fails, and DOS then reports the largest free block:
    // 6000h paragraphs give 393216 bytes.
    const pcsim::doscall::Allocation a = pcsim::doscall::allocate(0xFFFF);
    if (a.ok()) {
        (void)pcsim::doscall::free_block(a.segment);
        return 0xFFFFl * 16;
    }
    return long(a.largest) * 16;
}

}  // namespace

ShellState& shell() {
    static ShellState state;
    return state;
}

unsigned long parse_block_address(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    long long v = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        v = v * 10 + (*p - '0');
        // Stopping here keeps a long row of digits from overflowing v.
        if (v > 0xFFFFFFFFll + 1) return 0;  // out of range
    }
    if (negative) v = -v;
    // A far address printed as a signed number is taken too: -1879048192 wraps to 90000000h, which
    // is segment 9000h, offset 0.
    if (v < -0x80000000ll || v > 0xFFFFFFFFll) return 0;
    return static_cast<unsigned long>(static_cast<uint32_t>(v));
}

int menu_main(int argc, char** argv) {
    if (argc != 2) return print_and_fail(kNoLauncher);
    const unsigned long address = parse_block_address(argv[1]);
    if (address == 0) return print_and_fail(kCannotStart);
    ShellState& s = shell();
    s.block = BlockAccess(pcsim::FarPtr{uint16_t(address >> 16), uint16_t(address)});
    if (s.block.has(launch_flag::kBackToConfigure)) preselect_configure();

    cui_set_services(cui_shell_services());
    cui_shell_set_budget(free_dos_memory());
    cui_shell_set_before_exit([] { criterr_hook(1); });
    menu_start_ui();
    cmos_clear_and_checksum();
    if (s.block.has(launch_flag::kLaunchFailed)) {
        warn_failed_launch(s.block.error());
        // Cleared once shown, or the next start would report the same failure again.
        s.block.clear(launch_flag::kLaunchFailed);
    }
    rebuild_levels();
    menu_loop();
}

}  // namespace mainmenu
