#pragma once
// The loader of the i860 programs the module carries: COFF files whose first section is text.

#include <cstddef>
#include <cstdint>
#include <span>

// Loads the first section of `image`, byte by byte, to physical addresses from `load` (0: the
// section's own address; i860 addresses FFFFFFxxh go to the shadow at 000FF7xxh, others below
// 1 MB as they are). The section must lie inside the image and fit its destination: `room` bytes
// from `load`, or the shadow's saved 100 bytes. Returns null when loaded; else the format of the
// message to fill with the program's name (bad magic, unresolved references, not executable), and
// nothing is copied.
const char* i86_coff_load(std::span<const uint8_t> image, uint32_t load, size_t room,
                          const char* const* msgs);

inline constexpr uint32_t kI86ShadowAddress = 0xFFFFFF00;  // the i860's view of F000:F700h
inline constexpr size_t kI86ShadowBytes = 100;
