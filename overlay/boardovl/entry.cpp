/*
 * Serves the far call into the overlay: it reads the function word behind the 4-byte return
 * address, runs load or store, and returns the result in AX.
 */
#include "overlay/boardovl/entry.hpp"

#include "overlay/boardovl/module.hpp"
#include "platform/machine/machine.hpp"

namespace boardovl {

void ovl_entry(pcsim::Machine& m, pcsim::Regs& r) {
    Module mod(m, r.cs);
    const pcsim::FarPtr params{r.ss, uint16_t(r.sp() + 4)};
    const uint16_t function = m.peek16(params);
    // Stays 0 for a load, an unknown function and a store without its enable bit.
    uint16_t result = 0;
    if (function == kFunctionLoad) {
        ovl_load(mod, params);
    } else if (function == kFunctionStore && (m.peek16(params + 6) & kStoreEnable)) {
        result = ovl_store(mod);
    }
    r.set_ax(result);
}

}  // namespace boardovl
