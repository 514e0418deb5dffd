// A stream over a DOS handle as the C runtime gives programs: fopen modes, text mode ("\n" is
// written as CR LF; CR LF reads as "\n" and ^Z ends the input), append mode (every write goes to
// the end), error and end-of-file flags. Reads are buffered; writes go to DOS at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/errors.hpp"
#include "platform/dos/files.hpp"

namespace pcsim {
class Machine;
}

namespace pcsim::dos {

class DosFile {
  public:
    // Modes as fopen takes them: "r", "w", "a", "r+", "w+", "a+", each with "t" (text, the
    // default) or "b" (binary). Nothing, with the DOS error in `error`, when the file cannot be
    // opened.
    static std::optional<DosFile> open(Machine& m, std::string_view path, std::string_view mode,
                                       DosError* error = nullptr);
    // A stream over a handle the program has (0 standard input, 1 output, 2 error, ...); it is not
    // closed with the stream.
    static DosFile from_handle(Machine& m, uint16_t handle, bool text = true);

    DosFile(DosFile&& other) noexcept;
    DosFile& operator=(DosFile&& other) noexcept;
    DosFile(const DosFile&) = delete;
    DosFile& operator=(const DosFile&) = delete;
    ~DosFile();

    // A byte, or -1 at the end or on an error (eof() and error() tell which).
    int getc();
    // fgets: up to max - 1 bytes, through the "\n" that ends the line; false when nothing was read.
    bool gets(std::string& line, size_t max);
    bool putc(char c);
    // fputs: the text as it stands (no line end added); false on an error or a short write.
    bool puts(std::string_view text);
    [[gnu::format(printf, 2, 3)]] bool printf(const char* format, ...);
    size_t read(void* out, size_t size);
    size_t write(const void* in, size_t size);

    bool seek(int32_t offset, SeekFrom from);
    // The position in the file; -1 on an error.
    int64_t tell();
    // The file's length; -1 on an error.
    int64_t length();

    bool eof() const { return eof_; }
    bool error() const { return error_; }
    DosError last_error() const { return last_error_; }
    void clear_error() {
        error_ = false;
        eof_ = false;
    }
    uint16_t handle() const { return handle_; }
    // fclose: false when DOS refuses (a critical error failed, an invalid handle).
    bool close();

  private:
    DosFile(Machine& m, uint16_t handle, bool text, bool append, bool owned)
        : m_(&m), handle_(handle), text_(text), append_(append), owned_(owned) {}
    int raw_byte();
    bool put_raw(const uint8_t* data, size_t size);
    void drop_buffer();

    Machine* m_;
    uint16_t handle_;
    bool text_;
    bool append_;
    bool owned_;
    bool open_ = true;
    bool eof_ = false;
    bool error_ = false;
    bool ctrl_z_ = false;
    DosError last_error_ = DosError::none;
    std::vector<uint8_t> buffer_;
    size_t position_ = 0;  // next byte of buffer_
    int pushed_ = -1;      // a byte read ahead past a CR
};

}  // namespace pcsim::dos
