/*
 * Holds an image's side records in memory and writes each change through to the file. Lookups and
 * changes first compare the shared serial with the value last seen and read the file again when it
 * moved; a completed write moves the serial so that other holders do the same. The offsets and the
 * file size mirror the file's layout and must change together with it. Check and write are
 * separate steps, so processes have to take turns.
 */
#include "platform/storage/side_record.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/machine/error.hpp"

namespace pcsim::storage {

namespace {

// A short write goes on from `done` and an interrupted one is retried; a result of 0 counts as
// failure, or the loop might never end. `at` matters only when `positioned` is set.
bool write_all(int fd, const std::vector<uint8_t>& bytes, off_t at, bool positioned) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = positioned ? ::pwrite(fd, bytes.data() + done, bytes.size() - done, at + off_t(done))
                               : ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

void append_record(std::vector<uint8_t>& out, uint16_t kind, uint64_t key, std::span<const uint8_t> bytes) {
    SideRecordHeader h{kind, 0, uint32_t(bytes.size()), key};
    const auto* p = reinterpret_cast<const uint8_t*>(&h);
    out.insert(out.end(), p, p + sizeof h);
    out.insert(out.end(), bytes.begin(), bytes.end());
}

std::vector<uint8_t> file_header(uint16_t medium) {
    SideFileHeader h{};
    std::memcpy(h.magic, kSideMagic, sizeof h.magic);
    h.version = kSideVersion;
    h.medium = medium;
    h.header_bytes = kSideHeaderBytes;
    const auto* p = reinterpret_cast<const uint8_t*>(&h);
    return {p, p + sizeof h};
}

}  // namespace

std::string side_path(const std::string& image_path) {
    return image_path + ".side";
}

SideRecord::SideRecord(std::string image_path, SideMedium medium, uint32_t* serial)
    : path_(side_path(image_path)), medium_(uint16_t(medium)), serial_(serial) {
    // The serial is read before the file: a write falling between the two then costs one needless
    // reload, where the other order could miss it.
    if (serial_) seen_serial_ = __atomic_load_n(serial_, __ATOMIC_ACQUIRE);
    load();
}

void SideRecord::fail(const std::string& why) const {
    throw MachineError(path_ + ": damaged side record (" + why + ")");
}

// Without a serial the file is read only at construction, and changes by others go unseen.
void SideRecord::refresh() {
    if (!serial_) return;
    uint32_t now = __atomic_load_n(serial_, __ATOMIC_ACQUIRE);
    if (now == seen_serial_) return;
    seen_serial_ = now;
    load();
}

void SideRecord::load() {
    // With `any`, the first file read fixes the kind in `medium_`, and later reloads insist on it.
    uint16_t expected = medium_;
    records_.clear();
    offsets_.clear();
    exists_ = false;
    file_bytes_ = 0;
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // No file is a normal state, the plain image, and the members reset above already describe
        // it.
        if (errno == ENOENT) return;
        throw MachineError(path_ + ": cannot read the side record: " + std::strerror(errno));
    }
    struct stat st {};
    std::vector<uint8_t> bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= off_t(64u << 20)) {
        bytes.resize(size_t(st.st_size));
        size_t got = 0;
        while (got < bytes.size()) {
            ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += size_t(n);
        }
        bytes.resize(got);
    } else {
        ::close(fd);
        fail("not a regular file of at most 64 MiB");
    }
    ::close(fd);

    if (bytes.size() < kSideHeaderBytes) fail("no header");
    SideFileHeader h;
    std::memcpy(&h, bytes.data(), sizeof h);
    if (std::memcmp(h.magic, kSideMagic, sizeof h.magic) != 0) fail("magic");
    if (h.version != kSideVersion) fail("version " + std::to_string(h.version));
    if (h.header_bytes != kSideHeaderBytes) fail("header length");
    if (expected == uint16_t(SideMedium::any)) {
        medium_ = h.medium;
    } else if (h.medium != expected) {
        fail("a record of another medium kind");
    }
    size_t at = kSideHeaderBytes;
    while (at < bytes.size()) {
        if (bytes.size() - at < kSideRecordHeaderBytes) fail("a record cut short");
        SideRecordHeader r;
        std::memcpy(&r, bytes.data() + at, sizeof r);
        at += kSideRecordHeaderBytes;
        // `at` is at most the file size here, so the subtraction cannot wrap, while adding an
        // unchecked length could pass the end.
        if (r.length > kSideMaxRecordBytes || r.length > bytes.size() - at) fail("a record's length");
        Name name{uint16_t(r.kind), uint64_t(r.key)};
        if (records_.count(name)) fail("a record given twice");
        records_[name].assign(bytes.begin() + long(at), bytes.begin() + long(at + r.length));
        // Points at the data, past the record header: 16 + 16 = 32 for the first record.
        offsets_[name] = at;
        at += r.length;
    }
    exists_ = true;
    file_bytes_ = bytes.size();
}

