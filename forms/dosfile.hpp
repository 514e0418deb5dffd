#pragma once
// Reading a file through DOS (INT 21h): open, length, read and close by handle, with a transfer
// buffer in a DOS memory block since DOS reads into simulated memory.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/machine/far_ptr.hpp"

namespace forms {

// A DOS memory block (INT 21h AH=48h), freed (AH=49h) when it goes.
class DosBlock {
  public:
    explicit DosBlock(uint16_t paragraphs);
    DosBlock(const DosBlock&) = delete;
    DosBlock& operator=(const DosBlock&) = delete;
    ~DosBlock();
    bool ok() const { return seg_ != 0; }
    pcsim::FarPtr base() const { return {seg_, 0}; }
    size_t size() const { return size_t(paragraphs_) * 16; }

  private:
    uint16_t seg_ = 0;
    uint16_t paragraphs_ = 0;
};

// A file opened for reading (INT 21h AH=3Dh AL=0), closed (AH=3Eh) when it goes.
class DosReadFile {
  public:
    // `name` is a zero-ended DOS path; `buffer` is the transfer block for the name and the data.
    DosReadFile(const char* name, const DosBlock& buffer);
    DosReadFile(const DosReadFile&) = delete;
    DosReadFile& operator=(const DosReadFile&) = delete;
    ~DosReadFile();
    bool ok() const { return open_; }
    // The file's length (seek to its end and back to the start), or nothing when DOS refuses.
    std::optional<uint32_t> length();
    // Reads up to `count` bytes into `out`; returns the bytes read, 0 at the end or on an error.
    size_t read(uint8_t* out, size_t count);

  private:
    const DosBlock& buffer_;
    uint16_t handle_ = 0;
    bool open_ = false;
};

}  // namespace forms
