/*
 * Asks for a diskette and waits until the right one is in drive A or B. disk_prompt_label works
 * out the names and the drive, then alternates between disk_has_label, which searches the diskette
 * for a volume label, and insert_diskette_dialog, which asks with Ok and Cancel. It ends when the
 * label is found or the user cancels.
 */
#include <cctype>
#include <cstring>
#include <string>

#include "apps/mainmenu/dialogs.hpp"
#include "apps/mainmenu/menus.hpp"
#include "cui/cui.hpp"
#include "platform/doscall/directories.hpp"
#include "platform/doscall/find.hpp"

namespace mainmenu {

namespace {

constexpr uint8_t kVolumeLabel = 0x08;
constexpr uint16_t kEnter = 0x1C0D;
constexpr uint16_t kEsc = 0x011B;

}  // namespace

int16_t insert_diskette_dialog(const char* text, int16_t ok_result, const char* ok_help,
                               int16_t cancel_result, const char* cancel_help) {
    cui_field_def prompt{};
    prompt.type = kCuiText;
    prompt.label_col = 1;
    prompt.label_width = 45;
    prompt.label = text;
    cui_group_def group{};
    group.title_col = 1;
    group.first = &prompt;
    cui_button_def cancel{};
    cancel.text = "Cancel";
    cancel.result = cancel_result;
    cancel.help = cancel_help;
    cancel.hotkey = kEsc;
    cui_button_def ok{};
    ok.text = "Ok";
    ok.result = ok_result;
    ok.help = ok_help;
    ok.hotkey = kEnter;
    ok.link = &cancel;
    cancel.back = &ok;
    cui_result r{};
    // Preset so that a run which stores no code counts as Cancel.
    r.code = cancel_result;
    const cui_handle h = cui_create(kCuiDialog, 0, "Insert Diskette", nullptr, &group, &ok);
    if (h < 0) return cancel_result;
    cui_display(h);
    cui_run(h, &r);
    cui_close(h);
    return r.code;
}

int16_t disk_has_label(char drive, const char* label) {
    const std::string text = label;
    // The label is searched in the 8.3 form of a file name: "SETUPDISK" on drive A becomes
    // "A:\SETUPDIS.K".
    std::string name = std::string(1, drive) + ":\\" + text.substr(0, 8);
    if (text.size() > 8) name += "." + text.substr(8, 3);
    pcsim::doscall::FindData found{};
    const pcsim::doscall::Error e = pcsim::doscall::find_first(name, kVolumeLabel, found);
    criterr_clear();  // an empty drive's "not ready" answers for this search only
    return e == pcsim::doscall::Error::none ? 0 : 1;
}

int16_t disk_prompt_label(const char* label, const char* disk_name, char drive, const char* ok_help) {
    if (!disk_name) disk_name = label;
    if (!disk_name) return 0;
    // Zero stands for the current drive, which is numbered from 0 for A.
    if (drive == 0) drive = char('A' + pcsim::doscall::current_drive());
    drive = char(std::toupper(static_cast<unsigned char>(drive)));
    // Other drives get no prompt: C returns 0, the same as a diskette that was found.
    if (drive != 'A' && drive != 'B') return 0;
    const std::string text =
        std::string("\nInsert the diskette labeled ") + disk_name + " into drive " + drive + ".\n";
    constexpr int16_t kOk = 1, kCancel = 2;
    // With a label the dialog comes back until the label is found; with only a disk name there is
    // nothing to check, so one Ok is enough.
    if (label) {
        while (disk_has_label(drive, label) != 0) {
            if (insert_diskette_dialog(text.c_str(), kOk, ok_help, kCancel, nullptr) == kCancel) return -1;
        }
    } else if (insert_diskette_dialog(text.c_str(), kOk, ok_help, kCancel, nullptr) == kCancel) {
        return -1;
    }
    return 0;
}

}  // namespace mainmenu
