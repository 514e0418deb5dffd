#pragma once
// The EISA configuration file SYSTEM.SCI as nvload loads it:
//
//   0    word  signature 694Ch
//   2    word  the 16-bit sum of every byte from offset 4 to the end
//   4    word  the word handed to the BIOS when the configuration memory is cleared
//   6    100 bytes not read
//   106  records: a type byte and a 16-bit length; type 1 has a body of that length, whose first
//        byte is dropped and whose rest is one slot's configuration; FFh ends the records; any other
//        type has no body.
//
// The whole chain is checked before anything is written. A file shorter than its header, a wrong
// signature or sum, or a type-1 length of 0 or above 2048 (the body buffer) makes the file skipped:
// nothing is loaded. A record cut off by the end of the file ends the loading after the last whole
// one, as an FFh record would.

#include <cstdint>
#include <span>
#include <vector>

namespace nv {

inline constexpr size_t kSciHeader = 106;
inline constexpr uint16_t kSciSignature = 0x694C;
inline constexpr size_t kSciBodyMax = 2048;

struct SciPlan {
    bool load = false;
    uint16_t clear_word = 0;
    std::vector<std::vector<uint8_t>> slots;  // each slot's configuration, in order
};

SciPlan plan_sci(std::span<const uint8_t> file);

}  // namespace nv
