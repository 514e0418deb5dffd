#pragma once
// Program stubs: a small file on a drive that stands for a program of the machine's program store
// (`programs/` in the machine directory), so that a program too large for a diskette image still
// starts from any drive, and a copy of the stub made byte for byte still works.
//
//   bytes 0-7   "PCSIMPRG"
//   then        the program's name, 1 to 32 of a-z 0-9 _ -, and a line feed (0Ah)
//
// What follows the line feed is not read.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pcsim::dos {

inline constexpr std::string_view kStubSignature = "PCSIMPRG";
inline constexpr size_t kStubNameMax = 32;
// The bytes a stub can need: the signature, the longest name and its line feed.
inline constexpr size_t kStubHeadMax = 8 + kStubNameMax + 1;

enum class StubKind { none, malformed, named };
struct StubHead {
    StubKind kind = StubKind::none;
    std::string name;  // for `named`
};

// What the first bytes of a file say: no stub, a stub that names no program (truncated, a path),
// or the program it names.
StubHead read_stub_head(std::span<const uint8_t> head);
// The stub file's bytes for a program name (the build writes them).
std::string stub_bytes(std::string_view name);

}  // namespace pcsim::dos
