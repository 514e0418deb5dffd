/*
 * Passes the page in BH, then takes the column from DL and the row from DH.
 */
#include "dosbios/readcurs.hpp"

#include "platform/machine/program_io.hpp"

namespace dosbios {

uint16_t ReadCursorPosition(uint8_t& column, uint8_t& row, uint8_t page) {
    pcsim::Regs r;
    r.set_ah(0x03);
    r.set_bh(page);
    pcsim::intr(0x10, r);
    column = r.dl();
    row = r.dh();
    return r.cx();
}

}  // namespace dosbios
