// Files and handles through INT 21h: open, create, read, write, seek, close (3Ch-42h, 5Bh),
// duplicate (45h, 46h), delete (41h), attributes (43h), rename (56h) and date and time (57h).
//
// Names and data pass through the program's transfer area (transfer.hpp). A read or write of
// more bytes than the area holds goes in pieces and stops at the first short one, so the count
// that comes back is what one call of that size would give.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/doscall/result.hpp"
#include "platform/machine/far_ptr.hpp"

namespace pcsim::doscall {

namespace open_mode {
constexpr uint8_t read = 0;
constexpr uint8_t write = 1;
constexpr uint8_t read_write = 2;
constexpr uint8_t no_inherit = 0x80;
}  // namespace open_mode

enum class SeekFrom : uint8_t { start = 0, current = 1, end = 2 };

namespace handle {
constexpr uint16_t standard_input = 0;
constexpr uint16_t standard_output = 1;
constexpr uint16_t standard_error = 2;
}  // namespace handle

Result<uint16_t> open(std::string_view path, uint8_t mode);
// Creates or truncates (3Ch).
Result<uint16_t> create(std::string_view path, uint8_t attributes = 0);
// Creates a file that must not exist yet (5Bh): file_exists when it does.
Result<uint16_t> create_new(std::string_view path, uint8_t attributes = 0);
// Bytes read or written; count_too_large above FFFFh. A write of no bytes sets the file's size
// to the position; a full disk gives a short count.
Result<uint16_t> read(uint16_t handle, std::span<uint8_t> out);
Result<uint16_t> write(uint16_t handle, std::span<const uint8_t> in);
Result<uint16_t> write(uint16_t handle, std::string_view text);
// The same into and out of simulated memory the program holds, in one call.
Result<uint16_t> read_far(uint16_t handle, FarPtr buffer, uint16_t count);
Result<uint16_t> write_far(uint16_t handle, FarPtr buffer, uint16_t count);
// The new position.
Result<uint32_t> seek(uint16_t handle, int32_t offset, SeekFrom from);
Error close(uint16_t handle);
Result<uint16_t> duplicate(uint16_t handle);
// Makes `target` refer to what `handle` refers to, closing it first when open (46h).
Error duplicate_to(uint16_t handle, uint16_t target);

// The length of an open file; its position is left where it was.
Result<uint32_t> file_length(uint16_t handle);

// An open file's date and time of last writing, in DOS's packed form (5700h, 5701h).
struct FileStamp {
    uint16_t date = 0;
    uint16_t time = 0;
};
Result<FileStamp> file_stamp(uint16_t handle);
Error set_file_stamp(uint16_t handle, FileStamp stamp);

// A file opened (3Dh) for the life of the object, and closed (3Eh) when it goes.
class File {
  public:
    File(std::string_view path, uint8_t mode) : opened_(open(path, mode)) {}
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() {
        if (ok()) (void)close(opened_.value);
    }
    bool ok() const { return opened_.ok(); }
    Error error() const { return opened_.error; }
    uint16_t handle() const { return opened_.value; }

  private:
    Result<uint16_t> opened_;
};

Error delete_file(std::string_view path);
Error rename(std::string_view from, std::string_view to);
Result<uint8_t> get_attributes(std::string_view path);
Error set_attributes(std::string_view path, uint8_t attributes);

}  // namespace pcsim::doscall
