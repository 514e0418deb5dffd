/*
 * Carries a host process through its life as a DOS program. It finds out whether a parent prepared
 * a PSP, opens the session, names the process, and then either adopts that PSP or starts as the
 * first program of a run. The DOS path, command tail and argument list are gathered on the way,
 * and their source depends on which case applies. The program's main function runs last, and its
 * result ends the process through INT 21h, so control never comes back to the caller.
 */
#include <sys/prctl.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/command_line.hpp"
#include "platform/dos/dos_state.hpp"
#include "platform/dos/environment.hpp"
#include "platform/dos/file_services.hpp"
#include "platform/dos/kernel.hpp"
#include "platform/dos/mem_io.hpp"
#include "platform/dos/memory_blocks.hpp"
#include "platform/dos/paths.hpp"
#include "platform/dos/process.hpp"
#include "platform/dos/records.hpp"
#include "platform/machine/error.hpp"
#include "platform/runtime/program.hpp"
#include "platform/runtime/session.hpp"
#include "platform/runtime/terminal_frontend.hpp"

namespace pcsim {

using namespace dos;

namespace {

// Accepts host and DOS paths alike. The colon counts as a separator, so C:PROG.EXE gives PROG.EXE.
std::string base_name(std::string_view path) {
    size_t slash = path.find_last_of("\\/:");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(uint8_t(c)));
    return s;
}

// The program's DOS path when its executable lies in a host-directory drive; the drive and the
// directory in `drive` and `dir`.
std::string dos_path_of_host_file(Machine& m, uint8_t& drive, std::string& dir) {
    // The kernel's link already holds the resolved path.
    char exe[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "";
    // readlink adds no terminating NUL, so the length it returned marks the end.
    std::string path(exe, size_t(n));
    for (uint8_t d = 0; d < kDrives; ++d) {
        // The character after the root must be a slash; otherwise /srv/c would also match
        // /srv/c2/tool. With /srv/c as drive C, /srv/c/bin/tool gives C:\BIN\TOOL and the
        // directory BIN.
        std::string root = kernel(m).drives.host_root(d);
        if (root.empty() || path.size() <= root.size() + 1 || path.compare(0, root.size(), root) != 0 ||
            path[root.size()] != '/') {
            continue;
        }
        std::string rel = upper(path.substr(root.size() + 1));
        for (char& c : rel) {
            if (c == '/') c = '\\';
        }
        drive = d;
        size_t slash = rel.find_last_of('\\');
        dir = slash == std::string::npos ? "" : rel.substr(0, slash);
        return std::string(1, char('A' + d)) + ":\\" + rel;
    }
    return "";
}

// Reads a hexadecimal segment. Zero means no PSP, and is also the answer for trailing characters
// or a value over FFFFh.
uint16_t parse_psp(const char* text) {
    if (!text || !*text) return 0;
    char* end = nullptr;
    unsigned long v = std::strtoul(text, &end, 16);
    if (*end != '\0' || v == 0 || v > 0xFFFF) return 0;
    return uint16_t(v);
}

[[noreturn]] void fail_start(Machine& m, const std::string& message) {
    std::fprintf(stderr, "pcsim: %s\n", message.c_str());
    m.terminate(TermType::abnormal, uint8_t(kExitAbnormal));
}

}  // namespace

void run_program(int argc, char** argv, ProgramMain main_fn) {
    uint16_t psp = parse_psp(std::getenv(kPspEnv));
    // A program that DOS started ends with the process that started it, however that ends.
    if (psp != 0) {
        // Read before the death signal is armed: a parent that ends in between sends no signal,
        // but the second getppid then gives a different number.
        const pid_t parent = ::getppid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) std::exit(kExitAbnormal);  // it ended meanwhile
    }
    std::unique_ptr<Session> session;
    try {
        session = Session::open({});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pcsim: %s\n", e.what());
        std::exit(kExitAbnormal);
    }
    Machine& m = session->machine();
    ::unsetenv(kPspEnv);

    std::vector<std::string> args;
    std::string dos_path;
    std::string tail;
    // The variable alone is not enough; the DOS state must name the same PSP as current, or the
    // program starts as a first one.
    const bool prepared = psp != 0 && dos_state(m).current_psp == psp;
    if (prepared) {
        Psp p = load<Psp>(m, seg_ptr(psp));
        if (p.environment)
            dos_path =
                decode_environment(m, p.environment, size_t(block_size(m, p.environment)) * 16).program;
        // The length comes from simulated memory and is capped before it is used to copy.
        tail.assign(p.tail, std::min<size_t>(p.tail_length, kMaxTail));
    }
    // A program that no parent prepared is named by where its executable lies.
    uint8_t drive = 0;
    std::string dir;
    std::vector<std::string> given(argv + 1, argv + argc);
    if (!prepared) {
        dos_path = dos_path_of_host_file(m, drive, dir);
        if (dos_path.empty()) dos_path = upper(base_name(argv[0]));
        tail = join_command_tail(given).substr(0, kMaxTail);
    }
    // The conditional yields a temporary string, which the reference keeps alive, so later changes
    // to dos_path do not affect it.
    const std::string& named_by = prepared && !dos_path.empty() ? dos_path : std::string(argv[0]);
    m.begin_process(upper(base_name(named_by)), dos_path, tail);
    attach_terminal_if_interactive(m);
    if (prepared && adopt_program(m, psp)) {
        args.push_back(dos_path);
        for (std::string& a : split_command_tail(tail)) args.push_back(std::move(a));
    } else {
        // Adoption failed, so the path taken from the parent's environment is replaced by one
        // found from the executable, which also fills in drive and dir.
        if (prepared) {
            dos_path = dos_path_of_host_file(m, drive, dir);
            if (dos_path.empty()) dos_path = upper(base_name(argv[0]));
        }
        ChildSpec spec;
        spec.dos_path = dos_path;
        spec.tail = join_command_tail(given).substr(0, kMaxTail);
        Result<uint16_t> r = start_program(m, spec);
        if (!r.ok()) fail_start(m, "not enough memory to start " + dos_path);
        // A colon here means that the executable was found on a drive; the fallback name has none,
        // because base_name cuts at colons.
        if (dos_path.size() > 1 && dos_path[1] == ':') {
            set_current_drive(m, drive);
            change_dir(m, std::string(1, char('A' + drive)) + ":\\" + dir);
        }
        args.push_back(dos_path);
        args.insert(args.end(), given.begin(), given.end());
    }

    // These pointers lead into the strings of args, which must not change from here on. The
    // closing null is what C programs expect at argv[argc].
    std::vector<char*> av;
    for (std::string& a : args) av.push_back(a.data());
    av.push_back(nullptr);
    int rc = 0;
    try {
        rc = main_fn(int(args.size()), av.data());
    } catch (const std::exception& e) {
        fail_start(m, e.what());
    }
    Regs r;
    r.set_ah(0x4C);
    // The low 8 bits remain: 300 becomes 44.
    r.set_al(uint8_t(rc));
    m.intr(0x21, r);
    // The function may not return, so this ends the process should the 4Ch call come back.
    m.terminate(TermType::normal, uint8_t(rc));
}

}  // namespace pcsim
