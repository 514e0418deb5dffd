// /BOOT, /CFGCMP, /CHKPOD, /ERRLEVEL, /LOG, /STATION and /STATUS.
#include "utilities/batchaid/ba_switches.hpp"

#include <cctype>

#include "console/cldos.hpp"
#include "platform/doscall/environment.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/tmlog.hpp"
#include "testfw/tmout.hpp"
#include "testfw/tmstatus.hpp"
#include "utilities/batchaid/ba_file.hpp"
#include "utilities/batchaid/ba_run.hpp"
#include "utilities/batchaid/batchaid_texts.hpp"
#include "utilities/batchaid/prog_table.hpp"

namespace {

// The BIOS looks at this word during a reset; 1234h there would ask for a warm start without the
// memory test.
constexpr pcsim::FarPtr kResetFlag{0x0040, 0x0072};
constexpr pcsim::FarPtr kResetVector{0xFFFF, 0x0000};
constexpr pcsim::FarPtr kLpt1Word{0x0040, 0x0008};
constexpr uint16_t kColdStart = 0x0000;
constexpr int kMaxPodCodes = 8;

bool is_switch_like(const std::string& arg) {
    return !arg.empty() && arg[0] == '/';
}

void report(const char* status) {
    tm_status_report(ba_run().name.c_str(), ba_run().number, status);
}

// The next line that is not blank (only blanks, tabs and the newline), whole; false at the end.
bool next_line(BaFile& f, std::string& line) {
    while (ba_fgets(line, 0, f)) {
        if (line.find_first_not_of(" \t\n") != std::string::npos) return true;
    }
    return false;
}

// Drops blanks, tabs and the newline and upper-cases the rest, so "Device = a b" and "DEVICE=AB"
// compare equal.
std::string squeezed(const std::string& line) {
    std::string out;
    for (char c : line) {
        if (c != ' ' && c != '\t' && c != '\n') out += char(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string without_newline(std::string line) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

}  // namespace

void ba_boot(BaArgs args) {
    if (args.size() != 1) ba_usage(kBaUsageBoot);
    // The flag must be written before the jump, since the reset code reads it and control does not
    // come back.
    pcsim::pokew(kResetFlag, kColdStart);
    pcsim::Regs r;
    pcsim::jump_far(kResetVector, r);
}

void ba_cfgcmp(BaArgs args) {
    // The arguments are checked before the RUN report, so a wrong call reports FAIL without a RUN
    // before it.
    if (args.size() != 3 || is_switch_like(args[1]) || is_switch_like(args[2])) ba_usage(kBaUsageCfgcmp);
    report(kTmStatusRun);
    BaStream first = ba_fopen(args[1], "rt");
    BaStream second = ba_fopen(args[2], "rt");
    std::string a, b;
    bool has_a = false, has_b = false, equal = true;
    for (;;) {
        has_a = next_line(*first, a);
        has_b = next_line(*second, b);
        // The files differ when one runs out of lines first or when the squeezed lines do not
        // match. Blank lines are already skipped, so they do not count as a difference.
        if (has_a != has_b || (has_a && squeezed(a) != squeezed(b))) {
            equal = false;
            break;
        }
        // Both flags are equal here, so this means that both files ended together.
        if (!has_a) break;
    }
    ba_fclose(first);
    ba_fclose(second);
    if (equal) cl_dos_exit(0);
    std::string text = ba_msg(kBaConfigError);
    // The lines are shown as they stand in the files, not squeezed. A file that ended first leaves
    // its side of the bar empty.
    if (has_a) text += without_newline(a);
    text += " | ";
    if (has_b) text += without_newline(b);
    batchaid_fatal(text);
}

void ba_chkpod(BaArgs args) {
    if (args.size() != 1) ba_usage(kBaUsageChkpod);
    report(kTmStatusRun);
    pcsim::Regs r;
    r.set_ax(0x2100);
    pcsim::intr(0x15, r);
    // Carry set means that the BIOS does not give its list of power-on errors, and this counts as
    // a pass just like an empty list.
    if (r.cf() || r.bx() == 0) cl_dos_exit(0);
    std::string text = ba_msg(kBaPodError);
    pcsim::FarPtr codes{r.es, r.di()};
    for (int i = 0; i < r.bx() && i < kMaxPodCodes; ++i) {
        // Each code is two bytes with the minor part first: 01h, 02h is shown as "2-01". The loop
        // stops at eight codes even when BX is larger.
        uint8_t minor = pcsim::peekb(codes + uint16_t(2 * i));
        uint8_t major = pcsim::peekb(codes + uint16_t(2 * i + 1));
        text += tm_format("%s%u-%.2u", i ? ", " : "", unsigned(major), unsigned(minor));
    }
    batchaid_fatal(text);
}

void ba_errlevel(BaArgs args) {
    // A missing argument, an extra one and a bad number share the value -1, so a single test leads
    // to the usage line.
    int level = args.size() == 2 ? ba_byte_argument(args[1].c_str()) : -1;
    if (level < 0) ba_usage(kBaUsageErrlevel);
    cl_dos_exit(uint8_t(level));
}

void ba_log(BaArgs args) {
    if (args.size() < 2 || is_switch_like(args[1])) ba_usage(kBaUsageLog);
    std::string text;
    for (size_t i = 1; i < args.size(); ++i) text += (i > 1 ? " " : "") + args[i];
    // Logged with an empty name and number 0 instead of through batchaid_log, so the record does
    // not carry this switch's name.
    tm_log_error(0, "", 0, "", 0, 0, text.c_str());
    cl_dos_exit(0);
}

uint16_t lpt1_base() {
    return pcsim::peekw(kLpt1Word);
}

void ba_station(BaArgs args) {
    int expected = args.size() == 2 ? ba_byte_argument(args[1].c_str()) : -1;
    if (expected < 0) ba_usage(kBaUsageStation);
    report(kTmStatusRun);
    uint16_t base = lpt1_base();
    if (base == 0) batchaid_fatal(ba_msg(kBaNoParallelPort));
    // The port after the base is the parallel port's status register. It gives a byte, the same 0
    // to 255 range that the argument may have.
    int read = pcsim::inb(uint16_t(base + 1));
    if (read == expected) cl_dos_exit(0);
    batchaid_fatal(tm_format(ba_msg(kBaWrongStation), expected, read));
}

void ba_status(BaArgs args) {
    if (args.size() != 3) ba_usage(kBaUsageStatus);
    // Reports under the program named in the argument, with that program's number, and not under
    // this run's own name.
    tm_status_report(args[1].c_str(), prog_number(args[1]), args[2].c_str());
    cl_dos_exit(0);
}

void station_name_put(const std::string& text) {
    if (pcsim::doscall::set_env("OPT_STATION_NAME", text) != pcsim::doscall::Error::none)
        batchaid_fatal(ba_msg(kBaOutOfEnvironment));
}
