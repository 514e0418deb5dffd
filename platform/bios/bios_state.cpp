/*
 * Gives access to two BIOS records, one in the state's BIOS area and one in simulated memory; both
 * come back as references, so writes change them in place.
 */
#include "platform/bios/bios_state.hpp"

#include "platform/bios/bios_data_area.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

void bind_bios_state(Machine& m) {
    static_assert(sizeof(BiosState) <= kBiosAreaSize);
    m.state().bind_area(Area::bios, sizeof(BiosState), "BIOS");
}

BiosState& bios_state(Machine& m) {
    return m.state().area<BiosState>(Area::bios);
}

BiosDataArea& bda(Machine& m) {
    return *reinterpret_cast<BiosDataArea*>(m.mem().raw(kBdaBase, sizeof(BiosDataArea)).data());
}

}  // namespace pcsim
