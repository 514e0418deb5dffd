/*
 * Finds a program through the simulated DOS, starts its Linux executable as a host process and
 * waits until it ends. A start request, typed or from registers, becomes a located host file plus
 * a child specification, and both kinds of call meet in the same routine that creates the PSP,
 * spawns, waits and cleans up. Arguments and DOS environment reach the child through simulated
 * memory, not through the host's argument list. How the child ended is read from the shared
 * process table, not from the host's wait status.
 */
#include "platform/dos/exec.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/dos/command_line.hpp"
#include "platform/dos/critical.hpp"
#include "platform/dos/dos_state.hpp"
#include "platform/dos/environment.hpp"
#include "platform/dos/kernel.hpp"
#include "platform/dos/mem_io.hpp"
#include "platform/dos/memory_blocks.hpp"
#include "platform/dos/paths.hpp"
#include "platform/dos/process.hpp"
#include "platform/dos/program_stub.hpp"
#include "platform/dos/records.hpp"
#include "platform/machine/machine.hpp"
#include "platform/machine/machine_dir.hpp"

extern char** environ;

namespace pcsim::dos {
namespace {

// With error none, host_path is the file to spawn and dos_path the name the child is given. An
// empty host_path without an error occurs only inside the search, as the sign that no stub was
// found.
struct Program {
    StartError error = StartError::none;
    std::string dos_path;
    std::string host_path;
    std::string argv0;  // the host path, or a stub's DOS path
};

// Narrows a drive error to the codes a failed start reports: 02h, 03h, 05h, 08h and 0Ah pass
// unchanged and the rest become 02h, so 0Ch comes back as file_not_found.
StartError start_error_of(DosError e) {
    switch (e) {
        case DosError::file_not_found:
        case DosError::path_not_found:
        case DosError::access_denied:
            return StartError(e);
        case DosError::none:
            return StartError::none;
        default:
            return StartError(code(e) == 0x08 ? 0x08 : code(e) == 0x0A ? 0x0A : 0x02);
    }
}

// Accepts a regular file with the owner's execute bit whose first four bytes are the ELF mark. A
// script is refused even when executable, and so is a file shorter than four bytes.
bool is_linux_program(const std::string& host_path) {
    struct stat st {};
    if (::stat(host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & S_IXUSR)) return false;
    int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char magic[4] = {};
    ssize_t n = ::read(fd, magic, sizeof magic);
    ::close(fd);
    return n == 4 && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

// The program of the machine's store that a stub file names; not_a_program for a file that is a
// stub of no program there, none for a file that is no stub.
StartError start_stub(Machine& m, const Target& t, storage::FileRef& ref, Program& p) {
    // Only the `done` bytes really read are parsed, so a file shorter than the buffer is not
    // judged by the zeros behind it.
    uint8_t head[kStubHeadMax] = {};
    uint32_t done = 0;
    DosError e =
        with_critical(m, t.drive, false, DiskArea::data, [&] { return t.fs->read(ref, 0, head, done); });
    if (e != DosError::none) return StartError::not_a_program;
    StubHead stub = read_stub_head(std::span<const uint8_t>(head, done));
    // No error and an empty host_path tell the caller to go on and try the file itself.
    if (stub.kind == StubKind::none) return StartError::none;
    if (stub.kind == StubKind::malformed) return StartError::not_a_program;
    std::string host = m.dir() + "/programs/" + stub.name;
    if (!is_linux_program(host)) return StartError::not_a_program;
    p.host_path = host;
    p.argv0 = p.dos_path;
    return StartError::none;
}

// Finds the program file of a DOS path.
Program locate(Machine& m, std::string_view text) {
    Program p;
    Target t = resolve_target(m, text);
    if (t.error != DosError::none) {
        p.error = start_error_of(t.error);
        return p;
    }
    // A path that names a device such as CON has no file to open, so it is turned away before the
    // drive is asked.
    if (t.device != CharDevice::none) {
        p.error = StartError::access_denied;
        return p;
    }
    storage::FileRef ref{};
    DosError e =
        with_critical(m, t.drive, false, DiskArea::directory, [&] { return t.fs->open(t.components, ref); });
    if (e != DosError::none) {
        p.error = start_error_of(e);
        return p;
    }
    p.dos_path = storage::format_dos_path({t.drive, t.components});
    // The stub test comes before the host root test, because a stub is read through the drive and
    // can therefore start a program from an image drive too.
    p.error = start_stub(m, t, ref, p);
    if (p.error != StartError::none || !p.host_path.empty()) return p;
    std::string root = kernel(m).drives.host_root(t.drive);
    if (root.empty()) {
        p.error = StartError::not_a_program;  // an image drive: its files are no host programs
        return p;
    }
    // The name sits in a fixed array that it may fill without a NUL, hence the bounded length.
    p.host_path = root + "/" + std::string(ref.host_path, strnlen(ref.host_path, sizeof ref.host_path));
    p.argv0 = p.host_path;
    if (!is_linux_program(p.host_path)) p.error = StartError::not_a_program;
    return p;
}

// Looks at the last path component only: C:\A.B\TOOL has no extension, C:TOOL.EXE has one.
bool has_extension(std::string_view name) {
    size_t slash = name.find_last_of("\\/:");
    std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    return last.find('.') != std::string_view::npos;
}

// The C runtime's spawn: extensions for a bare name, the PATH for a name without a directory.
Program locate_spawn(Machine& m, std::string_view text, bool search_path) {
    auto with_ext = [&](const std::string& base) {
        if (has_extension(base)) return locate(m, base);
        Program p = locate(m, base + ".COM");
        // .EXE is tried only when the .COM file is missing; a .COM file that exists but cannot run
        // ends the attempt with its own error.
        if (p.error == StartError::file_not_found) p = locate(m, base + ".EXE");
        return p;
    };
    Program p = with_ext(std::string(text));
    // PATH is used only after a plain file_not_found in the current directory, and not for a name
    // with a drive or directory in it.
    if (!search_path || p.error != StartError::file_not_found ||
        text.find_first_of("\\/:") != std::string_view::npos) {
        return p;
    }
    std::string path = get_env(m, "PATH").value_or("");
    size_t pos = 0;
    // The end position is one past the separator, so the last entry leaves pos at size + 1 and
    // stops the loop; an empty PATH makes one round and is skipped.
    while (pos <= path.size()) {
        size_t end = path.find(';', pos);
        if (end == std::string::npos) end = path.size();
        std::string dir = path.substr(pos, end - pos);
        pos = end + 1;
        if (dir.empty()) continue;
        if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
        Program q = with_ext(dir + std::string(text));
        // A missing file or directory moves on to the next entry, but another error, such as a
        // file that is no program, ends the search. If no entry has the name, the first attempt's
        // error is returned.
        if (q.error != StartError::file_not_found && q.error != StartError::path_not_found) return q;
    }
    return p;
}

// Builds the Linux environment of the child's process, which is separate from its DOS environment
// block. This process may itself be a child with its own PSP and machine entries, so these are
// dropped before the new ones are added; otherwise a lookup could find the old PSP first.
std::vector<std::string> child_host_env(Machine& m, uint16_t psp) {
    std::vector<std::string> out;
    std::string psp_key = std::string(kPspEnv) + "=";
    std::string machine_key = std::string(kMachineEnv) + "=";
    for (char** e = environ; e && *e; ++e) {
        std::string_view v = *e;
        if (v.substr(0, psp_key.size()) == psp_key || v.substr(0, machine_key.size()) == machine_key)
            continue;
        out.emplace_back(v);
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X", psp);
    out.push_back(psp_key + buf);
    out.push_back(machine_key + m.dir());
    return out;
}

// Free slots are passed over because they may still hold an old process id. The result is -1 when
// the child ended without taking a slot.
int find_slot_of(Machine& m, pid_t pid) {
    ProcessTable& pt = m.core().procs;
    for (int i = 0; i < kMaxProcesses; ++i) {
        const ProcessEntry& e = pt.slot[i];
        if (e.state != uint8_t(ProcState::free) && e.host_pid == int32_t(pid)) return i;
    }
    return -1;
}

// Creates the child in simulated memory, spawns it, waits, and makes the parent current again. A
// failure before the child runs is reported in error; after that, error stays none and term tells
// how it ended.
ExecResult run_child(Machine& m, const Program& prog, const ChildSpec& spec) {
    ExecResult r;
    Result<uint16_t> created = create_program(m, spec);
    if (!created.ok()) {
        r.error = StartError(code(created.error));
        return r;
    }
    uint16_t psp = created.value;
    // Read now because it is needed after the child has ended, when its PSP may already be
    // released.
    uint16_t parent = load<Psp>(m, seg_ptr(psp)).parent;

    std::vector<std::string> env = child_host_env(m, psp);
    std::vector<char*> envp;
    // The pointers refer to the strings in env, so env must stay unchanged until the spawn is
    // done.
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string argv0 = prog.argv0;
    char* argv[] = {argv0.data(), nullptr};

    m.clock().save();
    // Output still buffered here is written first, so that it comes before the child's.
    std::fflush(nullptr);
    // The child runs on the same processor state; the parent's interrupt flag comes back as an
    // IRET from the EXEC call would bring it.
    const uint8_t parent_vif = m.core().cpu.vif;
    // A program starts with interrupts enabled, as DOS hands it control, although the EXEC call
    // itself runs with them off.
    m.core().cpu.vif = 1;
    // Taken before the child can change the masks; they are used only when it dies without
    // recording its own end.
    uint8_t pic_at_start[2] = {};
    if (const InterruptController* ic = m.interrupt_controller()) {
        pic_at_start[0] = ic->mask(0);
        pic_at_start[1] = ic->mask(1);
    }
    DosKernel& k = kernel(m);
    if (k.before_spawn) k.before_spawn();
    pid_t pid = -1;
    int rc = posix_spawn(&pid, prog.host_path.c_str(), nullptr, nullptr, argv, envp.data());
    // posix_spawn returns the error number itself. The after hook still runs, to pair with the
    // before hook, and the PSP and memory made for the child are given up.
    if (rc != 0) {
        if (k.after_spawn) k.after_spawn();
        discard_program(m, psp);
        r.error = rc == ENOENT ? StartError::file_not_found : StartError::not_a_program;
        return r;
    }
    int status = 0;
    // A signal can interrupt the wait while the child still runs, so EINTR waits again.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (k.after_spawn) k.after_spawn();
    m.core().cpu.vif = parent_vif;
    m.reschedule();

    int slot = find_slot_of(m, pid);
    const ProcessEntry* e = slot >= 0 ? &m.core().procs.slot[slot] : nullptr;
    // An ended slot means the child recorded its own end. Type and code are copied before the slot
    // is reaped, as e points into it.
    if (e && e->state == uint8_t(ProcState::ended)) {
        r.term = TermType(e->term_type);
        r.exit_code = e->exit_code;
        m.reap_process(slot);
    } else {
        // Crashed, killed, or gone before it took its PSP: DOS ends it here.
        if (slot >= 0) m.reap_process(slot, pic_at_start);
        r.term = TermType::abnormal;
        r.exit_code = 0;
    }
    // A PSP without a record has been ended already and is not ended twice.
    if (proc_record(m, psp)) end_program_for(m, psp, r.term, r.exit_code);
    DosState& s = dos_state(m);
    s.current_psp = parent;
    // A Ctrl-C the child left unhandled must not break the parent at its next DOS call.
    s.break_pending = 0;
    // Each waiting parent does the same in turn, so the whole chain of programs ends.
    if (r.term == TermType::script_exhausted || r.term == TermType::reset) m.terminate(r.term, r.exit_code);
    return r;
}

}  // namespace

// Replaces both hooks of this machine; an empty function switches that hook off.
void set_spawn_hooks(Machine& m, std::function<void()> before, std::function<void()> after) {
    DosKernel& k = kernel(m);
    k.before_spawn = std::move(before);
    k.after_spawn = std::move(after);
}

int ExecResult::crt_errno() const {
    switch (error) {
        case StartError::none:
            return 0;
        case StartError::file_not_found:
        case StartError::path_not_found:
            return ENOENT;
        case StartError::command_line_too_long:
            return E2BIG;
        case StartError::no_memory:
            return ENOMEM;
        case StartError::access_denied:
            return EACCES;
        // not_a_program and bad_environment both end here.
        default:
            return ENOEXEC;
    }
}

ExecResult exec(Machine& m, std::string_view dos_path, std::span<const std::string> args,
                const ExecOptions& options) {
    return exec_tail(m, dos_path, join_command_tail(args), options);
}

ExecResult exec_tail(Machine& m, std::string_view dos_path, std::string_view tail,
                     const ExecOptions& options) {
    ExecResult r;
    // Checked before the search, so an overlong tail is reported even when the program does not
    // exist. With its length byte and closing CR, a tail of 126 fills the PSP's 128 bytes.
    if (tail.size() > kMaxTail) {
        r.error = StartError::command_line_too_long;
        return r;
    }
    Program prog = locate_spawn(m, dos_path, options.search_path);
    if (prog.error != StartError::none) {
        r.error = prog.error;
        return r;
    }
    ChildSpec spec;
    spec.dos_path = prog.dos_path;
    spec.tail = std::string(tail);
    spec.environment = options.environment;
    spec.environment_size = options.environment_size;
    return run_child(m, prog, spec);
}

// Serves subfunction 00h, load and run. The path is taken literally, without added extensions or a
// PATH search, since those belong to the C runtime.
void exec_from_registers(Machine& m, Regs& r) {
    if (r.al() != 0x00) {
        r.set_ax(code(DosError::invalid_function));
        r.set_cf(true);
        return;
    }
    std::string path = read_asciz(m, {r.ds, r.dx()});
    ExecParams pb = load<ExecParams>(m, {r.es, r.bx()});
    FarPtr tail_at = FarPtr::from_packed(pb.tail);
    // The caller's length byte can be up to 255; 200, for example, is cut to 126, and a CR inside
    // the text shortens the tail further.
    uint8_t len = std::min<uint8_t>(m.mem().read8(m.mem().linear(tail_at)), uint8_t(kMaxTail));
    ChildSpec spec;
    spec.tail = read_bytes(m, tail_at + 1, len);
    if (size_t cr = spec.tail.find('\r'); cr != std::string::npos) spec.tail.resize(cr);
    if (pb.environment != 0) {
        // The size is in paragraphs: 64 give 1024 bytes. With size 0 the largest environment
        // bounds the read instead. A zero segment leaves the option unset, so the child gets a
        // copy of the caller's strings.
        uint16_t size = block_size(m, pb.environment);
        spec.environment =
            decode_environment(m, pb.environment, size ? size_t(size) * 16 : kMaxEnvironmentSize).vars;
    }
    if (pb.fcb1) spec.fcb1 = read_bytes(m, FarPtr::from_packed(pb.fcb1), 16);
    if (pb.fcb2) spec.fcb2 = read_bytes(m, FarPtr::from_packed(pb.fcb2), 16);
    Program prog = locate(m, path);
    if (prog.error != StartError::none) {
        r.set_ax(uint16_t(prog.error));
        r.set_cf(true);
        return;
    }
    spec.dos_path = prog.dos_path;
    ExecResult res = run_child(m, prog, spec);
    if (!res.started()) {
        r.set_ax(uint16_t(res.error));
        r.set_cf(true);
        return;
    }
    // The exit code is not returned here; the caller fetches it with function 4Dh.
    r.set_cf(false);
}

}  // namespace pcsim::dos
