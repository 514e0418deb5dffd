/*
 * Gives a DOS file handle the manner of a C stream, with mode strings, text translation, buffered
 * reading and direct writing. Reads pass through raw_byte, which fills the buffer, and getc, which
 * handles line ends and Ctrl-Z; gets and read build on getc. Because of the read-ahead, DOS's
 * position can lie beyond the stream's, so writes and seeks first call drop_buffer to bring the
 * two together. An object made by open owns its handle, and moving the object passes that
 * ownership on.
 */
#include "platform/dos/dos_file.hpp"

#include <cstdarg>
#include <cstdio>

namespace pcsim::dos {
namespace {

constexpr size_t kBufferSize = 512;

struct ModeBits {
    bool ok = false;
    bool read = false, write = false, create = false, truncate = false, append = false, text = true;
};

// ok turns true only once the whole string has been accepted, so an empty mode, an unknown first
// letter or a stray later one is refused. Text is the default, and the marks after the first
// letter may come in either order: "r+b" equals "rb+".
ModeBits parse_mode(std::string_view mode) {
    ModeBits b;
    if (mode.empty()) return b;
    switch (mode[0]) {
        case 'r':
            b.read = true;
            break;
        case 'w':
            b.write = b.create = b.truncate = true;
            break;
        case 'a':
            b.write = b.create = b.append = true;
            break;
        default:
            return b;
    }
    for (char c : mode.substr(1)) {
        if (c == '+') {
            b.read = b.write = true;
        } else if (c == 'b') {
            b.text = false;
        } else if (c == 't') {
            b.text = true;
        } else {
            return b;
        }
    }
    b.ok = true;
    return b;
}

}  // namespace

std::optional<DosFile> DosFile::open(Machine& m, std::string_view path, std::string_view mode,
                                     DosError* error) {
    ModeBits b = parse_mode(mode);
    auto fail = [error](DosError e) -> std::optional<DosFile> {
        if (error) *error = e;
        return std::nullopt;
    };
    if (!b.ok) return fail(DosError::invalid_function);
    uint8_t access = b.read && b.write ? open_mode::read_write : b.write ? open_mode::write : open_mode::read;
    Result<uint16_t> h;
    if (b.truncate) {
        h = create_file(m, path);
    } else {
        h = open_file(m, path, access);
        // Append creates the file only when it was not found. Other errors are reported as they
        // are, so an existing file that cannot be opened is not replaced by an empty one.
        if (!h.ok() && h.error == DosError::file_not_found && b.create) h = create_file(m, path);
    }
    if (!h.ok()) return fail(h.error);
    DosFile f(m, h.value, b.text, b.append, true);
    if (b.append) seek_handle(m, h.value, 0, SeekFrom::end);
    if (error) *error = DosError::none;
    return f;
}

// The handle stays the caller's: the destructor leaves it open, and close merely marks this object
// as closed.
DosFile DosFile::from_handle(Machine& m, uint16_t handle, bool text) {
    return DosFile(m, handle, text, false, false);
}

DosFile::DosFile(DosFile&& o) noexcept
    : m_(o.m_),
      handle_(o.handle_),
      text_(o.text_),
      append_(o.append_),
      owned_(o.owned_),
      open_(o.open_),
      eof_(o.eof_),
      error_(o.error_),
      ctrl_z_(o.ctrl_z_),
      last_error_(o.last_error_),
      buffer_(std::move(o.buffer_)),
      position_(o.position_),
      pushed_(o.pushed_) {
    // Without this, both destructors would close the same handle.
    o.open_ = false;
}

DosFile& DosFile::operator=(DosFile&& o) noexcept {
    if (this != &o) {
        // The handle held so far is closed before it is overwritten, as nothing else would close
        // it later.
        if (open_ && owned_) close();
        m_ = o.m_;
        handle_ = o.handle_;
        text_ = o.text_;
        append_ = o.append_;
        owned_ = o.owned_;
        open_ = o.open_;
        eof_ = o.eof_;
        error_ = o.error_;
        ctrl_z_ = o.ctrl_z_;
        last_error_ = o.last_error_;
        buffer_ = std::move(o.buffer_);
        position_ = o.position_;
        pushed_ = o.pushed_;
        o.open_ = false;
    }
    return *this;
}

DosFile::~DosFile() {
    if (open_ && owned_) close();
}

// Returns the next untranslated byte, or -1 at the end or on an error. Both failures leave the
// buffer empty, so a later call asks DOS again; a file that has grown meanwhile can be read
// further.
int DosFile::raw_byte() {
    if (position_ >= buffer_.size()) {
        buffer_.resize(kBufferSize);
        position_ = 0;
        Result<uint32_t> n = read_handle(*m_, handle_, buffer_);
        if (!n.ok()) {
            buffer_.clear();
            error_ = true;
            last_error_ = n.error;
            return -1;
        }
        buffer_.resize(n.value);
        if (n.value == 0) {
            eof_ = true;
            return -1;
        }
    }
    return buffer_[position_++];
}

int DosFile::getc() {
    // After a Ctrl-Z the stream stays at its end until seek clears the mark, even if more bytes
    // follow in the file.
    if (!open_ || ctrl_z_) {
        eof_ = eof_ || ctrl_z_;
        return -1;
    }
    int c;
    if (pushed_ >= 0) {
        c = pushed_;
        pushed_ = -1;
    } else {
        c = raw_byte();
    }
    if (c < 0 || !text_) return c;
    if (c == 0x1A) {
        ctrl_z_ = true;
        eof_ = true;
        return -1;
    }
    if (c == '\r') {
        int next = raw_byte();
        if (next == '\n') return '\n';
        // The byte after a lone CR is kept for the next call, where it goes through the same
        // tests. From CR CR LF the first call returns CR and keeps the second CR, and the next
        // call joins that one with the LF.
        if (next >= 0) pushed_ = next;
        return '\r';
    }
    return c;
}

bool DosFile::gets(std::string& line, size_t max) {
    line.clear();
    // One place is reserved as for C's terminator, so a max of 5 yields at most four characters. A
    // longer line continues in the next call, and a last line without a line feed still counts as
    // read.
    while (line.size() + 1 < max) {
        int c = getc();
        if (c < 0) break;
        line.push_back(char(c));
        if (c == '\n') break;
    }
    return !line.empty();
}

void DosFile::drop_buffer() {
    // The bytes read ahead go back, so that DOS's position is the stream's.
    size_t ahead = buffer_.size() - position_ + (pushed_ >= 0 ? 1 : 0);
    // With 512 bytes read and 100 taken, this steps back 412. A pushed byte adds one, because it
    // has left the buffer but has not been delivered.
    if (ahead) seek_handle(*m_, handle_, -int32_t(ahead), SeekFrom::current);
    buffer_.clear();
    position_ = 0;
    pushed_ = -1;
}

bool DosFile::put_raw(const uint8_t* data, size_t size) {
    if (!open_) return false;
    drop_buffer();
    // Repeated for each write, since a read or seek in between may have moved the position away
    // from the end.
    if (append_) seek_handle(*m_, handle_, 0, SeekFrom::end);
    Result<uint32_t> n = write_handle(*m_, handle_, {data, size});
    // A short write counts as a failure too, but DOS gave no error code for it, so last_error_ is
    // then none.
    if (!n.ok() || n.value != size) {
        error_ = true;
        last_error_ = n.ok() ? DosError::none : n.error;
        return false;
    }
    return true;
}

bool DosFile::putc(char c) {
    return write(&c, 1) == 1;
}

// The result counts the caller's bytes, not those sent: "a\nb" sends four bytes in text mode and
// returns 3. A failure returns 0 even if part of the data reached the file.
size_t DosFile::write(const void* in, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(in);
    if (!text_) return put_raw(p, size) ? size : 0;
    std::vector<uint8_t> out;
    out.reserve(size + size / 8);
    for (size_t i = 0; i < size; ++i) {
        if (p[i] == '\n') out.push_back('\r');
        out.push_back(p[i]);
    }
    return put_raw(out.data(), out.size()) ? size : 0;
}

bool DosFile::puts(std::string_view text) {
    return write(text.data(), text.size()) == text.size();
}

bool DosFile::printf(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    va_list copy;
    va_copy(copy, ap);
    // The first pass only measures the text and uses up its argument list, so it works on a copy
    // and leaves ap for the real formatting.
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, ap);
    va_end(ap);
    return n >= 0 && puts(text);
}

