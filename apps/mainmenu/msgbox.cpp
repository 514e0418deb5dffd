/*
 * Shows a message box of a given kind and turns the answer into one number. msg_box builds the
 * group and buttons on its stack, runs a dialog of the type screen_type_of picks, and closes it
 * before those records go away. A kind outside the known ones serves as the screen type and is
 * returned unchanged.
 */
#include "apps/mainmenu/dialogs.hpp"
#include "cui/cui.hpp"
#include "cui/shell_services.hpp"

namespace mainmenu {

namespace {

constexpr char kDefaultHelp[] = "\nSelect <Ok> to continue.";
constexpr char kCancelHelp[] = "\nSelect <Cancel> to cancel this operation without making changes.";
constexpr uint16_t kEnter = 0x1C0D;
constexpr uint16_t kEsc = 0x011B;
constexpr int16_t kOkResult = 3;

int16_t screen_type_of(int16_t kind) {
    switch (kind) {
        case kBoxAsk:
            return kCuiDialog;
        case kBoxInfo:
            return kCuiInfoBox;
        case kBoxWarning:
            return kCuiWarningBox;
        case kBoxCaution:
        case kBoxCautionAsk:
        case kBoxReboot:
            return kCuiCautionBox;
        default:
            return kind;
    }
}

}  // namespace

int16_t msg_box(int16_t kind, const char* text, const char* title, const char* help) {
    const cui_services services = cui_shell_services();
    const char* locked = services.text_lock(text);
    cui_group_def group{};
    group.title = locked;
    group.title_col = 1;

    cui_button_def cancel{};
    cancel.text = "Cancel";
    cancel.result = 1;
    cancel.help = kCancelHelp;
    cancel.hotkey = kEsc;
    cui_button_def ok{};
    ok.result = kOkResult;
    ok.help = help ? help : kDefaultHelp;
    const bool asks = kind == kBoxAsk || kind == kBoxCautionAsk;
    ok.text = kind == kBoxReboot ? "Reboot" : "Ok";
    // Where Cancel exists it owns Esc and Ok takes Enter. A lone Ok takes Esc, while Reboot takes
    // Enter.
    ok.hotkey = asks || kind == kBoxReboot ? kEnter : kEsc;
    if (asks) {
        ok.link = &cancel;
        cancel.back = &ok;
    }
    // The asking and reboot kinds have no default title, so theirs stays null.
    if (!title) {
        if (kind == kBoxWarning) title = "Warning";
        if (kind == kBoxCaution) title = "Caution";
        if (kind == kBoxInfo) title = "Info";
    }
    cui_result result{};
    const cui_handle h = cui_create(screen_type_of(kind), 0, title, nullptr, &group, &ok);
    if (h >= 0) {
        cui_display(h);
        cui_run(h, &result);
        cui_close(h);
    }
    // Unlocked only after the dialog is closed, because the group's title points at the locked
    // text.
    services.text_unlock(text);
    switch (kind) {
        case kBoxAsk:
        case kBoxCautionAsk:
            // A box that could not be created counts as Cancel, so nothing goes ahead without an
            // answer.
            return h >= 0 && result.code == kOkResult ? 0 : -1;
        case kBoxInfo:
            return 0;
        case kBoxWarning:
        case kBoxCaution:
        case kBoxReboot:
            return -1;
        default:
            return kind;
    }
}

}  // namespace mainmenu
