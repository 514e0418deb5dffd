// lockinst headless: the checks of source and target against the error form shown or the file
// written, the page keys, the languages' yes letter and the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/exec.hpp"
#include "platform/drives/scratch_dir.hpp"
#include "platform/storage/diskette_side.hpp"
#include "platform/storage/drive_media.hpp"
#include "platform/storage/image_format.hpp"
#include "platform/storage/test_support.hpp"
#include "testfw/tests/test_support.hpp"
#include "utilities/lockinst/lockinst_install.hpp"

namespace {

namespace st = pcsim::storage;

// What one scripted run left behind. When script_out is true the keys ran out while the program
// still wanted input, so the tests look at exit_code just for runs that ended by themselves.
struct Outcome {
    int exit_code = -1;
    bool script_out = false;
    std::string out;
    std::string drawn;  // every character the BIOS wrote, in order
};

class Lockinst {
  public:
    explicit Lockinst(const std::string& profile = pcsim::testing::virtual_profile())
        : dm_(profile + "\n[[drive]]\nletter = \"D\"\ndir = \"diskettes/setup\"\n") {
        std::filesystem::copy_file(LOCKINST_PROGRAM, dir() + "/diskettes/setup/LOCKINST.EXE");
        source(std::string(3000, 'T'));
        // The source is opened as plain "TLOCK.COM", without drive or directory, so the current
        // drive decides which file is read.
        pcsim::dos::set_current_drive(m(), 3);  // D:
    }
    pcsim::Machine& m() { return dm_.m(); }
    std::string dir() const { return dm_.tm().dir(); }
    // Replaces TLOCK.COM whole: trunc drops the earlier bytes and binary keeps the length exact.
    // The temporary stream closes at the end of the statement, so the file is complete on return.
    void source(const std::string& bytes) {
        std::ofstream(dir() + "/diskettes/setup/TLOCK.COM", std::ios::binary | std::ios::trunc) << bytes;
    }
    // A formatted 1.44 MB image in B:.
    std::string target(const std::string& name = "b.img") {
        std::string path = dir() + "/" + name;
        EXPECT_TRUE(st::create_diskette_image(path, st::DisketteSize::m1_44, "TARGET").ok);
        insert(1, path);
        return path;
    }
    // A 1.44 MB diskette whose every track is unformatted.
    std::string unformatted() {
        std::string path = dir() + "/blank.img";
        // 1474560 bytes are 80 tracks x 2 sides x 18 sectors x 512 bytes, the full size of a 1.44
        // MB diskette.
        std::ofstream(path, std::ios::binary) << std::string(1474560, '\0');
        st::make_unformatted(path, 80);
        return path;
    }
    void insert(uint8_t unit, const std::string& path) {
        std::string error;
        EXPECT_TRUE(st::insert_media(m(), unit, path, &error)) << error;
    }
    // Runs LOCKINST.EXE from D: with the given arguments and key script. The screen text is
    // rebuilt from the trace, starting at the run's own first entry so that an earlier run on the
    // same machine adds nothing.
    Outcome run(std::vector<std::string> args, const std::string& keys) {
        tfwtest::ProgramRun p = tfwtest::run_program(m(), "D:\\LOCKINST.EXE", args, keys);
        Outcome r{p.exit_code, p.script_out, p.out, {}};
        const uint64_t from = p.trace_from;
        // Keeps the INT 10h calls with AH=09h (write character); the low byte is the character, so
        // a value of 0941h adds 'A'. A call adds one character whatever its repeat count, and
        // cursor moves leave no mark, so texts drawn one after another run together.
        for (const pcsim::TraceEntry& e : m().trace().since(from))
            if (e.kind == uint8_t(pcsim::TraceKind::interrupt) && e.port == 0x10 && (e.value >> 8) == 0x09)
                r.drawn += char(e.value & 0xFF);
        return r;
    }

