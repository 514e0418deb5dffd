/*
 * DH takes the row and DL the column, both counted from 0.
 */
#include "dosbios/setposit.hpp"

#include "platform/machine/program_io.hpp"

namespace dosbios {

void SetPositionCursor(uint8_t column, uint8_t row, uint8_t page) {
    pcsim::Regs r;
    r.set_ah(0x02);
    r.set_bh(page);
    r.set_dh(row);
    r.set_dl(column);
    pcsim::intr(0x10, r);
}

}  // namespace dosbios
