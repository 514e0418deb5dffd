/*
 * Keeps a record of drive and current directories for each program and resolves path strings
 * against it. resolve_target takes the record from current_proc, which may first start a program,
 * splits the path, and then settles on a device, a file system or an error. File systems are
 * reached through drive_fs, so a path on a shared diskette drive can stop for a key press. The
 * records live in a fixed table in the DOS state, where a psp of 0 marks a free one.
 */
#include "platform/dos/paths.hpp"

#include <cstring>

#include "platform/dos/console.hpp"
#include "platform/dos/kernel.hpp"
#include "platform/dos/process.hpp"
#include "platform/machine/machine.hpp"
#include "platform/storage/drive_media.hpp"

namespace pcsim::dos {
namespace {

struct NamedDevice {
    const char* name;
    CharDevice device;
};
constexpr NamedDevice kNamed[] = {
    {"CON", CharDevice::con},   {"NUL", CharDevice::nul},      {"AUX", CharDevice::aux},
    {"PRN", CharDevice::prn},   {"CLOCK$", CharDevice::clock}, {"COM1", CharDevice::com1},
    {"COM2", CharDevice::com2}, {"COM3", CharDevice::com3},    {"COM4", CharDevice::com4},
    {"LPT1", CharDevice::lpt1}, {"LPT2", CharDevice::lpt2},    {"LPT3", CharDevice::lpt3},
};

// One diskette drive with two letters: a use of the letter it does not answer to asks for the
// diskette first, as DOS does.
void select_letter(Machine& m, uint8_t drive) {
    storage::MediaArea& a = storage::media_area(m);
    if (drive > 1) return;
    uint8_t other = uint8_t(1 - drive);
    bool shared = a.drive[drive].shares == other || a.drive[other].shares == drive;
    if (!shared) return;
    DosState& s = dos_state(m);
    // shared_ab_letter is the letter the one drive answers to now. reset_processes sets it to 0,
    // so a first use of A: asks nothing and a first use of B: does.
    if (s.shared_ab_letter == drive) return;
    s.shared_ab_letter = drive;
    std::string text = std::string("\r\nInsert diskette for drive ") + char('A' + drive) +
                       ": and press any key when ready\r\n";
    console_write_raw(m, text);
    console_wait_key(m);
}

}  // namespace

ProcRecord* proc_record(Machine& m, uint16_t psp) {
    DosState& s = dos_state(m);
    for (ProcRecord& r : s.proc) {
        // Free records hold 0, so a search for PSP 0 must not match one of them.
        if (r.psp == psp && psp != 0) return &r;
    }
    return nullptr;
}

ProcRecord* new_proc_record(Machine& m, uint16_t psp, uint16_t from) {
    DosState& s = dos_state(m);
    ProcRecord* src = proc_record(m, from);
    for (ProcRecord& r : s.proc) {
        if (r.psp != 0) continue;
        if (src) {
            r = *src;
        } else {
            std::memset(static_cast<void*>(&r), 0, sizeof r);
            r.drive = storage::boot_drive(m);
        }
        // Has to follow the copy, which brought the source's own PSP along.
        r.psp = psp;
        return &r;
    }
    return nullptr;
}

void free_proc_record(Machine& m, uint16_t psp) {
    if (ProcRecord* r = proc_record(m, psp)) r->psp = 0;
}

ProcRecord& current_proc(Machine& m) {
    ensure_program(m);
    DosState& s = dos_state(m);
    if (ProcRecord* r = proc_record(m, s.current_psp)) return *r;
    return s.proc[0];
}

// Only the eight base characters are compared, so an extension changes nothing: CON.TXT has the
// base CON padded with spaces, which are cut off before the lookup. The lookup is exact, so the
// name has to be in upper case.
CharDevice device_by_name(const storage::Name83& name) {
    std::string base(name.data(), 8);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (const NamedDevice& d : kNamed) {
        if (base == d.name) return d.device;
    }
    return CharDevice::none;
}

const char* device_name(CharDevice d) {
    for (const NamedDevice& n : kNamed) {
        if (n.device == d) return n.name;
    }
    return "";
}

storage::DriveFs* drive_fs(Machine& m, uint8_t drive) {
    DosKernel& k = kernel(m);
    if (!k.drives.exists(drive)) return nullptr;
    select_letter(m, drive);
    return k.drives.fs(drive);
}

Target resolve_target(Machine& m, std::string_view path, storage::LastComponent last) {
    Target t;
    ProcRecord& rec = current_proc(m);
    auto cwd = [&rec](uint8_t drive) -> std::string {
        if (drive >= kDrives) return "";
        // The field holds the directory without its leading backslash and may be full with no
        // terminator, hence the bounded length.
        return std::string("\\") + std::string(rec.cwd[drive], strnlen(rec.cwd[drive], kCurDirSize));
    };
    storage::DosPathResult r = storage::resolve_dos_path(path, rec.drive, cwd, last);
    if (r.error != DosError::none) {
        t.error = r.error;
        return t;
    }
    t.drive = r.path.drive;
    t.components = std::move(r.path.components);
    if (!kernel(m).drives.exists(t.drive)) {
        t.error = DosError::path_not_found;
        return t;
    }
    if (!t.components.empty() && last == storage::LastComponent::name)
        t.device = device_by_name(t.components.back());
    // A bare device name leaves before drive_fs, so it gets no file system and sets off no
    // diskette prompt.
    if (t.device != CharDevice::none && t.components.size() == 1) return t;
    t.fs = drive_fs(m, t.drive);
    if (t.device != CharDevice::none) {
        // A device in a directory: the directory must be there (the "IF EXIST DIR\NUL" test).
        std::vector<storage::Name83> dir(t.components.begin(), t.components.end() - 1);
        DosError e = t.fs->check_dir(dir);
        if (e != DosError::none) {
            // Only a missing directory becomes the target's error; after another failure the name
            // goes on as an ordinary file name.
            t.device = CharDevice::none;
            if (e == DosError::path_not_found) t.error = e;
        }
    }
    return t;
}

}  // namespace pcsim::dos