// Goes through getc, so in text mode CR LF arrives as one byte and a Ctrl-Z ends the read early
// with a short count.
size_t DosFile::read(void* out, size_t size) {
    uint8_t* p = static_cast<uint8_t*>(out);
    size_t n = 0;
    while (n < size) {
        int c = getc();
        if (c < 0) break;
        p[n++] = uint8_t(c);
    }
    return n;
}

bool DosFile::seek(int32_t offset, SeekFrom from) {
    // This has to come before the seek, or an offset from the current position would be counted
    // from the end of the read-ahead.
    drop_buffer();
    ctrl_z_ = false;
    eof_ = false;
    Result<uint32_t> r = seek_handle(*m_, handle_, offset, from);
    if (!r.ok()) {
        error_ = true;
        last_error_ = r.error;
        return false;
    }
    return true;
}

int64_t DosFile::tell() {
    Result<uint32_t> r = seek_handle(*m_, handle_, 0, SeekFrom::current);
    if (!r.ok()) return -1;
    // If DOS stands at 512 with 412 bytes still unread in the buffer, the stream is at 100.
    return int64_t(r.value) - int64_t(buffer_.size() - position_) - (pushed_ >= 0 ? 1 : 0);
}

int64_t DosFile::length() {
    Result<uint32_t> here = seek_handle(*m_, handle_, 0, SeekFrom::current);
    Result<uint32_t> end = seek_handle(*m_, handle_, 0, SeekFrom::end);
    if (!here.ok() || !end.ok()) return -1;
    // Going back to the old position keeps the buffered bytes valid, because they must end exactly
    // where DOS stands.
    seek_handle(*m_, handle_, int32_t(here.value), SeekFrom::start);
    return end.value;
}

bool DosFile::close() {
    if (!open_) return false;
    // Cleared before the handle is closed, so that a close that fails is not tried again by the
    // destructor.
    open_ = false;
    if (!owned_) return true;
    DosError e = close_handle(*m_, handle_);
    last_error_ = e;
    return e == DosError::none;
}

}  // namespace pcsim::dos
