// nvload: a configuration file written by nvsave back into CMOS (and extended CMOS on the maker's
// machines without EISA); on EISA machines also SYSTEM.SCI into the EISA configuration memory.
//
// Every byte the machine needs is read before the first write, so a short or unreadable file leaves
// CMOS as it was. Each EISA BIOS call's status is checked: a failure stops with its own message
// rather than reporting a half-written configuration memory as restored.
#include <algorithm>
#include <optional>
#include <vector>

#include "console/clmachid.hpp"
#include "platform/doscall/files.hpp"
#include "platform/doscall/memory.hpp"
#include "platform/doscall/vectors.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/runtime/program.hpp"
#include "utilities/nvload/nv_command.hpp"
#include "utilities/nvload/nvload_texts.hpp"
#include "utilities/nvload/sci_plan.hpp"
#include "utilities/nvload/util_build.hpp"
#include "window/clwin.hpp"

namespace {

namespace dc = pcsim::doscall;

constexpr size_t kCmosBytes = 64;
constexpr size_t kImageWithoutEisa = 64 + 8192;
constexpr uint16_t kLowXcmos = 0x0800, kXcmosEnd = 0x2000;
constexpr size_t kChunk = 1024;

// Exactly `count` bytes, or nothing when the file ends before or a read fails.
bool read_exactly(uint16_t handle, std::vector<uint8_t>& out, size_t count) {
    out.assign(count, 0);
    size_t done = 0;
    while (done < count) {
        size_t piece = std::min(kChunk, count - done);
        dc::Result<uint16_t> n = dc::read(handle, std::span(out).subspan(done, piece));
        if (!n.ok() || n.value != piece) return false;
        done += piece;
    }
    return true;
}

// The whole file; false on a read error.
bool read_all(uint16_t handle, std::vector<uint8_t>& out) {
    out.clear();
    uint8_t chunk[kChunk];
    for (;;) {
        dc::Result<uint16_t> n = dc::read(handle, chunk);
        if (!n.ok()) return false;
        out.insert(out.end(), chunk, chunk + n.value);
        if (n.value < kChunk) return true;
    }
}

void restore_cmos(const std::vector<uint8_t>& image) {
    for (size_t reg = 0; reg < kCmosBytes; ++reg) cl_cmos_write(uint8_t(reg), image[reg]);
    if (image.size() == kCmosBytes) return;
    for (uint16_t a = 0; a < kLowXcmos; ++a) cl_xcmos_write(a, image[kCmosBytes + a]);
    for (uint16_t a = kLowXcmos; a < kXcmosEnd; ++a) cl_kxcmos_write(a, image[kCmosBytes + a]);
}

bool eisa_call(pcsim::Regs& r) {
    pcsim::intr(0x15, r);
    return !r.cf();
}

// Clears the EISA configuration memory and writes each slot; false when the BIOS refuses a call.
bool load_eisa(const nv::SciPlan& plan) {
    pcsim::Regs clear;
    clear.set_ax(0xD802);
    clear.set_bx(plan.clear_word);
    if (!eisa_call(clear)) return false;
    dc::MemoryBlock body(dc::paragraphs_for(nv::kSciBodyMax));
    if (!body.ok()) return false;
    for (const std::vector<uint8_t>& slot : plan.slots) {
        for (size_t i = 0; i < slot.size(); ++i) pcsim::pokeb(body.base() + uint16_t(i), slot[i]);
        pcsim::Regs r;
        r.set_ax(0xD803);
        r.set_cx(uint16_t(slot.size()));
        r.ds = body.segment();
        r.set_si(0);
        if (!eisa_call(r)) return false;
    }
    return true;
}

}  // namespace

int program_main(int argc, char** argv) {
    dc::set_vector(0x24, tm_critical_f2_handler());
    const char* const* text = cl_msg_get(kNvloadText);
    nv::Command cmd = nv::parse_command(argc, argv);
    if (cmd.mode == nv::Mode::version) {
        nv::print_line(kNvloadBanner);
        return 0;
    }
    if (cmd.mode == nv::Mode::usage) {
        for (const char* line : kNvloadUsage) nv::print_line(line);
        return 1;
    }
    const bool eisa = eisa_chk() != 0;
    dc::File config(cmd.file, dc::open_mode::read);
    if (!config.ok()) return nv::fail_with(nullptr, text[kNvloadOpenError]);
    std::optional<dc::File> sci;
    if (eisa) {
        sci.emplace("SYSTEM.SCI", dc::open_mode::read);
        if (!sci->ok()) return nv::fail_with(nullptr, text[kNvloadOpenError]);
    }
    const bool interactive = cmd.mode == nv::Mode::interactive;
    cl_win* w = interactive ? nv::open_progress(text[kNvloadWorking]) : nullptr;

    std::vector<uint8_t> image;
    if (!read_exactly(config.handle(), image, eisa ? kCmosBytes : kImageWithoutEisa))
        return nv::fail_with(w, text[kNvloadReadError]);
    restore_cmos(image);
    if (eisa) {
        std::vector<uint8_t> bytes;
        if (!read_all(sci->handle(), bytes)) return nv::fail_with(w, text[kNvloadReadError]);
        nv::SciPlan plan = nv::plan_sci(bytes);
        if (plan.load && !load_eisa(plan)) return nv::fail_with(w, text[kNvloadEisaWriteError]);
    }
    if (interactive) {
        nv::replace_text(w, text[kNvloadDone]);
        cl_wait_seconds(2);
        cl_win_close(w);
    }
    return 0;
}
