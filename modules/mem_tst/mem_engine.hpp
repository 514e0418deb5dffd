#pragma once
// The memory engine: base memory in 16 KB blocks that it saves and restores around each check
// (moving its own image out of the way for the block that holds it), then extended memory in
// protected mode through one flat 4 GB data segment. Parity and channel-check NMIs arrive at its
// own handler.

#include <cstdint>

// Status bits of tests 1-5, one per finding; the lowest set one is reported.
enum MemStatus : uint16_t {
    kMemBaseError = 0x001,
    kMemAddressError = 0x002,
    kMemPatternError = 0x004,
    kMemMarchingError = 0x008,
    kMemBusNoiseError = 0x010,
    kMemRefreshError = 0x020,
    kMemChannelCheck = 0x040,
    kMemParity = 0x080,
    kMemNoExtended = 0x100,
};

inline constexpr int kMemSizeOnly = 6;

// Tests 1-5 return the status word and fill the three outputs; test 6 sizes memory and returns the
// whole memory in MB, or the status with bit 15 set when sizing found something.
int mem_engine(int test, uint32_t* location, uint32_t* read, uint32_t* written);

// The engine's image: its data and handler stubs at fixed offsets, then the 16 KB buffer.
namespace mem_image {
inline constexpr uint16_t kSize = 0x0C28;
inline constexpr uint32_t kBufferBytes = 0x4000;
inline constexpr uint16_t kTest = 0x000, kStatus = 0x002, kBlocks = 0x004, kExtKb = 0x008, kExtDwords = 0x00C,
                          kMegabytes = 0x010, kLocation = 0x014, kWritten = 0x018, kRead = 0x01C,
                          kBaseLimitKb = 0x020, kMasks = 0x022, kPort92 = 0x024, kCr0 = 0x028, kInt02 = 0x02C,
                          kRealIdtr = 0x030, kNmiLocation = 0x038, kWorkingAddress = 0x03C,
                          kGdtPseudo = 0x040, kIdtPseudo = 0x048, kGdt = 0x050, kIdt = 0x0A0,
                          kNmiStub = 0x130, kReturnStub = 0x140;
inline constexpr int kGdtEntries = 10, kIdtGates = 17;
}  // namespace mem_image
