/*
 * Runs the set-up menu and the programs it picks in turn, each as a child process. launcher_main
 * parses the switches, allocates the shared block and hands it to Launcher, whose run() fills it
 * and passes its address to the menu. When the menu asks for a launch, run_command starts the
 * program and records the outcome in the block before the menu starts again. The block in DOS
 * memory is what the processes share; the LaunchBlock held here is only a copy, to be loaded after
 * a child ends and stored before the next menu start.
 */
#include "tools/lnchr/launcher.hpp"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "apps/mainmenu/cmos_access.hpp"
#include "apps/mainmenu/launch_block.hpp"
#include "platform/doscall/console.hpp"
#include "platform/doscall/environment.hpp"
#include "platform/doscall/exec.hpp"
#include "platform/doscall/far_memory.hpp"
#include "platform/doscall/files.hpp"
#include "platform/doscall/memory.hpp"
#include "platform/machine/program_io.hpp"
#include "tools/lnchr/program_search.hpp"
#include "tools/standins/standin_log.hpp"

namespace pcsim::lnchr {

namespace {

namespace dc = pcsim::doscall;
namespace lf = mainmenu::launch_flag;
using mainmenu::LaunchBlock;

constexpr uint8_t kEsc = 0x1B;
constexpr size_t kMaxPath = 131;

// Handle 1 is standard output; a failed write is dropped and does not change the launcher's exit
// code.
void say(const std::string& line) {
    (void)dc::write(1, line + "\r\n");
}

int usage() {
    say("Usage: LNCHR [/U] [/M] [/NM] [/L] [/B] [/P:path]");
    say("  /U       run commands unchanged; the shell's Exit ends with 130");
    say("  /M       monochrome colours      /NM  no mouse");
    say("  /L       43/50-line screen       /B   write the screen through the BIOS");
    say("  /P:path  the System Configuration diskette's directory (A:\\ or A:\\DIR\\)");
    return 1;
}

// CMOS 0Eh reports invalid contents, or an EISA machine's configuration memory has no system board.
bool configuration_problem() {
    // Bit 7 tells that the clock chip lost power, bit 6 that the CMOS checksum is wrong; either
    // one is enough.
    if (mainmenu::cmos_read(0x0E) & 0xC0) return true;
    const pcsim::FarPtr sig{0xF000, 0xFFD9};
    // The read stops after four characters because the signature in ROM need not be followed by a
    // zero.
    if (dc::get_asciz(sig, 4) != "EISA") return false;
    // INT 15h AX=D801h fills the 320-byte buffer at DS:SI with configuration data; CX=0 asks for
    // function 0 of slot 0, the system board. Carry set on return counts as a problem, while
    // having no memory for the buffer counts as none.
    dc::MemoryBlock buffer(dc::paragraphs_for(320));
    if (!buffer.ok()) return false;
    pcsim::Regs r;
    r.set_ax(0xD801);
    r.set_cx(0x0000);
    r.ds = buffer.segment();
    r.set_si(0);
    pcsim::intr(0x15, r);
    return r.cf();
}

// The mouse and direct video are on by default, so /NM and /B leave a bit out where the other
// switches add one.
uint16_t first_flags(const Options& o) {
    uint16_t f = lf::kFirstStart;
    if (!o.no_mouse) f |= lf::kMouse;
    if (!o.bios) f |= lf::kDirectVideo;
    if (o.unchanged) f |= lf::kRunUnchanged;
    if (o.mono) f |= lf::kMono;
    if (o.long_screen) f |= lf::kLongScreen;
    if (configuration_problem()) f |= lf::kConfigProblem;
    return f;
}

std::string shell_log_line(int code, const LaunchBlock& b, const std::string& command) {
    char head[64];
    std::snprintf(head, sizeof head, "MAINMENU %d flags=%04X depth=%d sel=", code, b.flags, b.depth);
    std::string line = head;
    // The depth comes back from another program, so it is held within levels before it is used as
    // an index; the line still shows the raw depth. Depth 1 with selections 0 and 2 logs "depth=1
    // sel=0,2".
    const int last = b.depth < 0 ? 0 : b.depth >= mainmenu::kMenuLevels ? mainmenu::kMenuLevels - 1 : b.depth;
    for (int k = 0; k <= last; ++k) line += (k ? "," : "") + std::to_string(b.levels[k].selected);
    return line + " cmd=\"" + command + "\"";
}

// The launcher's error codes for a start that failed.
int16_t start_error(dc::Error e) {
    // A file that exists but is not a program falls to the default: the boot test's PANELOPT.EXE
    // full of text gives error 8.
    switch (e) {
        case dc::Error::file_not_found:
        case dc::Error::path_not_found:
            return 2;
        case dc::Error::tail_too_long:
            return 7;
        case dc::Error::no_memory:
            return 12;
        default:
            return 8;
    }
}

bool is_slotset(const std::string& program) {
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
    // kept. "A:\slotset.exe" and "SLOTSET" both match.
    std::string base = upper(program.substr(program.find_last_of("\\:") + 1));
    base = base.substr(0, base.find('.'));
    return base == "SLOTSET";
}

// Keeps its own copies of the options and directory but only borrows the block, which
// launcher_main must keep allocated until run() returns.
class Launcher {
  public:
    Launcher(const Options& o, const std::string& own_dir, pcsim::FarPtr block)
        : options_(o), own_dir_(own_dir), block_(block) {}

