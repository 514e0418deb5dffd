// IOCTL (44h): a handle's device information, and the drives' kind and letters.
#pragma once

#include <cstdint>

#include "platform/doscall/result.hpp"

namespace pcsim::doscall {

namespace device_info {
constexpr uint16_t is_device = 0x0080;
// For a device:
constexpr uint16_t console_in = 0x0001;
constexpr uint16_t console_out = 0x0002;
constexpr uint16_t nul = 0x0004;
// For a file: the drive (0 = A:) in bits 0-5, and this bit while the file is unwritten.
constexpr uint16_t unwritten = 0x0040;
constexpr uint16_t drive_mask = 0x003F;
}  // namespace device_info

// 4400h: the device information word of a handle.
Result<uint16_t> handle_info(uint16_t handle);
// 4408h: whether a drive (0 = the current, 1 = A:) is fixed; invalid_drive for none.
Result<bool> drive_is_fixed(uint8_t drive);
// 4409h: whether a drive (0 = the current, 1 = A:) is remote (DX bit 12): one that DOS reaches
// through no BIOS disk, such as a host directory.
Result<bool> drive_is_remote(uint8_t drive);
// 440Eh: the letter (1 = A:) a drive of several letters answers to now; 0 for a drive of one.
Result<uint8_t> logical_drive_map(uint8_t drive);

}  // namespace pcsim::doscall
