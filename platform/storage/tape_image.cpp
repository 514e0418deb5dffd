/*
 * Keeps a simulated tape in two places that must agree: the records in the image file, and the
 * cartridge data with the filemark positions in the side record. Loading copies the side record
 * into c_ and marks_ and checks them against each other and the image's size. Changes update these
 * copies and then store them with save. As on a real tape, a write ends the data at its position
 * before setting the new end.
 */
#include "platform/storage/tape_image.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/machine/error.hpp"
#include "platform/storage/host_fd.hpp"

namespace pcsim::storage {

// path_ is declared before side_ and so is initialised first; side_ must use path_, since
// image_path has been moved from.
TapeImage::TapeImage(std::string image_path, uint32_t* serial)
    : path_(std::move(image_path)), side_(path_, SideMedium::scsi_tape, serial) {
    load();
}

void TapeImage::create(const std::string& image_path, uint8_t medium_type, bool protect) {
    {
        HostFd f(image_path, O_WRONLY | O_CREAT | O_TRUNC);
        if (f.get() < 0) throw MachineError(image_path + ": cannot write the tape image");
    }
    SideRecord side(image_path, SideMedium::scsi_tape);
    // Drops what an earlier cartridge at this path left, filemarks included, so it must come
    // before the put.
    side.clear();
    TapeCartridge c{};
    c.medium_type = medium_type;
    c.protect = protect ? 1 : 0;
    c.present = 1;
    // load refuses lengths other than 512 and 1024, so even a blank tape needs one of them.
    c.block_length = 512;
    side.put(uint16_t(TapeSideKind::cartridge), 0,
             std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&c), sizeof c));
}

void TapeImage::load() {
    // Throws, so code after a refused check does not run; the use of rec below relies on this.
    auto refuse = [&](const std::string& why) { throw MachineError(path_ + ": " + why); };
    const std::vector<uint8_t>* rec = side_.get(uint16_t(TapeSideKind::cartridge), 0);
    if (!rec || rec->size() != sizeof(TapeCartridge)) refuse("not a tape image (no cartridge record)");
    std::memcpy(&c_, rec->data(), sizeof c_);
    marks_.clear();
    if (const std::vector<uint8_t>* m = side_.get(uint16_t(TapeSideKind::filemarks), 0)) {
        if (m->size() % 4) refuse("a damaged filemark map");
        marks_.resize(m->size() / 4);
        std::memcpy(marks_.data(), m->data(), m->size());
    }
    if (c_.block_length != 512 && c_.block_length != 1024) refuse("a block length other than 512 or 1024");
    // The binary searches need this strictly ascending order.
    if (!std::is_sorted(marks_.begin(), marks_.end()) ||
        std::adjacent_find(marks_.begin(), marks_.end()) != marks_.end() ||
        (!marks_.empty() && marks_.back() >= c_.end_of_data))
        refuse("a filemark map that does not fit the data");
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) refuse("the tape image is missing");
    // The last data record must lie inside the file (filemarks at the end take no bytes).
    uint32_t last_data = c_.end_of_data;
    // With an end of 10 and marks 3, 8 and 9, last_data goes to 9, then 8, and stops; the file
    // needs 8 blocks.
    for (auto it = marks_.rbegin(); it != marks_.rend() && *it + 1 == last_data; ++it) --last_data;
    if (uint64_t(st.st_size) < uint64_t(last_data) * c_.block_length)
        refuse("the data are shorter than the record map says");
}

void TapeImage::refresh() {
    load();
}

void TapeImage::save() {
    side_.put(uint16_t(TapeSideKind::cartridge), 0,
              std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&c_), sizeof c_));
    if (marks_.empty()) {
        side_.erase(uint16_t(TapeSideKind::filemarks), 0);
    } else {
        side_.put(
            uint16_t(TapeSideKind::filemarks), 0,
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(marks_.data()), marks_.size() * 4));
    }
}

bool TapeImage::is_filemark(uint32_t at) const {
    return std::binary_search(marks_.begin(), marks_.end(), at);
}

uint32_t TapeImage::next_filemark(uint32_t from) const {
    auto it = std::lower_bound(marks_.begin(), marks_.end(), from);
    return it == marks_.end() ? c_.end_of_data : *it;
}

bool TapeImage::read_block(uint32_t at, std::span<uint8_t> out) {
    return read_sparse_at(path_, uint64_t(at) * c_.block_length, out);
}

// Changes memory only, so callers must save.
void TapeImage::truncate_at(uint32_t at) {
    marks_.erase(std::lower_bound(marks_.begin(), marks_.end(), at), marks_.end());
    c_.end_of_data = at;
}

bool TapeImage::write_blocks(uint32_t at, std::span<const uint8_t> data, uint32_t block_length,
                             uint8_t density) {
    // Record n lies at n times the block length, so only a write at the start may change it.
    if (at != 0 && block_length != c_.block_length) return false;
    // The data go first: if this fails, the map is still the old one.
    if (!data.empty() && !write_at(path_, uint64_t(at) * block_length, data)) return false;
    truncate_at(at);
    c_.block_length = block_length;
    c_.density = density;
    c_.end_of_data = at + uint32_t(data.size() / block_length);
    save();
    return true;
}

bool TapeImage::write_filemarks(uint32_t at, uint32_t count) {
    truncate_at(at);
    // Two marks at 5 give 5, 6 and an end of 7. The marks left are all below `at`, so the order
    // holds.
    for (uint32_t i = 0; i < count; ++i) marks_.push_back(at + i);
    c_.end_of_data = at + count;
    save();
    return true;
}

bool TapeImage::erase(uint32_t from) {
    truncate_at(from);
    if (from == 0) {
        c_.density = 0;
        if (::truncate(path_.c_str(), 0) != 0) return false;
    }
    save();
    return true;
}

bool TapeImage::bulk_erase() {
    // Counted first, so that the save in erase stores it.
    ++c_.changes;
    return erase(0);
}

void TapeImage::set_present(bool present) {
    c_.present = present ? 1 : 0;
    ++c_.changes;
    save();
}

void TapeImage::set_protect(bool protect) {
    c_.protect = protect ? 1 : 0;
    save();
}

}  // namespace pcsim::storage