  private:
    tfwtest::DosMachine dm_;
};

TEST(LockinstInstall, CopiesWithTheSourcesDateAndTime) {
    Lockinst li;
    std::string image = li.target();
    // PgDn leads to page 2, y answers its question, b and Enter choose the drive, and Space ends
    // the success form. Without the Space the script would run out and exit_code would say
    // nothing.
    Outcome r = li.run({}, "PgDn y b Enter Space");
    ASSERT_FALSE(r.script_out);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.drawn.find("successfully installed onto your selected drive."), std::string::npos);
    EXPECT_EQ(tfwtest::read_file(li.m(), "B:\\TLOCK.COM"), std::string(3000, 'T'));
    auto src = pcsim::dos::open_file(li.m(), "D:\\TLOCK.COM", pcsim::dos::open_mode::read);
    auto dst = pcsim::dos::open_file(li.m(), "B:\\TLOCK.COM", pcsim::dos::open_mode::read);
    ASSERT_TRUE(src.ok() && dst.ok());
    auto a = pcsim::dos::get_file_stamp(li.m(), src.value), b = pcsim::dos::get_file_stamp(li.m(), dst.value);
    EXPECT_EQ(a.value.date, b.value.date);
    EXPECT_EQ(a.value.time, b.value.time);
    pcsim::dos::close_handle(li.m(), src.value);
    pcsim::dos::close_handle(li.m(), dst.value);
}

