/*
 * Stores a menu title in text memory, after any mode change because that would clear it; a null
 * title writes just the zero byte.
 */
#include "utilities/fmtdisk/title_mailbox.hpp"

#include "platform/machine/program_io.hpp"

void title_mailbox_write(const char* title) {
    pcsim::Regs r;
    r.set_ah(0x0F);
    pcsim::intr(0x10, r);
    if (r.al() != 3) {
        r = {};
        r.set_ax(0x0003);
        pcsim::intr(0x10, r);
    }
    constexpr pcsim::FarPtr kMailbox{0xB800, 0x7FA0};
    constexpr int kMaxTitle = 76;
    int n = 0;
    for (; title && title[n] && n < kMaxTitle; ++n) pcsim::pokeb(kMailbox + uint16_t(n), uint8_t(title[n]));
    pcsim::pokeb(kMailbox + uint16_t(n), 0);
}
