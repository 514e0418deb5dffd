#pragma once
// lockinst's checks of the source, the target and its free space, and the copy.

#include <cstdint>
#include <functional>

namespace lockinst {

inline constexpr size_t kBufferSize = 17000;

enum Error : int {
    kCancelled = -1,  // Esc at the insert-target prompt
    kNone = 0,
    kSourceMissing = 1,
    kUnreadable = 2,
    kNotReady = 3,
    kUnusable = 4,
    kProtected = 5,
    kInvalidDrive = 6,
    kNoSpace = 7,
};

// TLOCK.COM, read once a run.
struct Source {
    bool loaded = false;
    uint8_t file[kBufferSize];
    uint16_t size = 0, date = 0, time = 0;
};

// The checks in order: the first that fails gives its error number, 0 when the copy may be written.
// `current` and `target` are DOS drives (0 = A:); with one diskette drive a target of A: or B: from
// A: or B: becomes the current drive and `letter` 'A'. `insert_prompt` asks for the target diskette
// when it goes into the source's drive: false for Esc. Sector checks read the BIOS disk DOS keeps
// the drive on; a drive on none (a host directory) is judged by DOS alone.
int check(Source& source, uint8_t current, uint8_t& target, char& letter,
          const std::function<bool()>& insert_prompt);

// The copy as `path`, stamped with the source's date and time; a failure deletes what was written.
bool write_copy(const Source& source, const char* path);

}  // namespace lockinst
