#pragma once
// ovl_entry: the far-called entry of the loaded image. CS is the image's segment; SS:SP points at
// the far return address with the ovl_param_block after it. The result comes back in AX.

namespace pcsim {
class Machine;
struct Regs;
}  // namespace pcsim

namespace boardovl {

void ovl_entry(pcsim::Machine& m, pcsim::Regs& r);

}  // namespace boardovl
