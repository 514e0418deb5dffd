#pragma once
// The bytes of BOARDOVL.OVL, and the overlay's entry that a program linking it registers.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pcsim {
class Machine;
}

namespace boardovl {

std::vector<uint8_t> image_bytes();
// The image's size: a loader refuses a file of another size.
size_t image_size();

// Registers the entry's built-in handler, as a loader maps the image's code.
void register_entry(pcsim::Machine& m);

}  // namespace boardovl
