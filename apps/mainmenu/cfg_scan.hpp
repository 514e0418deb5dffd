#pragma once
// Reading CFG files: a buffered reader over a DOS file (limited to its first 4000 characters when
// asked) and the scanner that finds the NAME, CATEGORY, INCLUDE and ID statements in it.

#include <cstdint>
#include <string>
#include <vector>

namespace mainmenu {

enum cfg_keyword : int16_t {
    kCfgName = 1,
    kCfgCategory = 2,
    kCfgInclude = 3,
    kCfgEnd = 4,
    kCfgId = 5,
};

inline constexpr uint32_t kCfgMaxFile = 32768;  // files of this size or more are not read
inline constexpr int kCfgLimitedChars = 4000;

class CfgReader {
  public:
    CfgReader() = default;
    CfgReader(const CfgReader&) = delete;
    CfgReader& operator=(const CfgReader&) = delete;
    ~CfgReader() { close(); }

    // 0, or -1 for a file that cannot be opened or read (after a warning), an empty file or one
    // of 32768 bytes or more. `skip` bytes at the start are passed over.
    int16_t open(const std::string& path, bool limited, uint16_t skip = 0);
    // A reader over bytes in memory (the copy buffer).
    void open_bytes(const uint8_t* bytes, size_t size, bool limited);
    // The next character, -1 at the end, at a byte FFh, and in limited mode after 4000.
    int16_t getc();
    void close();

  private:
    bool fill();

    int handle_ = -1;
    const uint8_t* bytes_ = nullptr;
    std::vector<uint8_t> buffer_;
    size_t pos_ = 0, end_ = 0;
    bool eof_ = false;
    bool limited_ = false;
    int delivered_ = 0;
};

// The next statement's keyword and its quoted text (cut at `size` - 1 characters).
int16_t cfg_next_keyword(CfgReader& reader, char* text, int size);

}  // namespace mainmenu
