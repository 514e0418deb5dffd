/*
 * Buffers reads and writes over DOS handles and converts line ends in text mode. Reading goes from
 * get() through raw() to fill(), which asks DOS for up to a whole buffer, while written text
 * gathers in a string until flush(). DOS's position therefore runs ahead of the reader, and
 * seeking or telling must allow for the unread bytes. A written stream has to end with ba_fclose,
 * because destroying it does not flush.
 */
#include "utilities/batchaid/ba_file.hpp"

#include <cstring>

#include "platform/doscall/ioctl.hpp"
#include "utilities/batchaid/ba_run.hpp"
#include "utilities/batchaid/batchaid_texts.hpp"

namespace dos = pcsim::doscall;

namespace {

constexpr int kCtrlZ = 0x1A;

[[noreturn]] void fail(int msg, const std::string& name) {
    batchaid_fatal(ba_msg_with(msg, name));
}

}  // namespace

bool BaFile::fill() {
    next_ = end_ = 0;
    dos::Result<uint16_t> n = dos::read(handle_, buf_);
    if (!n.ok()) fail(kBaCannotRead, name_);
    end_ = n.value;
    return end_ > 0;
}

int BaFile::raw() {
    if (next_ == end_ && !fill()) return -1;
    return buf_[next_++];
}

int BaFile::get() {
    if (at_end_) return -1;
    int c = raw();
    if (text_ && c == kCtrlZ) c = -1;
    if (text_ && c == '\r') {
        // raw() refills when needed, so a CR at the end of one buffer still pairs with an LF at
        // the start of the next. A CR without an LF is passed on as it is.
        int after = raw();
        if (after == '\n') return '\n';
        if (after >= 0) --next_;  // the byte stays in the buffer: raw() just read it there
    }
    if (c < 0) at_end_ = true;
    return c;
}

void BaFile::put(char c) {
    if (text_ && c == '\n') out_ += '\r';
    out_ += c;
    if (c == '\n' || out_.size() >= sizeof buf_) flush();
}

void BaFile::flush() {
    if (out_.empty()) return;
    dos::Result<uint16_t> n = dos::write(handle_, out_);
    // DOS reports a full disk as a short count without an error, so the count must be compared
    // too.
    bool ok = n.ok() && n.value == out_.size();
    out_.clear();
    if (!ok) fail(kBaCannotWrite, name_);
}

BaStream ba_try_fopen(const std::string& name, const char* mode) {
    const bool writing = mode[0] == 'w';
    const bool text = std::strchr(mode, 'b') == nullptr;
    dos::Result<uint16_t> h = writing ? dos::create(name) : dos::open(name, dos::open_mode::read);
    if (!h.ok()) return nullptr;
    return std::make_unique<BaFile>(h.value, name, text, writing);
}

BaStream ba_fopen(const std::string& name, const char* mode) {
    BaStream f = ba_try_fopen(name, mode);
    if (!f) fail(kBaCannotOpen, name);
    return f;
}

void ba_fclose(BaStream& f) {
    if (f->writing()) f->flush();
    // The name is copied because reset() destroys the stream before the message needs it.
    std::string name = f->name();
    dos::Error e = dos::close(f->handle());
    f.reset();
    if (e != dos::Error::none) fail(kBaCannotClose, name);
}

bool ba_fgets(std::string& line, size_t max, BaFile& f) {
    line.clear();
    while (max == 0 || line.size() < max) {
        int c = f.get();
        if (c < 0) break;
        line += char(c);
        if (c == '\n') break;
    }
    // A last line without a newline still counts as read.
    return !line.empty();
}

int ba_fgetc(BaFile& f) {
    return f.get();
}

void ba_fputs(const std::string& text, BaFile& f) {
    for (char c : text) f.put(c);
}

void ba_fputc(char c, BaFile& f) {
    f.put(c);
}

void ba_fseek(BaFile& f, int32_t offset, dos::SeekFrom from) {
    if (f.writing()) f.flush();
    // With 4096 bytes read and 100 taken, a move of +10 becomes 10 - 3996 = -3986 and lands at
    // 110.
    if (from == dos::SeekFrom::current) offset -= int32_t(f.unread());
    f.drop_buffer();
    if (!dos::seek(f.handle(), offset, from).ok()) fail(kBaCannotSeek, f.name());
}

uint32_t ba_filelength(BaFile& f) {
    dos::Result<uint32_t> n = dos::file_length(f.handle());
    if (!n.ok()) fail(kBaCannotGetLength, f.name());
    return n.value;
}

uint32_t ba_ftell(BaFile& f) {
    dos::Result<uint32_t> at = dos::seek(f.handle(), 0, dos::SeekFrom::current);
    if (!at.ok()) fail(kBaCannotGetPosition, f.name());
    return at.value - f.unread();
}

bool ba_is_device(BaFile& f) {
    dos::Result<uint16_t> info = dos::handle_info(f.handle());
    if (!info.ok()) fail(kBaFstatError, f.name());
    return (info.value & dos::device_info::is_device) != 0;
}

void file_copy(const std::string& source, const std::string& destination) {
    BaStream in = ba_fopen(source, "r");
    BaStream out = ba_fopen(destination, "w");
    for (int c; (c = ba_fgetc(*in)) >= 0;) ba_fputc(char(c), *out);
    ba_fclose(in);
    ba_fclose(out);
}
