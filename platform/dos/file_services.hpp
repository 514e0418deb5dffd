// File and device handles, and the path-based file services, as typed calls: the same services
// that INT 21h 3Ch-46h, 4Eh-4Fh, 56h, 57h and 5Bh give programs. Handles index the running
// program's job file table; its entries refer to the system file table, shared with the programs
// it starts (a child inherits every handle not opened with the no-inherit bit).
//
// Critical conditions (write protect, drive not ready, damaged media) raise INT 24h from inside
// the call; a Fail answer makes the call fail with 53h.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos/errors.hpp"
#include "platform/dos/records.hpp"
#include "platform/machine/far_ptr.hpp"
#include "platform/storage/dos_stamp.hpp"
#include "platform/storage/drive_fs.hpp"

namespace pcsim {
class Machine;
}

namespace pcsim::dos {

namespace open_mode {
constexpr uint8_t read = 0;
constexpr uint8_t write = 1;
constexpr uint8_t read_write = 2;
constexpr uint8_t no_inherit = 0x80;
}  // namespace open_mode

enum class SeekFrom : uint8_t { start = 0, current = 1, end = 2 };

Result<uint16_t> open_file(Machine& m, std::string_view path, uint8_t mode);
// Creates or truncates (3Ch); `attributes` of read-only, hidden, system and archive.
Result<uint16_t> create_file(Machine& m, std::string_view path, uint8_t attributes = 0);
// Creates a file that must not exist yet (5Bh): 50h when it does.
Result<uint16_t> create_new_file(Machine& m, std::string_view path, uint8_t attributes = 0);
Result<uint32_t> read_handle(Machine& m, uint16_t handle, std::span<uint8_t> out);
// Writes at the handle's position; a full disk gives a short count and no error. A write of no
// bytes sets the file's size to the position.
Result<uint32_t> write_handle(Machine& m, uint16_t handle, std::span<const uint8_t> in);
Result<uint32_t> seek_handle(Machine& m, uint16_t handle, int32_t offset, SeekFrom from);
DosError close_handle(Machine& m, uint16_t handle);
Result<uint16_t> dup_handle(Machine& m, uint16_t handle);
// Makes `target` refer to what `handle` refers to, closing it first when open (46h).
DosError dup2_handle(Machine& m, uint16_t handle, uint16_t target);

DosError delete_file(Machine& m, std::string_view path);
DosError rename_file(Machine& m, std::string_view from, std::string_view to);
Result<uint8_t> get_attributes(Machine& m, std::string_view path);
DosError set_attributes(Machine& m, std::string_view path, uint8_t attributes);
Result<storage::DosStamp> get_file_stamp(Machine& m, uint16_t handle);
DosError set_file_stamp(Machine& m, uint16_t handle, storage::DosStamp stamp);

// Device information word (IOCTL 4400h): for a device bit 7 set; for a file the drive in bits 0-5
// and bit 6 set while the file is unwritten.
Result<uint16_t> handle_info(Machine& m, uint16_t handle);
// IOCTL 4408h: whether a drive (0 = the current, 1 = A:) is fixed; invalid drive 0Fh.
Result<bool> drive_is_fixed(Machine& m, uint8_t drive);
// IOCTL 4409h: the drive's attribute word, bit 12 set for a drive DOS reaches through no BIOS disk
// (a host directory, as a redirected drive); invalid drive 0Fh.
Result<uint16_t> drive_attributes(Machine& m, uint8_t drive);
// IOCTL 440Eh: the letter (1 = A:) a drive of several letters answers to now; 0 for a drive that
// has one letter.
Result<uint8_t> logical_drive_map(Machine& m, uint8_t drive);

// Find-first and find-next into a DTA record (4Eh, 4Fh), and the DTA itself (1Ah, 2Fh).
DosError find_first(Machine& m, std::string_view pattern, uint8_t search_attr, FindData& dta);
DosError find_next(Machine& m, FindData& dta);
FarPtr get_dta(Machine& m);
void set_dta(Machine& m, FarPtr dta);
// The same searches with the running program's DTA in simulated memory.
DosError find_first_at_dta(Machine& m, std::string_view pattern, uint8_t search_attr);
DosError find_next_at_dta(Machine& m);

DosError make_dir(Machine& m, std::string_view path);
DosError remove_dir(Machine& m, std::string_view path);
DosError change_dir(Machine& m, std::string_view path);
// "DIR\SUB" of a drive (0 = the current, 1 = A:), without the drive and the leading backslash.
Result<std::string> current_dir(Machine& m, uint8_t drive);
uint8_t current_drive(Machine& m);
// Sets the current drive when it exists (0 = A:); returns the number of drive letters (0Eh).
uint8_t set_current_drive(Machine& m, uint8_t drive);
// Disk free space (36h): drive 0 = the current, 1 = A:.
Result<storage::FreeSpace> disk_free(Machine& m, uint8_t drive);

// The system file table index of a handle of the running program, or -1.
int handle_sft(Machine& m, uint16_t handle);

// DOS's side of a program's handles: the standard handles of DOS's own PSP (CON for 0-2, AUX 3,
// PRN 4), the copy a child gets, and the closing of all of them when it ends.
void open_standard_handles(Machine& m, Psp& psp);
// Fills `child`'s JFT from the JFT of the PSP `parent`.
void inherit_handles(Machine& m, uint16_t parent, Psp& child);
void close_all_handles(Machine& m, uint16_t psp);
void reset_file_table(Machine& m);

}  // namespace pcsim::dos
