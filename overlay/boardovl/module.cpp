/*
 * Gives load and store byte access to the image's segment through the simulated machine. Offsets
 * are cut to 16 bits by at(), so image and records must fit in one 64 KB segment. The records
 * start at image_size(), not at a fixed offset, so they move with the CFG text.
 */
#include "overlay/boardovl/module.hpp"

#include "overlay/boardovl/image.hpp"
#include "platform/machine/machine.hpp"

namespace boardovl {

namespace {
constexpr uint16_t kEisaIdPort = 0x0C80;
}

Module::Module(pcsim::Machine& m, uint16_t segment)
    : m_(m), segment_(segment), map_(memory_map(image_size())) {}

uint8_t Module::byte(size_t offset) const {
    return m_.peek8(at(offset));
}

void Module::set_byte(size_t offset, uint8_t v) {
    m_.poke8(at(offset), v);
}

uint8_t Module::selection(int function, int index) const {
    // Skips the 4-byte pointer to the next record; the index is not checked and must stay below
    // kSelections.
    return byte(map_.records + record_offset(function) + 4 + size_t(index));
}

void Module::set_selection(int function, int index, uint8_t v) {
    set_byte(map_.records + record_offset(function) + 4 + size_t(index), v);
}

uint16_t Module::selection_word(int function, int index) const {
    return uint16_t(selection(function, index) | selection(function, index + 1) << 8);
}

bool Module::board_id_matches() const {
    // Compares three ID bytes, ports 0C80h-0C82h, with those carried in the image.
    for (uint16_t i = 0; i < 3; ++i)
        if (m_.in8(uint16_t(kEisaIdPort + i)) != byte(kBoardIdOffset + i)) return false;
    return true;
}

}  // namespace boardovl
