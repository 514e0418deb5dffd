// pcsim boot: power the machine on, check it, start the command processor on the boot drive, and
// start again each time a program resets the machine.

#include <cstdio>
#include <cstring>

#include "platform/bios/power_on_check.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/environment.hpp"
#include "platform/dos/exec.hpp"
#include "platform/dos/file_services.hpp"
#include "platform/machine/machine.hpp"
#include "platform/runtime/session.hpp"
#include "platform/storage/drive_media.hpp"
#include "tools/pcsim/machine_access.hpp"
#include "tools/pcsim/number.hpp"
#include "tools/pcsim/run_support.hpp"
#include "tools/pcsim/verbs.hpp"

namespace pcsim::tool {

namespace {

// Runs a loop of boots over one open session: each pass clears memory and the CPU, starts the
// devices, shows what the power-on check found and runs the command processor as the first
// program. When that program ends, the loop looks for a power cut, then for a reset request; with
// neither, the program's status becomes the verb's. The run flags in the machine's core carry the
// reset request from the program to the loop. The BIOS reset flag lives in emulated memory, so it
// has to be traced before the next pass wipes it.
constexpr uint32_t kDefaultMaxBoots = 10;
constexpr int kExitNoCommandProcessor = 126;
// Linear address 00472h. The trace entry takes only the offset as its port, which is why the note
// stands at 0072.
constexpr FarPtr kResetFlagAddress{0x0040, 0x0072};

// Power-on, and each reset after it: memory is lost, CMOS, EISA configuration memory and the disks
// stay; the devices, the BIOS and DOS start again (at a reset the keyboard controller keeps its
// password and security), and no program of the run is left.
void power_on(Session& s, bool reset) {
    Machine& m = s.machine();
    // Memory goes first, before the devices, the BIOS and DOS start: cleared any later, it would
    // lose whatever they had set up in it.
    std::memset(m.state().memory(), 0, m.state().memory_size());
    m.core().cpu = {};
    // run_boot passes boot > 1, so the first pass powers on and each later one resets.
    if (reset)
        s.reset();
    else
        s.power_on();
    s.begin_run();
    // Goes up at the power-on and at each reset alike. The limit on boots does not use it;
    // run_boot counts its own passes for that.
    m.core().boot_count++;
}

// The BIOS data area's reset flag as the reset found it (0000h a cold start, 1234h warm), kept in
// the trace before memory goes.
void note_reset_flag(Machine& m) {
    m.trace().record(m.now(), TraceKind::note, kResetFlagAddress.off,
                     m.mem().read16(kResetFlagAddress.linear()));
}

// Runs inside run_as_first_program, which is why a failure can be reported by ending the program
// with a code of its own.
uint8_t start_command_processor(Machine& m) {
    uint8_t boot = storage::boot_drive(m);
    // Set before exec, so that the command processor starts with the boot drive as its current
    // drive.
    dos::set_current_drive(m, boot);
    // An unset COMSPEC becomes an empty path and still goes to exec; the result of exec alone
    // decides whether there is a command processor.
    std::string comspec = dos::get_env(m, "COMSPEC").value_or("");
    std::vector<std::string> args = {"/P"};
    dos::ExecResult r = dos::exec(m, comspec, args);
    if (!r.started()) {
        std::fprintf(stderr, "pcsim boot: no command processor (%s)\n", comspec.c_str());
        // A child that never started has no exit code of its own, so the first program ends with
        // 126.
        m.terminate(TermType::normal, kExitNoCommandProcessor);
    }
    return r.exit_code;
}

int run_boot(Invocation& inv) {
    ParsedArgs a = parse_args(inv.args, kBootOptions);
    if (a.help) {
        inv.out << kBootVerb.usage;
        return kExitOk;
    }
    if (!a.operands.empty()) throw UsageError("unexpected operand '" + a.operands[0] + "'");
    uint32_t max_boots = kDefaultMaxBoots;
    if (auto text = a.value("max-boots")) {
        auto n = parse_number(*text, 100000);
        // The loop compares boot with the limit for equality, counting from 1, so a limit of 0
        // would not stop it.
        if (!n || *n == 0) throw UsageError("bad boot count '" + *text + "'");
        max_boots = *n;
    }
    RunOptions o = run_options(a, inv);
    auto session = open_named_machine(o.machine, o.clock);
    Machine& m = session->machine();
    // Done once, ahead of the loop and not for each boot, in keeping with the key script carrying
    // on across resets.
    prepare_run(m, o);

    int status = 0;
    // The loop ends by a power cut, by a program that ends without asking for a reset, or at the
    // limit. With --max-boots 2, boots 1 and 2 both run, and a reset asked for during boot 2 stops
    // the loop.
    for (uint32_t boot = 1;; ++boot) {
        power_on(*session, boot > 1);
        report_power_on_errors(m, power_on_check(m));
        status = run_as_first_program(m, start_command_processor);
        if (power_was_cut(m)) {
            inv.err << "pcsim boot: the power was cut\n";
            return kExitFailure;
        }
        if (!(m.core().run_flags & kRunResetRequested)) break;
        // Clears this one bit and leaves the other flags alone, so that one request leads to one
        // reboot.
        m.core().run_flags &= ~uint32_t(kRunResetRequested);
        // Has to run before power_on zeroes memory. It also comes before the limit test, so the
        // last reset is traced even when no boot follows it.
        note_reset_flag(m);
        if (boot == max_boots) {
            inv.err << "pcsim boot: the machine reset itself " << max_boots << " times; stopped\n";
            status = kExitFailure;
            break;
        }
    }
    // Adds a message only; status already holds the code for this and is returned unchanged.
    if (status == kExitScriptExhausted) {
        inv.err << "pcsim boot: a program waited for a key that the key script does not have\n";
    }
    write_screen_files(m, o, inv.err);
    return status;
}

}  // namespace

const Verb kBootVerb{"boot", "power the machine on and start its command processor",
                     R"(Usage: pcsim boot [OPTIONS]

Powers the machine on as its switch would: memory is cleared, the devices, the BIOS and DOS start
afresh (CMOS, EISA configuration memory and the disks keep what they hold), and a power-on check
runs: a CMOS that lost its power or whose checksum is wrong, and the errors the profile plants
([[faults.post_error]] with code = "M-NN"), are shown and go into the power-on error log that
INT 15h AX=2100h reports. Then the command processor (COMMAND.COM /P, found as COMSPEC says)
starts on the boot drive and runs its AUTOEXEC.BAT. When a program resets the machine, every
program of the run ends and the machine boots again; the trace keeps, as a note at 0072, the
BIOS data area's reset flag that each reset found (0 a cold start, 1234 a warm one). When the
profile's power cut ([faults.power_cut]) switches the machine off, the boot ends there.

Options:
  --max-boots N        stop when the machine has reset itself N times (default 10)
  --keys SCRIPT        the key script itself; it carries on across resets
  --keys-file FILE     the key script from a file
  --clock MODE         real or virtual time (default: the profile's)
  --screen-text FILE   at the end, the screen as text into FILE
  --screen-png FILE    at the end, the picture of the screen into FILE
  --machine DIR        the machine (default: PCSIM_MACHINE, else the default machine)
  -h, --help           show this help

Exit status:
  the command processor's exit code when it ends
  125  a program waited for a key that the key script does not have
  126  no command processor could be started
  1    the boot limit was reached, the power was cut, or the machine could not be opened;
       2 a usage error
)",
                     run_boot};

}  // namespace pcsim::tool