// The checks in the program's own process: each machine and media state against its error number.
TEST(LockinstChecks, MachineAndMediaStates) {
    struct Case {
        const char* what;
        // Prepares media, CMOS or TLOCK.COM on a fresh machine before the check runs.
        std::function<void(Lockinst&)> arrange;
        uint8_t current, target;
        int error;
        // 0xFF means the target is not compared after the check.
        uint8_t final_target = 0xFF;  // where the copy goes, when it differs
        int prompts = 0;              // insert-target prompts
    };
    auto formatted_b = [](Lockinst& li) { li.target(); };
    // Puts a diskette with its own TLOCK.COM in A:, since a check with A: as the current drive
    // reads the source there. A failed ASSERT leaves just this lambda, and the case goes on.
    auto image_a = [](Lockinst& li) {
        std::string path = li.dir() + "/a.img";
        ASSERT_TRUE(st::create_diskette_image(path, st::DisketteSize::m1_44, "USER").ok);
        li.insert(0, path);
        tfwtest::write_file(li.m(), "A:\\TLOCK.COM", std::string(3000, 'T'));
    };
    // Clears bits 6 and 7 of CMOS register 14h, which hold the number of diskette drives less one:
    // 41h (two drives) becomes 01h (one). The register is selected through port 70h again before
    // the write, as an access to port 71h uses up the selection.
    auto one_diskette_drive = [](Lockinst& li) {
        li.m().out8(0x70, 0x14);
        const uint8_t v = li.m().in8(0x71);
        li.m().out8(0x70, 0x14);
        li.m().out8(0x71, uint8_t(v & 0x3F));
    };
    const Case cases[] = {
        {"host directory to a formatted B:", formatted_b, 3, 1, lockinst::kNone},
        {"no TLOCK.COM",
         [](Lockinst& li) { std::filesystem::remove(li.dir() + "/diskettes/setup/TLOCK.COM"); }, 3, 1,
         lockinst::kUnreadable},
        {"TLOCK.COM over 17,000 bytes", [](Lockinst& li) { li.source(std::string(17001, 'x')); }, 3, 1,
         lockinst::kUnreadable},
        {"an empty TLOCK.COM",
         [&](Lockinst& li) {
             // With a length of 0 the read loop never starts, and 0 bytes read equal the length,
             // so the source counts as loaded.
             li.source("");
             li.target();
         },
         3, 1, lockinst::kNone},
        {"beyond the last drive", formatted_b, 3, 25, lockinst::kInvalidDrive},
        {"an empty drive",
         [](Lockinst& li) {
             // The diskette is put in and taken out again, so B: is surely empty. The check gives
             // kNotReady for the BIOS statuses 20h and 80h; another failure would come out as
             // kUnusable.
             li.target();
             st::eject_media(li.m(), 1);
         },
         3, 1, lockinst::kNotReady},
        {"write-protected",
         [](Lockinst& li) {
             // The diskette still reads well, so the check gets as far as writing sector 1 back,
             // and it is that write which fails with status 3.
             li.target();
             st::set_write_protect(li.m(), 1, true);
         },
         3, 1, lockinst::kProtected},
        {"no file system (F6h)",
         [](Lockinst& li) {
             std::string path = li.target();
             std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
             // Sector 1 is the start of the image, so offset 15h in the file is the media
             // descriptor byte the check looks at. Opening for both input and output keeps the
             // rest of the image.
             f.seekp(0x15);
             f.put(char(0xF6));
         },
         3, 1, lockinst::kUnusable},
        {"unformatted", [](Lockinst& li) { li.insert(1, li.unformatted()); }, 3, 1, lockinst::kUnusable},
        {"a host-directory target is judged by DOS", [](Lockinst&) {}, 3, 0, lockinst::kNone},
        {"from an image in A: to B:",
         [&](Lockinst& li) {
             // Both drives are diskette drives but differ, so no prompt is due, and sector 1 of A:
             // is read before TLOCK.COM is loaded.
             image_a(li);
             li.target();
         },
         0, 1, lockinst::kNone},
        {"the User Diskette in A: unformatted",
         [](Lockinst& li) {
             // Sector 1 of A: fails to read, so the check stops before it tries to open TLOCK.COM;
             // B: is good and cannot be the cause.
             li.insert(0, li.unformatted());
             li.target();
         },
         0, 1, lockinst::kSourceMissing},
        {"one diskette drive: B: from A: goes to A: after the prompt",
         [&](Lockinst& li) {
             // With one drive the target 1 turns into 0, the same as the current drive, which is
             // what calls for the prompt.
             image_a(li);
             one_diskette_drive(li);
         },
         0, 1, lockinst::kNone, 0, 1},
        {"A: from A: prompts", [&](Lockinst& li) { image_a(li); }, 0, 0, lockinst::kNone, 0, 1},
    };
    for (const Case& c : cases) {
        Lockinst li;
        c.arrange(li);
        pcsim::dos::set_current_drive(li.m(), c.current);
        // A fresh Source has loaded false, so the source checks run in each case; a loaded one
        // would skip them.
        lockinst::Source source;
        uint8_t target = c.target;
        char letter = char('a' + c.target);
        int prompts = 0;
        // Counts the prompts and answers as if the diskette had been changed; false would end the
        // check with kCancelled.
        int error = lockinst::check(source, c.current, target, letter, [&] {
            ++prompts;
            return true;
        });
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(prompts, c.prompts) << c.what;
        if (c.final_target != 0xFF) {
            EXPECT_EQ(target, c.final_target) << c.what;
        }
    }
}

// The file must be smaller than the free space, not equal to it: with 8192 bytes free, a file of
// 8192 gives kNoSpace and one of 8191 passes.
TEST(LockinstChecks, FreeSpaceEqualToTheFileIsTooLittle) {
    Lockinst li;
    std::string path = li.target();
    // Fill B: until 8 KB are left, then make TLOCK.COM exactly that size, and a byte less.
    tfwtest::write_file(li.m(), "B:\\FILL.BIN", std::string(1457664 - 8192, 'f'));
    pcsim::Regs r;
    r.set_ah(0x36);
    // DOS function 36h counts drives from 1, so 2 is B:, while the check's target for the same
    // drive is 1.
    r.set_dl(2);
    li.m().intr(0x21, r);
    const uint32_t free_bytes = uint32_t(r.ax()) * r.bx() * r.cx();
    // From 65536 free bytes on the check accepts without looking at the file's size, so the
    // comparison under test would not be reached.
    ASSERT_LT(free_bytes, 65536u);
    // Zero would make free_bytes - 1 wrap round to 4294967295.
    ASSERT_GT(free_bytes, 0u);
    for (uint32_t size : {free_bytes, free_bytes - 1}) {
        li.source(std::string(size, 's'));
        lockinst::Source source;
        uint8_t target = 1;
        char letter = 'b';
        EXPECT_EQ(lockinst::check(source, 3, target, letter, [] { return true; }),
                  size == free_bytes ? lockinst::kNoSpace : lockinst::kNone)
            << size;
    }
}

