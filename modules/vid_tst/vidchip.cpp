/*
 * Asks the video BIOS (INT 10h, AX=5F00h) for its chip and sets a flag from BL's high four bits.
 */
#include "modules/vid_tst/vid_shared.hpp"
#include "platform/machine/program_io.hpp"

void ct_chip_identify(vid_config* cfg) {
    pcsim::Regs r;
    r.set_ax(0x5F00);
    pcsim::intr(0x10, r);
    if (r.al() != 0x5F) return;
    switch (r.bl() >> 4) {
        case 0:
            cfg->ct451 = 1;
            break;
        case 1:
            cfg->ct452 = 1;
            break;
        default:
            break;
    }
}