    int run() {
        LaunchBlock b{};
        b.flags = first_flags(options_);
        std::snprintf(b.config_path, sizeof b.config_path, "%s", options_.path.c_str());
        dc::store_far(block_, b);
        const std::string shell = own_dir_ + "MAINMENU.EXE";
        // The far address travels as one signed 32-bit decimal, segment in the high word. Segment
        // 2000h, offset 0 gives 536870912; segments from 8000h up come out negative, as 9000h does
        // with -1879048192.
        const std::string address = std::to_string(int32_t(uint32_t(block_.seg) << 16 | block_.off));
        for (;;) {
            const std::vector<std::string> args{address};
            const dc::ExecResult r = dc::exec(shell, args);
            if (!r.started()) {
                // Only a missing file or path is taken for a wrong diskette and tried again after
                // a key; another error would not go away by changing disks.
                if (r.error != dc::Error::file_not_found && r.error != dc::Error::path_not_found) {
                    say("LNCHR: " + shell + " cannot be started");
                    return 1;
                }
                dc::put_text("Insert the User Diskette in drive A: and press any key.\r\n");
                if (dc::read_char_raw() == kEsc) return 1;
                continue;
            }
            // The menu wrote its answer to DOS memory, so the local copy is stale until it is
            // loaded again.
            b = dc::load_far<LaunchBlock>(block_);
            const std::string command = dc::get_asciz(block_ + uint16_t(offsetof(LaunchBlock, command)), 130);
            standins::log_line(shell_log_line(r.exit_code, b, command));
            // Checked before the exit code, so that a menu that was broken off cannot start a
            // command through the code it happened to leave.
            if (r.termination != dc::termination::normal) {
                say("LNCHR: the set-up menu ended abnormally");
                return 1;
            }
            if (r.exit_code == mainmenu::kExitDone || r.exit_code == mainmenu::kExitFatal) return r.exit_code;
            if (r.exit_code != mainmenu::kExitLaunch) {
                say("LNCHR: the set-up menu ended with exit code " + std::to_string(r.exit_code));
                return 1;
            }
            run_command(b);
        }
    }

