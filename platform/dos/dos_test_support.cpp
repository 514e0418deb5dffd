/*
 * Builds the machine the DOS tests run on and carries data in and out of it. The constructor makes
 * a scratch directory, fills it with the drives' directories and images, and only then starts the
 * machine from a profile that names them. The other helpers feed key scripts, capture a program's
 * output through a redirected handle, and read or write host files and screen memory directly.
 */
#include "platform/dos/dos_test_support.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/bios/key_script_feed.hpp"
#include "platform/dos/file_services.hpp"
#include "platform/input/key_script.hpp"
#include "platform/storage/image_format.hpp"

#ifndef DOS_TEST_CHILD
#error "DOS_TEST_CHILD names the test child program"
#endif

namespace pcsim::dos::testing {

namespace fs = std::filesystem;

std::string dos_profile(const std::string& scratch, const std::vector<DriveSpec>& drives,
                        const std::string& extra) {
    std::string p = pcsim::testing::virtual_profile();
    // The cut runs from the first drive section to the end of the text, so anything the base
    // profile has after it goes too.
    if (size_t at = p.find("[[drive]]"); at != std::string::npos) p.resize(at);
    for (const DriveSpec& d : drives) {
        p += "\n[[drive]]\nletter = \"";
        p += d.letter;
        p += "\"\n";
        if (!d.kind.empty()) p += d.kind + " = \"" + scratch + "/" + d.path + "\"\n";
        if (d.protect) p += "protect = true\n";
        // Still inside this drive's section, so the keys apply to this drive. The next section
        // begins with a line break of its own.
        p += d.extra;
    }
    return p + "\n" + extra;
}

DosMachine::DosMachine(std::vector<DriveSpec> drives, const std::string& extra_profile) {
    // mkdtemp replaces the X's in place, so it needs a writable array and not a literal.
    char tmpl[] = "/tmp/pcsim-dos-XXXXXX";
    scratch_ = mkdtemp(tmpl);
    if (drives.empty()) {
        drives = {{'C', "dir", "c", 0, false, "boot = true\n"}, {'D', "dir", "d", 0, true, ""}};
    }
    for (const DriveSpec& d : drives) {
        if (d.kind == "dir") fs::create_directories(host(d.path));
        if (d.kind == "image" && d.image_kb) {
            storage::DisketteSize size =
                d.image_kb == 360 ? storage::DisketteSize::k360 : storage::DisketteSize::m1_44;
            // Above 2880 KB the size goes on in megabytes: 20480 becomes a 20 MB hard disk. Below
            // that, 360 is told apart and other sizes give a 1.44 MB diskette.
            storage::ImageResult r =
                d.image_kb > 2880 ? storage::create_hard_disk_image(host(d.path), d.image_kb / 1024, d.label)
                                  : storage::create_diskette_image(host(d.path), size, d.label);
            EXPECT_TRUE(r.ok) << r.error;
        }
    }
    tm_ = std::make_unique<pcsim::testing::TestMachine>(dos_profile(scratch_, drives, extra_profile));
}

DosMachine::~DosMachine() {
    // The machine goes before the directories its drives stand on.
    tm_.reset();
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    fs::remove_all(scratch_, ec);
}

void DosMachine::install_child(const std::string& rel_path) const {
    fs::copy_file(DOS_TEST_CHILD, host(rel_path), fs::copy_options::overwrite_existing);
}

void DosMachine::keys(std::string_view script) {
    auto parsed = input::parse_key_script(script, "keys");
    // A failed assertion returns from here, so a bad script is neither loaded nor makes the run
    // headless.
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    input::load_into(key_script_store(m()), parsed.script());
    m().core().run_flags |= kRunHeadless;
}

std::string run_capturing(Machine& m, std::string_view program, std::vector<std::string> args,
                          ExecResult& result, const ExecOptions& options) {
    Result<uint16_t> file = create_file(m, "C:\\OUT.TXT");
    EXPECT_TRUE(file.ok());
    Result<uint16_t> saved = dup_handle(m, 1);
    EXPECT_TRUE(saved.ok());
    // Handle 1 now refers to the file, so the first handle can be closed while the file stays
    // open. The saved duplicate is what brings the old output back after the program ends.
    EXPECT_EQ(dup2_handle(m, file.value, 1), DosError::none);
    close_handle(m, file.value);
    result = exec(m, program, args, options);
    dup2_handle(m, saved.value, 1);
    close_handle(m, saved.value);
    // Opened afresh so that reading starts at the first byte.
    Result<uint16_t> in = open_file(m, "C:\\OUT.TXT", open_mode::read);
    EXPECT_TRUE(in.ok());
    std::string out;
    uint8_t buf[512];
    for (;;) {
        Result<uint32_t> n = read_handle(m, in.value, buf);
        if (!n.ok() || n.value == 0) break;
        out.append(reinterpret_cast<char*>(buf), n.value);
    }
    close_handle(m, in.value);
    delete_file(m, "C:\\OUT.TXT");
    return out;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string read_host_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_host_file(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string screen_row(Machine& m, int row) {
    std::string s;
    // A cell is a character byte and an attribute byte, so a row takes 160 bytes: row 1, column 2
    // is at B8000h + 164.
    for (int c = 0; c < 80; ++c) s += char(m.mem().read8(0xB8000u + uint32_t(row * 160 + c * 2)));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace pcsim::dos::testing
