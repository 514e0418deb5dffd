#pragma once
// Loads BOARDOVL.OVL as the configuration utility does: the file into a DOS memory block followed by
// zeroed memory for the records, the result block and the module's state, then far calls to its
// entry at offset 8 with the parameter block on a stack in simulated memory.

#include <cstdint>
#include <optional>
#include <string>

#include "overlay/boardovl/layout.hpp"
#include "platform/doscall/memory.hpp"

namespace pcsim::standins {

class OverlayLoader {
  public:
    OverlayLoader();
    // Loads the image from the directory of `program` (a DOS path); the reason when it cannot.
    std::string load(const std::string& program);
    // A far call with the function code and parameter word 6; the module's AX.
    uint16_t call(uint16_t function, uint16_t word6);
    uint16_t store() { return call(boardovl::kFunctionStore, boardovl::kStoreEnable); }
    uint16_t param_word(uint16_t offset) const;

    // Selection bytes of function record `record` (0-13), found through the result block's chain.
    uint8_t selection(int record, int index) const;
    void set_selection(int record, int index, uint8_t v);
    // The CFG text the result block points at.
    std::string cfg_text() const;

  private:
    FarPtr record(int index) const;
    doscall::MemoryBlock stack_;
    std::optional<doscall::MemoryBlock> image_;
    FarPtr params_;
};

}  // namespace pcsim::standins
