/*
 * Has DOS fill a transfer frame with the country record and copies it out before the frame goes.
 */
#include "platform/doscall/country.hpp"

#include "platform/doscall/call.hpp"
#include "platform/doscall/far_memory.hpp"
#include "platform/doscall/transfer.hpp"

namespace pcsim::doscall {

Result<CountryInfo> country_info() {
    TransferFrame frame(sizeof(CountryInfo));
    if (!frame.ok()) return {Error::no_transfer_room, {}};
    Regs r;
    // AL=0 asks for the current country; DS:DX says where the record goes.
    r.set_ax(0x3800);
    r.ds = frame.at().seg;
    r.set_dx(frame.at().off);
    r = dos(r);
    if (r.cf()) return {error_of(r), {}};
    return {Error::none, load_far<CountryInfo>(frame.at())};
}

}  // namespace pcsim::doscall
