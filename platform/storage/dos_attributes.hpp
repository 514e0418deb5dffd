#pragma once
// DOS attribute bits, as directory entries, find-first and the attribute calls carry them.

#include <cstdint>

namespace pcsim::storage::attr {

constexpr uint8_t read_only = 0x01;
constexpr uint8_t hidden = 0x02;
constexpr uint8_t system = 0x04;
constexpr uint8_t volume = 0x08;
constexpr uint8_t directory = 0x10;
constexpr uint8_t archive = 0x20;
constexpr uint8_t long_name = 0x0F;  // a long-file-name entry: read-only, hidden, system, volume

}  // namespace pcsim::storage::attr