TEST(LockinstChecks, ACreateFailureLeavesNoFile) {
    Lockinst li;
    lockinst::Source source;
    uint8_t target = 1;
    char letter = 'b';
    li.target();
    // The check comes first because it fills the Source with the bytes, size, date and time that
    // write_copy uses.
    ASSERT_EQ(lockinst::check(source, 3, target, letter, [] { return true; }), lockinst::kNone);
    // The directory does not exist, so the create fails and write_copy returns before it writes.
    // The same Source then serves for the good path, as a failed copy leaves it unchanged.
    EXPECT_FALSE(lockinst::write_copy(source, "B:\\NODIR\\TLOCK.COM"));
    EXPECT_EQ(tfwtest::read_file(li.m(), "B:\\NODIR\\TLOCK.COM"), "<missing>");
    EXPECT_TRUE(lockinst::write_copy(source, "B:TLOCK.COM"));
    EXPECT_EQ(tfwtest::read_file(li.m(), "B:\\TLOCK.COM"), std::string(3000, 'T'));
}

// A failure shows its form for a while and returns to the drive entry: nothing is written.
TEST(LockinstInstall, AFailureReturnsToTheDriveEntry) {
    Lockinst li;
    li.target();
    st::set_write_protect(li.m(), 1, true);
    // The script stops at Enter, so running out of keys shows that the program is waiting for
    // input again and has not ended.
    Outcome r = li.run({}, "PgDn y b Enter");
    EXPECT_TRUE(r.script_out);
    EXPECT_EQ(r.out, "\a") << "the error's beep";
    EXPECT_EQ(tfwtest::read_file(li.m(), "B:\\TLOCK.COM"), "<missing>");
}

// A bad read of sector 1 ends the check before the write-back. The image is compared as a host
// file, since an unformatted diskette has no files DOS could read.
TEST(LockinstInstall, AFailedProbeReadLeavesTheImageUnchanged) {
    Lockinst li;
    li.insert(1, li.unformatted());
    li.run({}, "PgDn y b Enter");
    EXPECT_EQ(st::testing::read_file(li.dir() + "/blank.img"), std::vector<uint8_t>(1474560, 0));
}

TEST(LockinstInstall, AfterAnErrorEnterInstallsAgainWithTheLetter) {
    Lockinst li;
    li.target();
    st::set_write_protect(li.m(), 1, true);
    Outcome r = li.run({}, "PgDn y b Enter");
    EXPECT_TRUE(r.script_out);
    // The diskette stays in the drive, so the protection is all that differs between the two runs.
    st::set_write_protect(li.m(), 1, false);
    // A new run keeps nothing: the letter is typed again; Backspace forgets it.
    r = li.run({}, "PgDn y b Backspace Enter a Backspace b Enter Space");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(tfwtest::read_file(li.m(), "B:\\TLOCK.COM"), std::string(3000, 'T'));
}

