/*
 * Creates, opens and maps the state file, with each StateFile object owning one mapping and
 * releasing it in its destructor. A new file is built under a temporary name and renamed into
 * place once its header is complete, while an existing one must pass the header checks before it
 * is handed out. Areas are located by switch, and the size of each bound struct is kept in the
 * header, so that a program built with another struct size is refused.
 */
#include "platform/machine/state_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <stdexcept>

#include "platform/machine/error.hpp"

namespace pcsim {

namespace {

constexpr uint64_t kPageAlign = 4096;
// Rounds up to a multiple of kPageAlign, which must be a power of two for the mask to work: 4096
// stays 4096, 4097 becomes 8192.
uint64_t align_up(uint64_t v) {
    return (v + kPageAlign - 1) & ~(kPageAlign - 1);
}

std::string sys_error(const std::string& what, const std::string& path) {
    return path + ": " + what + ": " + std::strerror(errno);
}

uint8_t* map_file(int fd, uint64_t size, const std::string& path) {
    // MAP_SHARED carries writes to the file and to other processes that map it. The mapping
    // outlives the descriptor, so callers close theirs straight after.
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) throw MachineError(sys_error("cannot map state file", path));
    // Large page-cache folios for the file: each process then maps it in a few faults rather than
    // one per 4 KB page it writes (the trace, memory). Only a hint: the file and its writes stay
    // as they are, and a kernel without the feature ignores it.
    (void)madvise(p, size, MADV_HUGEPAGE);
    return static_cast<uint8_t*>(p);
}

}  // namespace

StateFile::StateFile(StateFile&& o) noexcept : base_(o.base_), size_(o.size_), path_(std::move(o.path_)) {
    // The source must forget the mapping, or its destructor would unmap memory this object now
    // uses.
    o.base_ = nullptr;
    o.size_ = 0;
}

StateFile& StateFile::operator=(StateFile&& o) noexcept {
    // Without this test a self-move would unmap the live mapping and then null its own pointer.
    if (this != &o) {
        if (base_) munmap(base_, size_);
        base_ = o.base_;
        size_ = o.size_;
        path_ = std::move(o.path_);
        o.base_ = nullptr;
        o.size_ = 0;
    }
    return *this;
}

StateFile::~StateFile() {
    if (base_) munmap(base_, size_);
}

StateFile StateFile::create(const std::string& path, uint64_t memory_size) {
    uint64_t core_offset = sizeof(StateHeader);
    uint64_t memory_offset = align_up(core_offset + sizeof(CoreState));
    uint64_t file_size = align_up(memory_offset + memory_size);

    std::string tmp = path + ".new";
    int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw MachineError(sys_error("cannot create state file", tmp));
    // Growing the file from empty makes every byte read as zero. bind_area relies on that, as a
    // zero size means nothing is recorded yet.
    if (ftruncate(fd, off_t(file_size)) != 0) {
        ::close(fd);
        throw MachineError(sys_error("cannot size state file", tmp));
    }
    StateFile f;
    // From here f owns the mapping, so a later throw unmaps it.
    f.base_ = map_file(fd, file_size, tmp);
    ::close(fd);
    f.size_ = file_size;
    f.path_ = path;
    StateHeader& h = f.header();
    std::memcpy(h.magic, kStateMagic, sizeof h.magic);
    h.layout_version = kLayoutVersion;
    h.header_size = sizeof(StateHeader);
    h.file_size = file_size;
    h.core_offset = core_offset;
    h.core_size = sizeof(CoreState);
    h.memory_offset = memory_offset;
    h.memory_size = memory_size;
    // The rename replaces an existing file in one step. Processes that mapped the old file keep
    // the old contents.
    if (::rename(tmp.c_str(), path.c_str()) != 0)
        throw MachineError(sys_error("cannot install state file", path));
    return f;
}

StateFile StateFile::open(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) throw MachineError(sys_error("cannot open state file", path));
    struct stat st {};
    fstat(fd, &st);
    uint64_t size = uint64_t(st.st_size);
    // Must come before the header is read: touching a mapping beyond the file's last page raises
    // SIGBUS.
    if (size < sizeof(StateHeader)) {
        ::close(fd);
        throw MachineError(path + ": not a pcsim state file (too short)");
    }
    StateFile f;
    f.base_ = map_file(fd, size, path);
    ::close(fd);
    f.size_ = size;
    f.path_ = path;
    const StateHeader& h = f.header();
    if (std::memcmp(h.magic, kStateMagic, sizeof h.magic) != 0) {
        throw MachineError(path + ": not a pcsim state file");
    }
    // The size comparisons also catch a struct that changed size while kLayoutVersion stayed the
    // same.
    if (h.layout_version != kLayoutVersion || h.header_size != sizeof(StateHeader) ||
        h.core_size != sizeof(CoreState)) {
        throw MachineError(path + ": state file of layout " + std::to_string(h.layout_version) +
                           ", this pcsim reads layout " + std::to_string(kLayoutVersion) +
                           "; make the machine again with 'pcsim new'");
    }
    if (h.file_size != size || h.memory_offset + h.memory_size > size) {
        throw MachineError(path + ": state file is truncated or damaged");
    }
    return f;
}

// The pointer leads into the mapping, so it is valid only as long as the mapping is.
uint8_t* StateFile::area_base(Area a) const {
    CoreState& c = core();
    switch (a) {
        case Area::devices:
            return c.device_area;
        case Area::input:
            return c.input_area;
        case Area::media:
            return c.media_area;
        case Area::bios:
            return c.bios_area;
        case Area::dos:
            return c.dos_area;
        case Area::mouse:
            return c.mouse_area;
        case Area::video:
            return c.video_area;
    }
    return nullptr;
}

void StateFile::bind_area(Area a, uint32_t struct_size, const char* what) const {
    // Area values index the size array: Area::bios (3) lies 12 bytes into it, at file offset 68.
    uint8_t* slot = base_ + offsetof(StateHeader, area_struct_size) + sizeof(uint32_t) * size_t(a);
    uint32_t rec = 0;
    std::memcpy(&rec, slot, sizeof rec);
    // The first caller to bind an area sets its size; later ones must match it.
    if (rec == 0) {
        std::memcpy(slot, &struct_size, sizeof struct_size);
        return;
    }
    if (rec != struct_size) {
        throw MachineError(path_ + ": the " + what + " state has another layout (" + std::to_string(rec) +
                           " bytes, this pcsim uses " + std::to_string(struct_size) +
                           "); make the machine again with 'pcsim new'");
    }
}

}  // namespace pcsim