bool SideRecord::exists() {
    refresh();
    return exists_;
}

uint16_t SideRecord::medium() {
    return medium_;
}

// The pointer leads into the map, so it must not be kept across later calls: a reload, an erase or
// a clear destroys what it points to.
const std::vector<uint8_t>* SideRecord::get(uint16_t kind, uint64_t key) {
    refresh();
    auto it = records_.find({kind, key});
    return it == records_.end() ? nullptr : &it->second;
}

std::vector<std::pair<uint64_t, const std::vector<uint8_t>*>> SideRecord::all(uint16_t kind) {
    refresh();
    std::vector<std::pair<uint64_t, const std::vector<uint8_t>*>> out;
    // The map sorts by kind, then key, so {kind, 0} finds the kind's first record and the run ends
    // where the kind changes.
    for (auto it = records_.lower_bound({kind, 0}); it != records_.end() && it->first.first == kind; ++it)
        out.emplace_back(it->first.second, &it->second);
    return out;
}

const std::map<SideRecord::Name, std::vector<uint8_t>>& SideRecord::records() {
    refresh();
    return records_;
}

void SideRecord::wrote() {
    // Taking the incremented value as seen keeps this object from reloading its own write.
    if (serial_) seen_serial_ = __atomic_add_fetch(serial_, 1, __ATOMIC_ACQ_REL);
}

void SideRecord::put(uint16_t kind, uint64_t key, std::span<const uint8_t> bytes) {
    refresh();
    Name name{kind, key};
    auto it = records_.find(name);
    if (it != records_.end() && it->second.size() == bytes.size()) {
        // Equal bytes cause no write and leave the serial alone, so other processes do not reload
        // for nothing.
        if (std::equal(bytes.begin(), bytes.end(), it->second.begin())) return;
        int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
        std::vector<uint8_t> data(bytes.begin(), bytes.end());
        // The length is unchanged, so the record's header and all other offsets stay valid and
        // only the data is overwritten.
        bool ok = fd >= 0 && write_all(fd, data, off_t(offsets_[name]), true);
        if (fd >= 0 && ::close(fd) != 0) ok = false;
        if (!ok) throw MachineError(path_ + ": cannot write the side record");
        it->second = std::move(data);
        wrote();
        return;
    }
    if (it == records_.end()) {
        // The first record brings the file header along in the same buffer.
        std::vector<uint8_t> out = exists_ ? std::vector<uint8_t>() : file_header(medium_);
        append_record(out, kind, key, bytes);
        int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        bool ok = fd >= 0 && write_all(fd, out, 0, false);
        if (fd >= 0 && ::close(fd) != 0) ok = false;
        if (!ok) throw MachineError(path_ + ": cannot write the side record");
        records_[name].assign(bytes.begin(), bytes.end());
        file_bytes_ += out.size();
        // The data ends the file: a 4-byte record in a new file makes 16 + 16 + 4 = 36 bytes, so
        // its data starts at 32.
        offsets_[name] = file_bytes_ - bytes.size();
        exists_ = true;
        wrote();
        return;
    }
    // A new length shifts the records behind it, so the whole file is laid out again.
    it->second.assign(bytes.begin(), bytes.end());
    rewrite();
}

void SideRecord::erase(uint16_t kind, uint64_t key) {
    refresh();
    if (records_.erase({kind, key}) == 0) return;
    rewrite();
}

void SideRecord::clear() {
    refresh();
    if (!exists_) return;
    records_.clear();
    rewrite();
}

void SideRecord::rewrite() {
    offsets_.clear();
    if (records_.empty()) {
        // A file that is already gone counts as removed.
        if (::unlink(path_.c_str()) != 0 && errno != ENOENT)
            throw MachineError(path_ + ": cannot remove the side record");
        exists_ = false;
        file_bytes_ = 0;
        wrote();
        return;
    }
    std::vector<uint8_t> out = file_header(medium_);
    for (const auto& [name, bytes] : records_) {
        append_record(out, name.first, name.second, bytes);
        offsets_[name] = out.size() - bytes.size();
    }
    std::string tmp = path_ + ".new";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0 && write_all(fd, out, 0, false);
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    // The new file is complete before the rename, which swaps it in as one step, so opening the
    // path finds either the old or the new file. Being in the same directory keeps the rename
    // within one file system.
    if (!ok || ::rename(tmp.c_str(), path_.c_str()) != 0) {
        ::unlink(tmp.c_str());
        throw MachineError(path_ + ": cannot write the side record");
    }
    exists_ = true;
    file_bytes_ = out.size();
    wrote();
}

}  // namespace pcsim::storage