TEST(LockinstKeys, PagesQuestionAndLanguages) {
    struct Case {
        const char* what;
        const char* keys;
        // The number written to CMOS register 22h, which selects the language: here 1 is German
        // and 3 French.
        int language;
        bool at_drive_entry;  // false: the program ended with 0
    };
    const Case cases[] = {
        {"Esc on page 1", "Esc", 0, false},
        {"Esc on page 2", "PgDn Esc", 0, false},
        {"n on page 2", "PgDn n", 0, false},
        {"N on page 2", "PgDn Shift+n", 0, false},
        {"PgUp back to page 1, then Esc", "PgDn PgUp Esc", 0, false},
        {"Esc at the drive entry", "PgDn y Esc", 0, false},
        {"y starts the drive entry", "PgDn y", 0, true},
        {"German: J starts it", "PgDn Shift+j", 1, true},
        {"German: Y beeps", "PgDn y Esc", 1, false},
        {"French: o starts it", "PgDn o", 3, true},
    };
    for (const Case& c : cases) {
        Lockinst li;
        li.m().out8(0x70, 0x22);
        li.m().out8(0x71, uint8_t(c.language));
        Outcome r = li.run({}, c.keys);
        // Script_out tells the two endings apart: true when the program still waits at the drive
        // entry, false when a key ended it.
        EXPECT_EQ(r.script_out, c.at_drive_entry) << c.what;
        if (!c.at_drive_entry) {
            EXPECT_EQ(r.exit_code, 0) << c.what;
        }
    }
    Lockinst li;
    li.m().out8(0x70, 0x22);
    li.m().out8(0x71, 1);
    Outcome r = li.run({}, "PgDn Shift+j");
    EXPECT_NE(r.drawn.find("Laufwerk eingeben :"), std::string::npos) << r.drawn;
}

TEST(LockinstArgs, VersionAndOtherArguments) {
    Lockinst li;
    Outcome r = li.run({"/v"}, "");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "LOCKINST       1.08  01/31/90  VEBL\r\n");
    // An argument it does not know is passed over: page 1 appears and Esc ends the program as
    // usual.
    r = li.run({"/x"}, "Esc");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.drawn.find("KEYBOARD PASSWORD INSTRUCTIONS"), std::string::npos);
}

// TLOCK.COM as the set-up diskette holds it (a stub) installs and still starts from the copy.
TEST(LockinstInstall, TheStubCopiedStillStarts) {
    Lockinst li;
    std::filesystem::create_directories(li.dir() + "/programs");
    std::filesystem::copy_file(TLOCK_PROGRAM, li.dir() + "/programs/tlock");
    li.source("PCSIMPRGtlock\n");
    li.target();
    Outcome r = li.run({}, "PgDn y b Enter Space");
    ASSERT_EQ(r.exit_code, 0);
    // Standard output (handle 1) has to point to the file before the copy starts, or its version
    // line would be missed.
    tfwtest::Redirect out(li.m(), 1, "D:\\OUT2.TXT");
    std::vector<std::string> args = {"/v"};
    EXPECT_TRUE(pcsim::dos::exec(li.m(), "B:\\TLOCK.COM", args).started());
    EXPECT_EQ(out.text(), "TLOCK 1.05 3/28/90 VEBL\r\n");
}

