// Records that DOS keeps between calls into a drive: an open file and a directory search. Both are
// plain fixed-layout bytes, so they can sit in shared or simulated memory and be used by another
// process later.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pcsim::storage {

enum class FileBackend : uint8_t { none = 0, fat = 1, host = 2 };

namespace file_flag {
constexpr uint8_t modified = 0x01;   // written or resized since it was opened
constexpr uint8_t stamp_set = 0x02;  // date and time given explicitly; close keeps them
}  // namespace file_flag

// An open file. DOS keeps the file position itself; size, attribute and stamps here are the open
// file's view, written back into the directory entry at close.
struct [[gnu::packed]] FileRef {
    uint8_t backend;  // FileBackend
    uint8_t attr;
    uint8_t flags;  // file_flag bits
    uint8_t reserved0;
    uint32_t size;
    uint16_t time;
    uint16_t date;
    char name[11];  // 8.3 name, directory form
    uint8_t reserved1;
    // FAT: where the directory entry is and where the data starts.
    uint32_t first_cluster;
    uint32_t entry_sector;  // relative to the volume's boot sector
    uint16_t entry_index;   // 0..15 within that sector
    // Host directory: the file's path below the root, as found on the host, NUL-terminated.
    char host_path[158];
};
static_assert(sizeof(FileRef) == 192);
static_assert(offsetof(FileRef, size) == 4);
static_assert(offsetof(FileRef, time) == 8);
static_assert(offsetof(FileRef, date) == 10);
static_assert(offsetof(FileRef, name) == 12);
static_assert(offsetof(FileRef, first_cluster) == 24);
static_assert(offsetof(FileRef, entry_sector) == 28);
static_assert(offsetof(FileRef, entry_index) == 32);
static_assert(offsetof(FileRef, host_path) == 34);

// Sets the stamps that close writes (INT 21h 5701h).
inline void set_file_stamp(FileRef& ref, uint16_t time, uint16_t date) {
    ref.time = time;
    ref.date = date;
    ref.flags |= file_flag::stamp_set;
}

// A directory search between find-first and find-next: the 21 reserved bytes of a DTA.
struct [[gnu::packed]] FindState {
    uint8_t owner;        // left to the caller (DOS keeps the drive here); never touched
    char pattern[11];     // 8.3 pattern, directory form, '?' wildcards
    uint8_t search_attr;  // the attribute given to find-first
    uint16_t next_index;  // position of the next entry to look at; kFindDone when done
    uint32_t directory;   // FAT: first cluster of the directory, 0 for the root;
                          // host: hash of the directory's path
    uint16_t check;       // host: hash of the name last returned (see HostDirFs)
};
static_assert(sizeof(FindState) == 21);
static_assert(offsetof(FindState, pattern) == 1);
static_assert(offsetof(FindState, search_attr) == 12);
static_assert(offsetof(FindState, next_index) == 13);
static_assert(offsetof(FindState, directory) == 15);
static_assert(offsetof(FindState, check) == 19);

constexpr uint16_t kFindDone = 0xFFFF;

}  // namespace pcsim::storage
