#pragma once
// The floppy tape's cartridge as the drive model reaches it: the cartridge image of the storage layer,
// read again when another process of the machine wrote it.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/devices/floppy_tape.hpp"

namespace pcsim {

std::unique_ptr<CartridgeMedium> make_cartridge_medium(std::string path, uint32_t* serial);

}  // namespace pcsim
