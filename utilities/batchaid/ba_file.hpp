#pragma once
// The guarded file routines: streams over DOS handles as the C runtime keeps them (text mode turns
// CR LF into LF when reading, LF into CR LF when writing, and ends at Ctrl-Z), each failure ending
// the program through batchaid_fatal with the file's name in its message.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/doscall/files.hpp"

class BaFile {
  public:
    BaFile(uint16_t handle, std::string name, bool text, bool writing)
        : handle_(handle), name_(std::move(name)), text_(text), writing_(writing) {}
    BaFile(const BaFile&) = delete;
    BaFile& operator=(const BaFile&) = delete;

    uint16_t handle() const { return handle_; }
    const std::string& name() const { return name_; }
    bool text() const { return text_; }
    bool writing() const { return writing_; }

    // Reading: the next byte as the stream gives it, or -1 at the end.
    int get();
    // Writing: the bytes wait in the buffer until a line ends or it fills.
    void put(char c);
    void flush();
    // Bytes read ahead and not yet taken.
    uint32_t unread() const { return uint32_t(end_ - next_); }
    void drop_buffer() { next_ = end_ = 0; }

  private:
    int raw();
    bool fill();

    uint16_t handle_;
    std::string name_;
    bool text_, writing_;
    bool at_end_ = false;
    size_t next_ = 0, end_ = 0;
    std::string out_;
    uint8_t buf_[4096];
};

using BaStream = std::unique_ptr<BaFile>;

// Modes "r", "rt", "rb" and "w", "wt" (create or truncate). ba_fopen is fatal when the file does
// not open; ba_try_fopen gives null.
BaStream ba_fopen(const std::string& name, const char* mode);
BaStream ba_try_fopen(const std::string& name, const char* mode);
void ba_fclose(BaStream& f);
// Reads a line with its newline into `line`, at most `max` characters (0: the whole line); false
// at the end of the file with nothing read.
bool ba_fgets(std::string& line, size_t max, BaFile& f);
int ba_fgetc(BaFile& f);
void ba_fputs(const std::string& text, BaFile& f);
void ba_fputc(char c, BaFile& f);
void ba_fseek(BaFile& f, int32_t offset, pcsim::doscall::SeekFrom from);
uint32_t ba_filelength(BaFile& f);
uint32_t ba_ftell(BaFile& f);
// fstat: true for a device (a printer, the console), false for a file on a disk.
bool ba_is_device(BaFile& f);

// The source read, the destination written, character by character in text mode.
void file_copy(const std::string& source, const std::string& destination);
