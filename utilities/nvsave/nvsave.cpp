// nvsave: standard CMOS, and on the maker's machines without EISA the 8 KB of extended CMOS, into a
// configuration file (SYSCONF unless named).
#include <vector>

#include "console/clcmos.hpp"
#include "console/clmachid.hpp"
#include "platform/doscall/files.hpp"
#include "platform/doscall/vectors.hpp"
#include "platform/runtime/program.hpp"
#include "utilities/nvload/nv_command.hpp"
#include "utilities/nvload/util_build.hpp"
#include "utilities/nvsave/nvsave_texts.hpp"
#include "window/clwin.hpp"

namespace {

namespace dc = pcsim::doscall;

constexpr int kCmosBytes = 64;
constexpr uint16_t kLowXcmos = 0x0800, kXcmosEnd = 0x2000;

// The order is the file's layout: 64 standard bytes, then extended CMOS from address 0. A full
// image is 64 + 8192 = 8256 bytes; when eisa_chk() is true it ends after the first 64.
std::vector<uint8_t> machine_image() {
    std::vector<uint8_t> bytes;
    for (int reg = 0; reg < kCmosBytes; ++reg) bytes.push_back(cl_cmos_read(uint8_t(reg)));
    if (eisa_chk()) return bytes;
    for (uint16_t a = 0; a < kLowXcmos; ++a) bytes.push_back(cl_xcmos_read(a));
    // From 0800h upward the bytes come through a different reader, but the addresses run on
    // without a gap.
    for (uint16_t a = kLowXcmos; a < kXcmosEnd; ++a) bytes.push_back(uint8_t(cl_kxcmos_read(a)));
    return bytes;
}

}  // namespace

int program_main(int argc, char** argv) {
    // Installed before the file is created, so that a disk error in the create, write or close
    // brings up the critical-error window.
    dc::set_vector(0x24, tm_critical_f2_handler());
    const char* const* text = cl_msg_get(kNvsaveText);
    nv::Command cmd = nv::parse_command(argc, argv);
    if (cmd.mode == nv::Mode::version) {
        nv::print_line(kNvsaveBanner);
        return 0;
    }
    if (cmd.mode == nv::Mode::usage) {
        for (const char* line : kNvsaveUsage) nv::print_line(line);
        return 1;
    }
    dc::Result<uint16_t> file = dc::create(cmd.file);
    // The progress window is not open yet, hence the null window here.
    if (!file.ok()) return nv::fail_with(nullptr, text[kNvsaveCreateError]);
    const bool interactive = cmd.mode == nv::Mode::interactive;
    cl_win* w = interactive ? nv::open_progress(text[kNvsaveWorking]) : nullptr;
    std::vector<uint8_t> image = machine_image();
    dc::Result<uint16_t> written = dc::write(file.value, image);
    // DOS can report success with fewer bytes written when the disk is full, so the count is
    // compared as well.
    bool failed = !written.ok() || written.value != image.size();
    // The file is closed even after a failed write, and an error from the close alone also fails
    // the backup.
    if (dc::close(file.value) != dc::Error::none) failed = true;
    if (failed) return nv::fail_with(w, text[kNvsaveWriteError]);
    if (interactive) {
        nv::replace_text(w, text[kNvsaveDone]);
        cl_wait_seconds(2);
        cl_win_close(w);
    }
    return 0;
}
