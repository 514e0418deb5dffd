// A program for the DOS tests whose arguments choose how it behaves and ends:
//   exit N                end with exit code N
//   int20                 end through INT 20h
//   break                 Ctrl-Break, then a call that checks: DOS's default INT 23h ends it
//   break-exit N          the same with its own INT 23h handler, which exits with N
//   break-resume          its INT 23h handler resumes; it then exits 0
//   critical              a write to the write-protected drive D: with an INT 24h handler that aborts
//   crash                 abort()
//   pending               Ctrl-Break and no call that checks: it ends with the break pending
//   run PROG ARGS...      runs PROG and prints "term=T code=C", or "error=E" when it did not start
//   shared                reports memory 5000:0000, vector 62h, the first screen cell and one key
//                         read through INT 16h, then marks 5000:0001 and the second screen cell
//   env                   prints its environment, then "argv:" and each argument on a line
//   setenv NAME VALUE     sets a variable, prints "ok" or "full", then as env
//   keep                  allocates memory, hooks INT 23h and INT 24h and opens a file, and leaves
//                         all of it to DOS
//   key                   reads a key (INT 21h AH=08h) and prints its code
//   cwd                   prints the current drive and directory
//   cd PATH               changes directory, then as cwd
//   write H TEXT          writes TEXT to handle H
// Printing goes to standard output through DOS.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dos/dos.hpp"
#include "platform/dos/environment.hpp"
#include "platform/dos/exec.hpp"
#include "platform/dos/file_services.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/runtime/program.hpp"

namespace {

using namespace pcsim;

void out(const std::string& s) {
    std::string t = s + "\r\n";
    dos::write_handle(machine(), 1, {reinterpret_cast<const uint8_t*>(t.data()), t.size()});
}

void print_env(int argc, char** argv) {
    for (const std::string& v : dos::environment(machine())) out(v);
    out("argv:");
    for (int i = 0; i < argc; ++i) out(argv[i]);
}

void int21(Regs& r) {
    intr(0x21, r);
}

// Reports what the parent left in memory, in vector 62h and on the screen, reads one key, and
// leaves marks of its own for the parent.
void shared_state_report() {
    char buf[96];
    FarPtr v = machine().vector(0x62);
    std::snprintf(buf, sizeof buf, "mem=%02X vec=%04X:%04X cell=%c", peekb({0x5000, 0}), v.seg, v.off,
                  char(peekb({0xB800, 0})));
    out(buf);
    Regs r;
    r.set_ah(0x00);
    intr(0x16, r);
    std::snprintf(buf, sizeof buf, "key=%04X", r.ax());
    out(buf);
    pokeb({0x5000, 1}, 0x77);
    pokeb({0xB800, 2}, 'Z');
}

}  // namespace

int program_main(int argc, char** argv) {
    Machine& m = machine();
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "exit" && argc > 2) return std::atoi(argv[2]);
    if (mode == "shared") {
        shared_state_report();
        return 0;
    }
    if (mode == "int20") {
        Regs r;
        intr(0x20, r);
    }
    if (mode == "break" || mode == "break-exit" || mode == "break-resume") {
        int code = argc > 2 ? std::atoi(argv[2]) : 0;
        Hook h;
        if (mode == "break-exit") {
            h = m.hook_vector(0x23, [code](Regs&, const Chain&) {
                Regs e;
                e.set_ah(0x4C);
                e.set_al(uint8_t(code));
                int21(e);
            });
        } else if (mode == "break-resume") {
            h = m.hook_vector(0x23, [](Regs& r, const Chain&) { r.set_cf(false); });
        }
        Regs b;
        intr(0x1B, b);
        Regs r;
        r.set_ah(0x02);
        r.set_dl('.');
        int21(r);
        return 0;
    }
    if (mode == "critical") {
        m.hook_vector(0x24, [](Regs& r, const Chain&) { r.set_al(2); });
        dos::create_file(m, "D:\\X.TXT");
        return 99;
    }
    if (mode == "crash") std::abort();
    if (mode == "pending") {
        Regs b;
        intr(0x1B, b);
        return 0;
    }
    if (mode == "run" && argc > 2) {
        std::vector<std::string> args(argv + 3, argv + argc);
        dos::ExecResult r = dos::exec(m, argv[2], args);
        if (!r.started()) {
            out("error=" + std::to_string(int(r.error)));
        } else {
            out("term=" + std::to_string(int(r.term)) + " code=" + std::to_string(r.exit_code));
        }
        return 0;
    }
    if (mode == "env") {
        print_env(argc, argv);
        return 0;
    }
    if (mode == "setenv" && argc > 3) {
        out(dos::set_env(m, argv[2], argv[3]) == dos::EnvError::none ? "ok" : "full");
        print_env(argc, argv);
        return 0;
    }
    if (mode == "keep") {
        dos::allocate_memory(m, 0x100);
        m.hook_vector(0x23, [](Regs&, const Chain&) {});
        m.hook_vector(0x24, [](Regs& r, const Chain&) { r.set_al(3); });
        dos::create_file(m, "C:\\KEPT.TXT");
        return 0;
    }
    if (mode == "key") {
        Regs r;
        r.set_ah(0x08);
        int21(r);
        out(std::to_string(r.al()));
        return 0;
    }
    if (mode == "cd" && argc > 2) dos::change_dir(m, argv[2]);
    if (mode == "cwd" || mode == "cd") {
        dos::Result<std::string> d = dos::current_dir(m, 0);
        out(std::string(1, char('A' + dos::current_drive(m))) + ":\\" + d.value);
        return 0;
    }
    if (mode == "write" && argc > 3) {
        std::string t = argv[3];
        dos::Result<uint32_t> n = dos::write_handle(m, uint16_t(std::atoi(argv[2])),
                                                    {reinterpret_cast<const uint8_t*>(t.data()), t.size()});
        return n.ok() ? 0 : 1;
    }
    out("unknown mode");
    return 1;
}
