/*
 * Remembers the last DOS critical error so that the program can ask about it later, when a box can
 * be shown. criterr_hook puts a small INT 24h handler in place, which stores the error code in the
 * shared ShellState and makes DOS fail the call. After a failed operation, criterr_ask turns the
 * stored code into Retry or Abort and clears it. The value 255 in the state means that nothing is
 * recorded.
 */
#include <array>
#include <string>

#include "apps/mainmenu/dialogs.hpp"
#include "apps/mainmenu/shell_state.hpp"
#include "cui/cui.hpp"
#include "platform/doscall/vectors.hpp"
#include "platform/machine/program_io.hpp"

namespace mainmenu {

namespace {

constexpr uint8_t kCriticalVector = 0x24;
// DOS reads the answer from AL; with 3 the interrupted call comes back to its caller as an error,
// so repeating the operation is up to the caller.
constexpr uint8_t kFailTheCall = 3;
constexpr uint16_t kPaperOut = 9;

constexpr std::array<const char*, 13> kErrorTexts = {
    "\nThe diskette in the drive is write protected. Use an unprotected diskette.\n",
    "\nThe drive specified is not recognized by the computer.  A different drive should be specified.\n",
    "\nThe drive is not ready.  Close the drive door or insert a diskette.\n",
    "\nThe drive specified cannot perform the operation. Use a different drive.\n",
    "\nThe drive reported a data error on the diskette.  Use a different diskette.\n",
    "\nThe drive specified has been passed an invalid request structure. Use a different drive.\n",
    "\nThe drive reported an error while searching the diskette.  Use a different diskette.\n",
    "\nThe diskette in the drive has not been formatted correctly. Use a formatted diskette.\n",
    "\nThe drive reported an error while searching the diskette.  Use a different diskette.\n",
    "\nThe printer is out of paper.  Add more paper to the printer.\n",
    "The drive has reported an error while writing to the diskette.  A different diskette should be used.\n",
    "\nThe drive reported an error while reading the diskette.  Use a different diskette.\n",
    "\nThe drive reported a general failure.  Use a different drive.\n",
};
constexpr char kPrinterText[] = "\nThe printer is either off line or not working. Check the printer.\n";

// Records the low byte of the DOS error code (DI) and fails the call.
pcsim::FarPtr handler_address() {
    ShellState& s = shell();
    // The stub is made once and kept in the shell state, so a later install uses the same address.
    if (s.criterr_stub.is_null()) {
        s.criterr_stub = pcsim::machine().make_stub([](pcsim::Regs& r, const pcsim::Chain&) {
            shell().criterr_code = uint8_t(r.di());
            r.set_al(kFailTheCall);
        });
    }
    return s.criterr_stub;
}

}  // namespace

int16_t criterr_hook(int16_t remove) {
    ShellState& s = shell();
    s.criterr_code = kNoCriticalError;
    if (remove == 0) {
        // The old vector is read before the new one is written; the other way round, the handler
        // would be kept as its own predecessor.
        s.criterr_kept = pcsim::doscall::get_vector(kCriticalVector);
        s.criterr_installed = true;
        pcsim::doscall::set_vector(kCriticalVector, handler_address());
    } else if (s.criterr_installed) {
        // Reached only while installed, so a second removal, or one before the install as in an
        // early cannot_start, leaves the vector alone.
        pcsim::doscall::set_vector(kCriticalVector, s.criterr_kept);
        s.criterr_installed = false;
    }
    return 0;
}

uint16_t criterr_code() {
    return shell().criterr_code;
}

void criterr_clear() {
    shell().criterr_code = kNoCriticalError;
}

int16_t criterr_ask(uint16_t flags) {
    ShellState& s = shell();
    const uint16_t code = s.criterr_code;
    if (code == kNoCriticalError) return 0;
    // Abort is the answer unless the box opens and Retry is chosen in it.
    int16_t answer = 2;
    if (flags & kAskShow) {
        // With the printer flag, code 9 still gets its own text from the table and other codes
        // share kPrinterText; without it, code 2 reads entry 2 and code 20 reads entry 12.
        const bool printer = flags & kAskPrinter;
        // Codes above 12 have no text of their own: the general failure's.
        const char* text = printer && code != kPaperOut ? kPrinterText : kErrorTexts[code < 13 ? code : 12];
        cui_group_def group{};
        group.title = text;
        group.title_col = 1;
        cui_button_def abort{};
        abort.text = "Abort";
        abort.result = 2;
        abort.help =
            "\nSelect <Abort> to cancel the attempt to read the drive. The program will try to recover as "
            "best it can.";
        abort.hotkey = 0x011B;
        cui_button_def retry{};
        retry.text = "Retry";
        retry.result = 1;
        retry.help = "\nSelect <Retry> to retry the operation.";
        retry.link = &abort;
        abort.back = &retry;
        cui_result result{};
        const cui_handle h =
            cui_create(kCuiWarningBox, 0, printer ? "Printer Error" : "Disk Error", nullptr, &group, &retry);
        if (h >= 0) {
            cui_display(h);
            cui_run(h, &result);
            cui_close(h);
            if (result.code == 1) answer = 1;
        }
    }
    s.criterr_code = kNoCriticalError;
    // Without the dialog the answer is Abort, asked or not.
    if (flags & kAskAbort) answer = 2;
    return answer;
}

}  // namespace mainmenu
