/*
 * Delivers the characters of a CFG file one by one, from a DOS file or from bytes in memory, and
 * finds the quoted statements in them. open or open_bytes puts the reader in a fresh state, getc
 * hands out characters and calls fill when its buffer is used up. cfg_next_keyword is called again
 * and again until it returns kCfgEnd; all it keeps between calls is the reader's position, just
 * behind the last closing quote.
 */
#include "apps/mainmenu/cfg_scan.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "apps/mainmenu/dialogs.hpp"
#include "platform/doscall/files.hpp"

namespace mainmenu {

namespace dc = pcsim::doscall;

namespace {

constexpr char kCannotRead[] =
    "\nWhen attempting to open the selected file, an error occurred that prevented it from being read.  "
    "There "
    "may be a problem with the file or disk which contains the file.";
constexpr size_t kLimitedBuffer = 512;

}  // namespace

// Opening is retried for as long as the user answers 1. A file of unsuitable length gives -1
// without a message, while failures to open or read are reported.
int16_t CfgReader::open(const std::string& path, bool limited, uint16_t skip) {
    close();
    criterr_clear();
    dc::Result<uint16_t> h = dc::open(path, dc::open_mode::read);
    while (!h.ok()) {
        if (criterr_ask(kAskShow) != 1) {
            msg_box(kBoxWarning, kCannotRead);
            return -1;
        }
        h = dc::open(path, dc::open_mode::read);
    }
    handle_ = h.value;
    const dc::Result<uint32_t> length = dc::file_length(handle_);
    if (!length.ok() || length.value == 0 || length.value >= kCfgMaxFile) {
        close();
        return -1;
    }
    limited_ = limited;
    // A full read gets a buffer for the whole file and needs one filling; a limited one goes in
    // steps of 512 bytes and reads no more than it uses.
    buffer_.assign(limited ? kLimitedBuffer : length.value, 0);
    if (skip) (void)dc::seek(handle_, skip, dc::SeekFrom::start);
    if (!fill()) {
        close();
        msg_box(kBoxWarning, kCannotRead);
        return -1;
    }
    return 0;
}

// The bytes are not copied and must stay in place while the reader is used. With eof_ set, getc
// has nothing to refill from.
void CfgReader::open_bytes(const uint8_t* bytes, size_t size, bool limited) {
    close();
    bytes_ = bytes;
    end_ = size;
    limited_ = limited;
    eof_ = true;
}

// False means a read error only. At the end of the file the result is true with end_ at 0, which
// getc has to test for itself.
bool CfgReader::fill() {
    pos_ = end_ = 0;
    if (eof_ || handle_ < 0) return true;
    const dc::Result<uint16_t> n = dc::read(uint16_t(handle_), buffer_);
    if (!n.ok()) return false;
    end_ = n.value;
    if (end_ < buffer_.size()) eof_ = true;
    return true;
}

int16_t CfgReader::getc() {
    if (limited_ && delivered_ >= kCfgLimitedChars) return -1;
    if (pos_ >= end_) {
        if (bytes_ || eof_ || !fill() || end_ == 0) return -1;
    }
    const uint8_t c = bytes_ ? bytes_[pos_++] : buffer_[pos_++];
    if (c == 0xFF) return -1;
    ++delivered_;
    return c;
}

void CfgReader::close() {
    if (handle_ >= 0) (void)dc::close(uint16_t(handle_));
    handle_ = -1;
    bytes_ = nullptr;
    buffer_.clear();
    pos_ = end_ = 0;
    eof_ = false;
    delivered_ = 0;
}

int16_t cfg_next_keyword(CfgReader& r, char* text, int size) {
    static constexpr const char* kWords[] = {"NAME", "CATEGORY", "INCLUDE", "ID"};
    static constexpr int16_t kCodes[] = {kCfgName, kCfgCategory, kCfgInclude, kCfgId};
    int16_t c = r.getc();
    for (;;) {
        if (c < 0) return kCfgEnd;
        if (c == ';') {
            while (c >= 0 && c != '\n') c = r.getc();
            continue;
        }
        // A keyword, letter by letter; a letter that breaks it is consumed.
        int word = -1;
        for (int w = 0; w < 4; ++w) {
            if (std::toupper(c) == kWords[w][0]) word = w;
        }
        if (word < 0) {
            c = r.getc();
            continue;
        }
        // NAME and the I of INCLUDE and ID share no first letter but I: tell INCLUDE from ID by the next.
        const char* k = kWords[word];
        size_t i = 1;
        c = r.getc();
        if (word == 2 || word == 3) {  // I: INCLUDE or ID
            if (std::toupper(c) == 'N') {
                word = 2;
            } else if (std::toupper(c) == 'D') {
                word = 3;
            } else {
                c = r.getc();
                continue;
            }
            k = kWords[word];
        }
        // The N or D that told INCLUDE from ID was only looked at, so it is matched here as letter
        // 1.
        while (k[i] && c >= 0 && std::toupper(c) == k[i]) {
            ++i;
            c = r.getc();
        }
        if (k[i]) {
            if (c >= 0) c = r.getc();
            continue;
        }
        while (c == ' ' || c == '\t' || c == '\n' || c == '\r') c = r.getc();
        if (c != '=') continue;
        c = r.getc();
        while (c == ' ' || c == '\t' || c == '\r' || c == '\n') c = r.getc();
        if (c != '"') continue;
        int n = 0;
        // Characters beyond the size are read but not stored, so the scan still reaches the
        // closing quote.
        auto put = [&](int ch) {
            if (n < size - 1) text[n++] = char(ch);
        };
        c = r.getc();
        for (;;) {
            if (c < 0) return kCfgEnd;
            if (c == '"') break;
            if (c == '\\') {
                c = r.getc();
                if (c < 0) return kCfgEnd;
                if (c == '"' || c == '\\') put(c);  // otherwise both are dropped
                c = r.getc();
                continue;
            }
            // A line break inside the quotes becomes a blank and the next line's indentation is
            // dropped. A CR before it counts as a control character and gives a blank of its own.
            if (c == '\n') {
                put(' ');
                do {
                    c = r.getc();
                } while (c == ' ' || c == '\t');
                continue;
            }
            put(c < 0x20 ? ' ' : c);
            c = r.getc();
        }
        text[n] = '\0';
        return kCodes[word];
    }
}

}  // namespace mainmenu
