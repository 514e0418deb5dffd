/*
 * Moves date and time between plain values and the registers of INT 21h functions 2Ah to 2Dh.
 */
#include "platform/doscall/clock.hpp"

#include "platform/doscall/call.hpp"

namespace pcsim::doscall {

Date get_date() {
    Regs r = dos_ax(0x2A00);
    return {r.cx(), r.dh(), r.dl(), r.al()};
}

bool set_date(uint16_t year, uint8_t month, uint8_t day) {
    Regs r;
    r.set_ah(0x2B);
    r.set_cx(year);
    r.set_dh(month);
    r.set_dl(day);
    // The set calls answer in AL, 0 for accepted, so carry and error_of play no part.
    return dos(r).al() == 0;
}

Time get_time() {
    Regs r = dos_ax(0x2C00);
    return {r.ch(), r.cl(), r.dh(), r.dl()};
}

bool set_time(const Time& t) {
    Regs r;
    r.set_ah(0x2D);
    r.set_ch(t.hour);
    r.set_cl(t.minute);
    r.set_dh(t.second);
    r.set_dl(t.hundredths);
    return dos(r).al() == 0;
}

}  // namespace pcsim::doscall