  private:
    void run_command(LaunchBlock& b) {
        // The field may be full with no terminator, so the search is bounded by its size. Such a
        // command is refused with error 7 below, since its end may be cut off.
        const void* nul = std::memchr(b.command, 0, sizeof b.command);
        const std::string command(b.command,
                                  nul ? static_cast<const char*>(nul) - b.command : sizeof b.command);
        std::vector<std::string> words = split_command(command);
        int16_t error = 0;
        int exit_code = 0;
        if (!nul) {
            error = 7;
        } else if (words.empty()) {
            error = 2;
        } else {
            std::optional<FoundProgram> found = find_program(words[0]);
            if (!found) {
                error = 2;
            } else {
                std::vector<std::string> args(words.begin() + 1, words.end());
                std::string program = found->path;
                if (found->batch) {
                    // DOS cannot execute a batch file directly, so the command interpreter gets
                    // it: "GO X" found as A:\GO.BAT becomes COMSPEC with the arguments /C
                    // A:\GO.BAT X.
                    args.insert(args.begin(), {"/C", found->path});
                    program = dc::get_env("COMSPEC").value_or(own_dir_ + "COMMAND.COM");
                }
                const dc::ExecResult r = dc::exec(program, args);
                if (!r.started())
                    error = start_error(r.error);
                else
                    exit_code = r.exit_code;
            }
        }
        // Loaded afresh so that the changes below are made to what the block holds after the
        // program ran.
        b = dc::load_far<LaunchBlock>(block_);
        if (error) {
            b.flags |= lf::kLaunchFailed;
            b.error = error;
            standins::log_line("RUN \"" + command + "\" error=" + std::to_string(error));
        } else {
            standins::log_line("RUN \"" + command + "\" exit=" + std::to_string(exit_code));
        }
        if (!words.empty() && is_slotset(words[0])) {
            // Both method bits are cleared first, so that a choice from an earlier run does not
            // linger. "SLOTSET /E /p" then sets kBasicMethod alone of the two. This also happens
            // when SLOTSET failed to start.
            b.flags = uint16_t((b.flags & ~(lf::kBasicMethod | lf::kModelItem)) | lf::kBackToConfigure);
            for (size_t i = 1; i < words.size(); ++i) {
                if (upper(words[i]) == "/E") b.flags |= lf::kBasicMethod;
                if (upper(words[i]) == "/N") b.flags |= lf::kModelItem;
            }
        }
        dc::store_far(block_, b);
    }

    Options options_;
    std::string own_dir_;
    pcsim::FarPtr block_;
};

}  // namespace

// In the shortest path, "A:\", the one backslash serves as both the third and the last character.
bool valid_config_path(const std::string& p) {
    return p.size() >= 3 && p.size() <= kMaxPath && std::isalpha(static_cast<unsigned char>(p[0])) &&
           p[1] == ':' && p[2] == '\\' && p.back() == '\\';
}

std::optional<Options> parse_options(const std::vector<std::string>& args, const std::string& own_path) {
    Options o;
    // The default path follows the drive the launcher was started from; a name without a drive
    // falls back to A:.
    const std::string drive = own_path.size() >= 2 && own_path[1] == ':' ? own_path.substr(0, 2) : "A:";
    o.path = drive + "\\";
    for (const std::string& a : args) {
        const std::string u = upper(a);
        if (u == "/U") {
            o.unchanged = true;
        } else if (u == "/M") {
            o.mono = true;
        } else if (u == "/NM") {
            o.no_mouse = true;
        } else if (u == "/L") {
            o.long_screen = true;
        } else if (u == "/B") {
            o.bios = true;
        } else if (u.rfind("/P:", 0) == 0) {
            // Taken from the upper-cased switch, so "/p:a:\cfg\" gives "A:\CFG\". A later /P:
            // replaces an earlier one.
            o.path = u.substr(3);
            if (!valid_config_path(o.path)) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return o;
}

std::vector<std::string> split_command(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        // Trailing blanks leave start at the end of the line, and this test keeps them from adding
        // an empty word. Quotes and tabs have no special meaning.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

int launcher_main(int argc, char** argv) {
    const std::string own = argv[0];
    const std::optional<Options> o = parse_options({argv + 1, argv + argc}, own);
    if (!o) return usage();
    dc::MemoryBlock block(dc::paragraphs_for(mainmenu::kLaunchBlockSize));
    if (!block.ok()) {
        say("LNCHR: not enough memory");
        return 1;
    }
    // The directory keeps its closing backslash or colon, so file names can be appended as they
    // are: "A:\LNCHR.EXE" gives "A:\".
    return Launcher(*o, own.substr(0, own.find_last_of("\\:") + 1), block.base()).run();
}

}  // namespace pcsim::lnchr
