// The guide to configuring the computer, an information box that no menu item opens.

#include "apps/mainmenu/dialogs.hpp"

namespace mainmenu {

// Passes one fixed text and a title to msg_box and drops the result, since a kBoxInfo box has only
// the answer 0. The adjacent literals join into a single string, so the breaks in the shown text
// come from \n alone and not from the source lines. A piece that ends inside a sentence must keep
// its last blank, or two words run together.
void learn_about_box() {
    msg_box(
        kBoxInfo,
        "\nThis utility helps you set up your computer each time you add, move or remove a board or "
        "option.\n\n"
        "Copying Configuration (CFG) Files:\nEvery board or option needs its configuration (CFG) file on "
        "your "
        "System Configuration diskette.  Copy the files from the option configuration diskettes that came "
        "with "
        "your boards, or from the configuration file library.\n\n"
        "Choosing a Configuration Method:\nThe basic method adds or removes boards and options and assigns "
        "their "
        "resources for you.  The advanced method also lets you move boards and change their functions and "
        "resources.\n\n"
        "Adding a Board or Option:\nCopy its CFG file first, then configure the computer and install the "
        "board "
        "in the slot the utility names, with any switches and jumpers set as it shows.\n\n"
        "Completing the Configuration Process:\nSave the configuration when you leave the configuration "
        "utility "
        "and restart the computer, so that the new settings take effect.",
        "Learn About Configuring Your Computer");
}

}  // namespace mainmenu