// Run from the hard disk C: (a FAT image on BIOS disk 80h) with the set-up diskette in A:: TLOCK.COM
// is read from C:'s current directory, the target checked and written with the source's date and
// time, and the stub copied starts. An error form beeps and returns to the drive entry.
TEST(LockinstFromC, CopiesTheStubFromTheHardDisk) {
    struct Case {
        const char* what;
        const char* letter;
        bool source_on_c;
        int error;
        // For a case that fails, this is the path that must still be missing afterwards.
        const char* copy;  // the DOS path written
    };
    const Case cases[] = {
        {"within C:", "c", true, lockinst::kNone, "C:\\TLOCK.COM"},
        {"to a formatted B:", "b", true, lockinst::kNone, "B:\\TLOCK.COM"},
        {"to the set-up diskette in A:", "a", true, lockinst::kNone, "A:\\TLOCK.COM"},
        {"no TLOCK.COM on C:", "c", false, lockinst::kUnreadable, "C:\\TLOCK.COM"},
        {"beyond the last drive", "z", true, lockinst::kInvalidDrive, "B:\\TLOCK.COM"},
    };
    const std::string stub = "PCSIMPRGtlock\n";
    // Packs the date into the high and the time into the low 16 bits, so one comparison covers
    // both: date 1498h and time 6000h give 14986000h.
    auto stamp_of = [](pcsim::Machine& m, const char* path) {
        auto h = pcsim::dos::open_file(m, path, pcsim::dos::open_mode::read);
        EXPECT_TRUE(h.ok()) << path;
        auto stamp = pcsim::dos::get_file_stamp(m, h.value).value;
        pcsim::dos::close_handle(m, h.value);
        return uint32_t(stamp.date) << 16 | stamp.time;
    };
    for (const Case& c : cases) {
        // Declared before the machine and so destroyed after it: the hard disk image outlives the
        // machine that uses it.
        pcsim::drives::ScratchDir disks("pcsim-disks");
        const std::string hd0 = disks.path() + "/hd0.img";
        ASSERT_TRUE(st::create_hard_disk_image(hd0, 2, "HARDDISK").ok);
        Lockinst li(pcsim::testing::virtual_profile("image = \"hd0.img\"", "image = \"" + hd0 + "\""));
        std::filesystem::create_directories(li.dir() + "/programs");
        std::filesystem::copy_file(TLOCK_PROGRAM, li.dir() + "/programs/tlock",
                                   std::filesystem::copy_options::overwrite_existing);
        li.source(stub);  // the set-up diskette's own
        li.target();
        // The set-up directory has a TLOCK.COM in every case, so kUnreadable for the case without
        // one on C: shows that the check does not fall back to it.
        if (c.source_on_c) tfwtest::write_file(li.m(), "C:\\TLOCK.COM", stub);
        pcsim::dos::set_current_drive(li.m(), 2);
        {
            lockinst::Source source;
            uint8_t target = uint8_t(c.letter[0] - 'a');
            char letter = c.letter[0];
            // The prompt answers false, which would give kCancelled if it were asked; with C: as
            // the current drive it must not be.
            EXPECT_EQ(lockinst::check(source, 2, target, letter, [] { return false; }), c.error) << c.what;
        }
        // Taken before the run because the case within C: writes the copy over its own source;
        // read afterwards, the stamp would be compared with itself.
        const uint32_t source_stamp = c.source_on_c ? stamp_of(li.m(), "C:\\TLOCK.COM") : 0;
        // Space ends the success form; after an error the script runs out at the drive entry.
        Outcome r = li.run({}, std::string("PgDn y ") + c.letter + (c.error ? " Enter" : " Enter Space"));
        if (c.error != lockinst::kNone) {
            EXPECT_TRUE(r.script_out) << c.what << ": back at the drive entry";
            EXPECT_EQ(r.out, "\a") << c.what << ": the error's beep";
            EXPECT_EQ(tfwtest::read_file(li.m(), c.copy), "<missing>") << c.what;
            continue;
        }
        ASSERT_FALSE(r.script_out) << c.what;
        EXPECT_EQ(r.exit_code, 0) << c.what;
        EXPECT_NE(r.drawn.find("successfully installed onto your selected drive."), std::string::npos)
            << c.what;
        EXPECT_EQ(tfwtest::read_file(li.m(), c.copy), stub) << c.what;
        EXPECT_EQ(stamp_of(li.m(), c.copy), source_stamp) << c.what;
        tfwtest::Redirect out(li.m(), 1, "D:\\OUT2.TXT");
        std::vector<std::string> args = {"/v"};
        EXPECT_TRUE(pcsim::dos::exec(li.m(), c.copy, args).started()) << c.what;
        EXPECT_EQ(out.text(), "TLOCK 1.05 3/28/90 VEBL\r\n") << c.what;
    }
}

}  // namespace
