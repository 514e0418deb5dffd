/*
 * Wraps DOS memory and file calls in objects that give back what they took. A DosBlock supplies
 * the transfer memory; DosReadFile borrows it by reference, first for the path and then for each
 * chunk of data, so the block must outlive the file. When DOS sets the carry flag in a
 * constructor, ok() stays false.
 */
#include "forms/dosfile.hpp"

#include <algorithm>

#include "platform/machine/program_io.hpp"

namespace forms {

namespace {

void dos(pcsim::Regs& r) {
    pcsim::intr(0x21, r);
}

}  // namespace

DosBlock::DosBlock(uint16_t paragraphs) {
    pcsim::Regs r;
    r.set_ah(0x48);
    r.set_bx(paragraphs);
    dos(r);
    if (!r.cf()) {
        seg_ = r.ax();
        paragraphs_ = paragraphs;
    }
}

DosBlock::~DosBlock() {
    if (seg_ == 0) return;
    pcsim::Regs r;
    r.set_ah(0x49);
    r.es = seg_;
    dos(r);
}

DosReadFile::DosReadFile(const char* name, const DosBlock& buffer) : buffer_(buffer) {
    const pcsim::FarPtr at = buffer.base();
    size_t i = 0;
    for (; name[i] != '\0' && i + 1 < buffer.size(); ++i) pcsim::pokeb(at + uint16_t(i), uint8_t(name[i]));
    pcsim::pokeb(at + uint16_t(i), 0);

    pcsim::Regs r;
    r.set_ax(0x3D00);
    r.ds = at.seg;
    r.set_dx(at.off);
    dos(r);
    if (!r.cf()) {
        handle_ = r.ax();
        open_ = true;
    }
}

DosReadFile::~DosReadFile() {
    // Tests the flag and not the handle, since 0 is a valid DOS handle.
    if (!open_) return;
    pcsim::Regs r;
    r.set_ah(0x3E);
    r.set_bx(handle_);
    dos(r);
}

std::optional<uint32_t> DosReadFile::length() {
    pcsim::Regs r;
    r.set_ax(0x4202);
    r.set_bx(handle_);
    dos(r);
    if (r.cf()) return std::nullopt;
    const uint32_t size = uint32_t(r.dx()) << 16 | r.ax();

    // DX still holds the size's high word and is the low word of the next offset: after a file of
    // 0x12345 bytes the seek would go to 1, not 0.
    r = {};
    r.set_ax(0x4200);
    r.set_bx(handle_);
    dos(r);
    if (r.cf()) return std::nullopt;
    return size;
}

size_t DosReadFile::read(uint8_t* out, size_t count) {
    size_t done = 0;
    while (done < count) {
        // The 0xFFF0 cap keeps the count within 16 bits: a block of 4096 paragraphs holds 65536
        // bytes, which the cast would turn into 0.
        const auto chunk =
            static_cast<uint16_t>(std::min<size_t>(count - done, std::min<size_t>(buffer_.size(), 0xFFF0)));
        pcsim::Regs r;
        r.set_ah(0x3F);
        r.set_bx(handle_);
        r.set_cx(chunk);
        r.ds = buffer_.base().seg;
        r.set_dx(buffer_.base().off);
        dos(r);
        if (r.cf() || r.ax() == 0) break;
        const uint16_t got = std::min(r.ax(), chunk);
        for (uint16_t i = 0; i < got; ++i) out[done + i] = pcsim::peekb(buffer_.base() + i);
        done += got;
        if (got < chunk) break;
    }
    return done;
}

}  // namespace forms
