#pragma once
// The overlay's view of its loaded image: its memory, the function records, the system board.

#include <cstdint>

#include "overlay/boardovl/layout.hpp"
#include "platform/machine/far_ptr.hpp"

namespace pcsim {
class Machine;
}

namespace boardovl {

class Module {
  public:
    Module(pcsim::Machine& m, uint16_t segment);

    uint8_t byte(size_t offset) const;
    void set_byte(size_t offset, uint8_t v);
    pcsim::FarPtr at(size_t offset) const { return {segment_, uint16_t(offset)}; }
    const MemoryMap& map() const { return map_; }

    // Selection byte `index` of function record `function` (0-13).
    uint8_t selection(int function, int index) const;
    void set_selection(int function, int index, uint8_t v);
    uint16_t selection_word(int function, int index) const;  // low byte first

    bool board_id_matches() const;
    pcsim::Machine& machine() const { return m_; }

  private:
    pcsim::Machine& m_;
    uint16_t segment_;
    MemoryMap map_;
};

// Function 0: fills the records and the result block (defaults first where CMOS is invalid).
void ovl_load(Module& mod, pcsim::FarPtr params);
// Function 0200h: the records back into CMOS; 0 done, 1 refused (another board, no load yet, or a
// value out of range: nothing written).
uint16_t ovl_store(Module& mod);

}  // namespace boardovl
