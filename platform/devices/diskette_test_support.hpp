#pragma once
// Test machines with diskette images: the images in a scratch directory of their own, drive A:
// (and B:) of the default profile given an image, the CMOS drive types as the test wants them,
// and the port sequences a program uses on the 765 and channel 2.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/bios/bios_data_area.hpp"
#include "platform/drives/scratch_dir.hpp"
#include "platform/runtime/test_machine.hpp"
#include "platform/storage/image_format.hpp"

namespace pcsim::testing {

class DisketteMachine {
  public:
    // A FAT diskette of `size`; returns its absolute path.
    std::string formatted(const std::string& name, storage::DisketteSize size) {
        std::string path = dir_ / name;
        storage::create_diskette_image(path, size, "SCRATCH");
        return path;
    }
    // An image of `bytes` bytes, each `fill`.
    std::string raw(const std::string& name, size_t bytes, uint8_t fill = 0) {
        std::string path = dir_ / name;
        std::vector<uint8_t> data(bytes, fill);
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f) {
            std::fwrite(data.data(), 1, data.size(), f);
            std::fclose(f);
        }
        return path;
    }
    // A: holds `a` (an image, or "" for its host directory); the CMOS types of A: and B:.
    void start(const std::string& a, int type_a = 4, int type_b = 4, const std::string& extra = "") {
        std::string p = virtual_profile("diskette_a = 4", "diskette_a = " + std::to_string(type_a));
        size_t b = p.find("diskette_b = 4");
        p.replace(b, 14, "diskette_b = " + std::to_string(type_b));
        if (!a.empty()) {
            size_t at = p.find("dir = \"diskettes/setup\"");
            p.replace(at, 23, "image = \"" + a + "\"");
        }
        tm_ = std::make_unique<TestMachine>(p + extra);
    }
    Machine& m() { return tm_->m(); }
    const std::string& dir() const { return dir_.path(); }

  private:
    drives::ScratchDir dir_{"pcsim-diskettes"};
    std::unique_ptr<TestMachine> tm_;
};

// Programs channel 2 for `bytes` at physical `phys` in `mode` (44h to memory, 48h from memory,
// 40h verify).
inline void dma_channel2(Machine& m, uint8_t mode, uint32_t phys, uint32_t bytes) {
    m.out8(0x0A, 0x06);
    m.out8(0x0C, 0);
    m.out8(0x0B, uint8_t(mode | 2));
    m.out8(0x04, uint8_t(phys));
    m.out8(0x04, uint8_t(phys >> 8));
    m.out8(0x81, uint8_t(phys >> 16));
    m.out8(0x05, uint8_t(bytes - 1));
    m.out8(0x05, uint8_t((bytes - 1) >> 8));
    m.out8(0x0A, 0x02);
}

// Sends command bytes to the 765 as a program does; false when one was not taken.
inline bool fdc_send(Machine& m, std::initializer_list<uint8_t> bytes) {
    for (uint8_t v : bytes) {
        if ((m.in8(0x3F4) & 0xC0) != 0x80) return false;
        m.out8(0x3F5, v);
    }
    return true;
}

// Reads the result bytes the 765 offers.
inline std::vector<uint8_t> fdc_results(Machine& m) {
    std::vector<uint8_t> r;
    while ((m.in8(0x3F4) & 0xC0) == 0xC0 && r.size() < 16) r.push_back(m.in8(0x3F5));
    return r;
}

// Waits (machine time) for IRQ 6 through the BIOS's INT 0Eh; false after `ms`.
inline bool fdc_wait_irq(Machine& m, uint64_t ms = 3000) {
    BiosDataArea& b = bda(m);
    uint64_t end = m.now() + ms * kNsPerMs;
    m.sti();
    while (!(b.seek_status & 0x80) && m.now() < end) m.idle();
    bool seen = b.seek_status & 0x80;
    b.seek_status &= 0x7F;
    return seen;
}

}  // namespace pcsim::testing
