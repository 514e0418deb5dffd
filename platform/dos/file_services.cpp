/*
 * Carries out DOS's file, directory, search and drive services. A handle passes through two
 * tables: the program's JFT in emulated memory gives a byte, and that byte indexes the SFT in
 * DosState, where refs counts the handles sharing an entry. Paths are resolved first and then go
 * to a character device or a drive's file system, whose disk work runs inside with_critical. Open
 * and create choose free slots early but fill them only after the drive has succeeded. Mode,
 * position and file reference live in the SFT entry, so duplicated and inherited handles share
 * them.
 */
#include "platform/dos/file_services.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

#include "platform/dos/char_devices.hpp"
#include "platform/dos/console.hpp"
#include "platform/dos/critical.hpp"
#include "platform/dos/datetime.hpp"
#include "platform/dos/dos_state.hpp"
#include "platform/dos/file_faults.hpp"
#include "platform/dos/kernel.hpp"
#include "platform/dos/mem_io.hpp"
#include "platform/dos/paths.hpp"
#include "platform/dos/process.hpp"
#include "platform/machine/machine.hpp"
#include "platform/storage/drive_media.hpp"
#include "platform/storage/fat_layout.hpp"
#include "platform/storage/search_rules.hpp"

namespace pcsim::dos {
namespace {

using storage::FileRef;
namespace attr = storage::attr;

uint16_t running_psp(Machine& m) {
    ensure_program(m);
    return dos_state(m).current_psp;
}

// The JFT of a PSP through its pointer and size.
struct Jft {
    FarPtr at;
    uint16_t size;
};

// A PSP of 0 yields a table of size 0, so loops over it do nothing and every handle is out of
// range. A null pointer means the table built into the PSP itself. The size is cut to 255, which
// makes 254 the highest handle.
Jft jft_of(Machine& m, uint16_t psp) {
    if (psp == 0) return {{}, 0};
    Psp p = load<Psp>(m, seg_ptr(psp));
    FarPtr at = FarPtr::from_packed(p.jft_pointer);
    if (at.is_null()) at = {psp, uint16_t(offsetof(Psp, jft))};
    return {at, std::min<uint16_t>(p.jft_size, 255)};
}

// There is no range check here; callers keep h below j.size. The byte is read from emulated memory
// each time, so a change the program makes to its own table takes effect at once.
uint8_t jft_get(Machine& m, const Jft& j, uint16_t h) {
    return m.mem().read8(m.mem().linear(j.at + h));
}

void jft_set(Machine& m, const Jft& j, uint16_t h, uint8_t v) {
    m.mem().write8(m.mem().linear(j.at + h), v);
}

// An entry is free exactly when refs is 0. Finding one does not reserve it, so a second search
// before install returns the same index.
int free_sft(Machine& m) {
    DosState& s = dos_state(m);
    for (int i = 0; i < kSftEntries; ++i) {
        if (s.sft[i].refs == 0) return i;
    }
    return -1;
}

int free_jft_slot(Machine& m, const Jft& j) {
    for (uint16_t h = 0; h < j.size; ++h) {
        if (jft_get(m, j, h) == kJftUnused) return h;
    }
    return -1;
}

// The last handle to an entry went: a file is closed on its drive (directory entry written).
DosError release_sft(Machine& m, int index) {
    SftEntry& e = dos_state(m).sft[index];
    if (e.refs == 0) return DosError::none;
    // Only the last handle goes on to the drive. Two handles made by duplication give refs = 2:
    // the first close stops here and the second one closes the file. The count is already 0 when
    // the drive is called, so the entry is free even if that close fails.
    if (--e.refs > 0) return DosError::none;
    if (e.device != uint8_t(CharDevice::none)) return DosError::none;
    storage::DriveFs* fs = kernel(m).drives.fs(e.drive);
    if (!fs) return DosError::none;
    storage::DosStamp now = dos_now(m);
    return with_critical(m, e.drive, true, DiskArea::directory, [&] { return fs->close(e.ref, now); });
}

SftEntry* entry(Machine& m, uint16_t handle) {
    int i = handle_sft(m, handle);
    return i < 0 ? nullptr : &dos_state(m).sft[i];
}

storage::DriveFs* fs_of(Machine& m, const SftEntry& e) {
    return kernel(m).drives.fs(e.drive);
}

// DOS calls number drives from 1 with 0 for the current one, while the tables here start at 0 for
// A. So 3 becomes 2, drive C.
uint8_t drive_arg(Machine& m, uint8_t drive) {
    return drive == 0 ? current_proc(m).drive : uint8_t(drive - 1);
}

// Takes an SFT entry and a handle for a new open; the entry is filled by the caller.
struct Slot {
    DosError error = DosError::none;
    int sft = -1;
    uint16_t handle = 0;
};

// Both tables must have room, or the open fails. Nothing is written to either, so a caller that
// fails later has nothing to undo.
Slot take_slot(Machine& m) {
    Slot s;
    Jft j = jft_of(m, running_psp(m));
    int h = free_jft_slot(m, j);
    s.sft = free_sft(m);
    if (h < 0 || s.sft < 0) {
        s.error = DosError::too_many_open_files;
        return s;
    }
    s.handle = uint16_t(h);
    return s;
}

// The entry under the name it was opened by.
Result<uint16_t> install(Machine& m, const Slot& slot, const SftEntry& e, std::string_view path) {
    SftEntry& placed = dos_state(m).sft[slot.sft];
    placed = e;
    // Later calls by handle are matched to planted faults through this name, as the path is not
    // kept anywhere else in the entry.
    file_fault_name(path, placed.name);
    // The table is looked up again rather than carried in the slot, and only now does the handle
    // begin to refer to the entry.
    jft_set(m, jft_of(m, running_psp(m)), slot.handle, uint8_t(slot.sft));
    return {DosError::none, slot.handle};
}

// A device has no directory entry, so its stamp is the time of opening and is kept in the SFT
// entry itself.
SftEntry device_entry(Machine& m, CharDevice d, uint8_t mode) {
    SftEntry e{};
    e.refs = 1;
    e.mode = mode;
    e.device = uint8_t(d);
    e.info = device_info_word(d);
    e.owner = running_psp(m);
    storage::DosStamp now = dos_now(m);
    e.time = now.time;
    e.date = now.date;
    return e;
}

// The entry starts zeroed, which puts the position at the start of the file and leaves the written
// flag clear. The file's size and stamp stay inside ref.
SftEntry file_entry(Machine& m, uint8_t drive, uint8_t mode, const FileRef& ref) {
    SftEntry e{};
    e.refs = 1;
    e.mode = mode;
    e.drive = drive;
    e.info = uint16_t(drive & 0x3F);
    e.owner = running_psp(m);
    e.ref = ref;
    return e;
}

// Gives the form in which current directories are stored: no drive and no leading backslash, as in
// "SUB\DATA". The root gives an empty string.
std::string dir_text(const std::vector<storage::Name83>& comps) {
    std::string out;
    for (const storage::Name83& n : comps) {
        if (!out.empty()) out += '\\';
        out += storage::format83(n);
    }
    return out;
}

// The slot is taken before the drive is touched, so a program that has run out of handles does not
// create or empty a file it could then not use.
Result<uint16_t> create_common(Machine& m, std::string_view path, uint8_t attributes, bool exclusive) {
    if (attributes & (attr::volume | attr::directory))
        return Result<uint16_t>::failure(DosError::access_denied);
    Target t = resolve_target(m, path);
    if (t.error != DosError::none) return Result<uint16_t>::failure(t.error);
    Slot slot = take_slot(m);
    if (slot.error != DosError::none) return Result<uint16_t>::failure(slot.error);
    if (t.device != CharDevice::none)
        return install(m, slot, device_entry(m, t.device, open_mode::read_write), path);
    FileRef ref{};
    storage::DosStamp now = dos_now(m);
    // Bits outside the settable set are dropped without an error, unlike the volume and directory
    // bits, which have already been refused.
    uint8_t a = attributes & storage::kSettableAttributes;
    DosError e = with_critical(m, t.drive, true, DiskArea::directory, [&] {
        return exclusive ? t.fs->create_new(t.components, a, now, ref)
                         : t.fs->create(t.components, a, now, ref);
    });
    if (e != DosError::none) return Result<uint16_t>::failure(e);
    return install(m, slot, file_entry(m, t.drive, open_mode::read_write, ref), path);
}

void fill_dta(FindData& dta, const storage::FindEntry& f) {
    dta.attr = f.attr;
    dta.time = f.time;
    dta.date = f.date;
    dta.size = f.size;
    std::memset(dta.name, 0, sizeof dta.name);
    // One byte less than the field is copied, so the zeroed field keeps a terminator even for the
    // longest name.
    std::memcpy(dta.name, f.name.data(), std::min(f.name.size(), sizeof dta.name - 1));
}

}  // namespace

int handle_sft(Machine& m, uint16_t handle) {
    Jft j = jft_of(m, running_psp(m));
    if (handle >= j.size) return -1;
    uint8_t v = jft_get(m, j, handle);
    // The table byte belongs to the program, so it is checked against the SFT size before it is
    // used as an index. An entry with no references counts as closed.
    if (v >= kSftEntries || dos_state(m).sft[v].refs == 0) return -1;
    return v;
}

namespace {

Result<uint16_t> open_untraced(Machine& m, std::string_view path, uint8_t mode) {
    // The low three bits hold the access; the rest of the mode is kept in the entry, where
    // inherit_handles later looks for the no-inherit bit.
    uint8_t access = mode & 0x07;
    if (access > open_mode::read_write) return Result<uint16_t>::failure(err::invalid_access);
    Target t = resolve_target(m, path);
    if (t.error != DosError::none) return Result<uint16_t>::failure(t.error);
    Slot slot = take_slot(m);
    if (slot.error != DosError::none) return Result<uint16_t>::failure(slot.error);
    if (t.device != CharDevice::none) return install(m, slot, device_entry(m, t.device, mode), path);
    FileRef ref{};
    DosError e =
        with_critical(m, t.drive, false, DiskArea::directory, [&] { return t.fs->open(t.components, ref); });
    if (e != DosError::none) return Result<uint16_t>::failure(e);
    // The attribute is known only once the drive has filled ref. Refusing here needs no clean-up,
    // because neither table has been changed yet.
    if (access != open_mode::read && (ref.attr & attr::read_only))
        return Result<uint16_t>::failure(DosError::access_denied);
    return install(m, slot, file_entry(m, t.drive, mode, ref), path);
}

// The trace's record of a file operation: the name as the program gave it and DOS's result.
template <class R>
R traced(Machine& m, TraceFileOp op, std::string_view name, R result, std::string_view new_name = {}) {
    DosError e;
    // Some services return a bare DosError and others a Result that carries one, so the error is
    // picked out at compile time.
    if constexpr (std::is_same_v<R, DosError>) {
        e = result;
    } else {
        e = result.error;
    }
    std::string text(name);
    // A record has a single text field, so a rename puts both names in it with a zero byte between
    // them.
    if (op == TraceFileOp::rename) {
        text += '\0';
        text += new_name;
    }
    m.trace().record_text(m.now(), TraceKind::file, code(e), uint8_t(op), text);
    return result;
}

}  // namespace

// The open runs while the arguments are evaluated, so the trace record is written after it and
// carries the time at which it ended.
Result<uint16_t> open_file(Machine& m, std::string_view path, uint8_t mode) {
    return traced(m, TraceFileOp::open, path, open_untraced(m, path, mode));
}

Result<uint16_t> create_file(Machine& m, std::string_view path, uint8_t attributes) {
    return traced(m, TraceFileOp::create, path, create_common(m, path, attributes, false));
}

Result<uint16_t> create_new_file(Machine& m, std::string_view path, uint8_t attributes) {
    return traced(m, TraceFileOp::create_new, path, create_common(m, path, attributes, true));
}

// Devices are served before any drive is looked up and do not use the position. For a file, an
// error leaves the position where it was.
Result<uint32_t> read_handle(Machine& m, uint16_t handle, std::span<uint8_t> out) {
    SftEntry* e = entry(m, handle);
    if (!e) return Result<uint32_t>::failure(DosError::invalid_handle);
    if ((e->mode & 0x07) == open_mode::write) return Result<uint32_t>::failure(DosError::access_denied);
    if (e->device != uint8_t(CharDevice::none)) return device_read(m, CharDevice(e->device), out);
    storage::DriveFs* fs = fs_of(m, *e);
    if (!fs) return Result<uint32_t>::failure(DosError::invalid_handle);
    uint32_t done = 0;
    DosError err = with_critical(m, e->drive, false, DiskArea::data,
                                 [&] { return fs->read(e->ref, e->position, out, done); });
    if (err != DosError::none) return Result<uint32_t>::failure(err);
    // The position moves by what was really read: at 100, a request for 50 bytes that yields 20
    // leaves it at 120.
    e->position += done;
    return {DosError::none, done};
}

Result<uint32_t> write_handle(Machine& m, uint16_t handle, std::span<const uint8_t> in) {
    SftEntry* e = entry(m, handle);
    if (!e) return Result<uint32_t>::failure(DosError::invalid_handle);
    if ((e->mode & 0x07) == open_mode::read) return Result<uint32_t>::failure(DosError::access_denied);
    if (e->device != uint8_t(CharDevice::none)) {
        Result<uint32_t> r = device_write(m, CharDevice(e->device), in);
        // The test is on the handle number as well as the device. Handles 1 and 2 start out
        // sharing one console entry, yet only output through handle 1 is echoed, and only the part
        // the device accepted.
        if (handle == 1 && e->device == uint8_t(CharDevice::con) && r.ok())
            echo_stdout(m, std::string_view(reinterpret_cast<const char*>(in.data()), r.value));
        return r;
    }
    storage::DriveFs* fs = fs_of(m, *e);
    if (!fs) return Result<uint32_t>::failure(DosError::invalid_handle);
    uint32_t done = 0;
    DosError err;
    // In DOS a write of no bytes sets the file's length to the current position. At position 100 a
    // longer file is cut to 100 bytes and a shorter one is extended to it; done stays 0, so the
    // position does not move.
    if (in.empty()) {
        err = with_critical(m, e->drive, true, DiskArea::data,
                            [&] { return fs->set_size(e->ref, e->position); });
    } else {
        err = with_critical(m, e->drive, true, DiskArea::data,
                            [&] { return fs->write(e->ref, e->position, in, done); });
    }
    if (err != DosError::none) return Result<uint32_t>::failure(err);
    e->position += done;
    // An empty write sets this too, since it can change the file's size. handle_info reports the
    // flag to the program.
    e->flags |= sft_flag::written;
    return {DosError::none, done};
}

Result<uint32_t> seek_handle(Machine& m, uint16_t handle, int32_t offset, SeekFrom from) {
    SftEntry* e = entry(m, handle);
    if (!e) return Result<uint32_t>::failure(DosError::invalid_handle);
    // The origin can come from a raw register value cast to the enum, so numbers outside its three
    // values have to be refused here.
    if (uint8_t(from) > 2) return Result<uint32_t>::failure(DosError::invalid_function);
    if (e->device != uint8_t(CharDevice::none)) return {DosError::none, 0};
    // From the end of a 100-byte file, an offset of -10 gives 90. A position beyond the end is
    // accepted as well and changes nothing on the drive.
    uint32_t base = from == SeekFrom::start ? 0 : from == SeekFrom::current ? e->position : e->ref.size;
    e->position = base + uint32_t(offset);  // DOS's 32-bit sum: a place before the start wraps
    return {DosError::none, e->position};
}

DosError close_handle(Machine& m, uint16_t handle) {
    int i = handle_sft(m, handle);
    if (i < 0) return DosError::invalid_handle;
    // The handle is freed before the entry is released, so it is gone even when the drive reports
    // an error on closing.
    jft_set(m, jft_of(m, running_psp(m)), handle, kJftUnused);
    return release_sft(m, i);
}

// The new handle points to the same SFT entry, so no second entry is used and a seek through one
// handle moves the other.
Result<uint16_t> dup_handle(Machine& m, uint16_t handle) {
    int i = handle_sft(m, handle);
    if (i < 0) return Result<uint16_t>::failure(DosError::invalid_handle);
    Jft j = jft_of(m, running_psp(m));
    int h = free_jft_slot(m, j);
    if (h < 0) return Result<uint16_t>::failure(DosError::too_many_open_files);
    jft_set(m, j, uint16_t(h), uint8_t(i));
    ++dos_state(m).sft[i].refs;
    return {DosError::none, uint16_t(h)};
}

DosError dup2_handle(Machine& m, uint16_t handle, uint16_t target) {
    int i = handle_sft(m, handle);
    Jft j = jft_of(m, running_psp(m));
    if (i < 0 || target >= j.size) return DosError::invalid_handle;
    // This must come before the close below: closing the target would otherwise drop the very
    // reference that is being duplicated, and with a single handle the file would be closed.
    if (handle == target) return DosError::none;
    // An open target gives up its old entry first, so that entry's count stays equal to the
    // handles pointing to it. This is how a program redirects handle 1 to a file.
    if (handle_sft(m, target) >= 0) close_handle(m, target);
    jft_set(m, j, target, uint8_t(i));
    ++dos_state(m).sft[i].refs;
    return DosError::none;
}

namespace {

DosError delete_untraced(Machine& m, std::string_view path) {
    Target t = resolve_target(m, path);
    if (t.error != DosError::none) return t.error;
    // A device name such as CON resolves without error but has no directory entry that could be
    // removed.
    if (t.device != CharDevice::none) return DosError::access_denied;
    return with_critical(m, t.drive, true, DiskArea::directory, [&] { return t.fs->remove(t.components); });
}

// Both paths are resolved before anything changes, and an error in the old name is reported ahead
// of one in the new.
DosError rename_untraced(Machine& m, std::string_view from, std::string_view to) {
    Target a = resolve_target(m, from);
    if (a.error != DosError::none) return a.error;
    Target b = resolve_target(m, to);
    if (b.error != DosError::none) return b.error;
    if (a.device != CharDevice::none || b.device != CharDevice::none) return DosError::access_denied;
    // A single file system performs the rename within its own directories, so it cannot carry a
    // file over to another drive.
    if (a.drive != b.drive) return DosError::not_same_device;
    return with_critical(m, a.drive, true, DiskArea::directory,
                         [&] { return a.fs->rename(a.components, b.components); });
}

}  // namespace

DosError delete_file(Machine& m, std::string_view path) {
    return traced(m, TraceFileOp::remove, path, delete_untraced(m, path));
}

DosError rename_file(Machine& m, std::string_view from, std::string_view to) {
    return traced(m, TraceFileOp::rename, from, rename_untraced(m, from, to), to);
}

Result<uint8_t> get_attributes(Machine& m, std::string_view path) {
    Target t = resolve_target(m, path);
    if (t.error != DosError::none) return Result<uint8_t>::failure(t.error);
    // Devices report no attributes and succeed, although setting attributes on them is refused.
    if (t.device != CharDevice::none) return {DosError::none, 0};
    uint8_t a = 0;
    DosError e = with_critical(m, t.drive, false, DiskArea::directory,
                               [&] { return t.fs->get_attributes(t.components, a); });
    if (e != DosError::none) return Result<uint8_t>::failure(e);
    return {DosError::none, a};
}

DosError set_attributes(Machine& m, std::string_view path, uint8_t attributes) {
    Target t = resolve_target(m, path);
    if (t.error != DosError::none) return t.error;
    if (t.device != CharDevice::none) return DosError::access_denied;
    return with_critical(m, t.drive, true, DiskArea::directory,
                         [&] { return t.fs->set_attributes(t.components, attributes); });
}

// The stamp comes from the open entry and not from the disk, so a stamp set through any handle
// sharing that entry is seen at once.
Result<storage::DosStamp> get_file_stamp(Machine& m, uint16_t handle) {
    SftEntry* e = entry(m, handle);
    if (!e) return Result<storage::DosStamp>::failure(DosError::invalid_handle);
    if (e->device != uint8_t(CharDevice::none)) return {DosError::none, {e->time, e->date}};
    return {DosError::none, {e->ref.time, e->ref.date}};
}

DosError set_file_stamp(Machine& m, uint16_t handle, storage::DosStamp stamp) {
    SftEntry* e = entry(m, handle);
    if (!e) return DosError::invalid_handle;
    if (e->device != uint8_t(CharDevice::none)) {
        e->time = stamp.time;
        e->date = stamp.date;
        return DosError::none;
    }
    // Only the reference in memory changes here. It is handed to the drive when the last handle to
    // the entry is closed.
    storage::set_file_stamp(e->ref, stamp.time, stamp.date);
    return DosError::none;
}

Result<uint16_t> handle_info(Machine& m, uint16_t handle) {
    SftEntry* e = entry(m, handle);
    if (!e) return Result<uint16_t>::failure(DosError::invalid_handle);
    if (e->device != uint8_t(CharDevice::none)) return {DosError::none, e->info};
    uint16_t info = uint16_t(e->drive & 0x3F);
    // Bit 0x40 means that the file has not been written through this entry. A file on drive C,
    // number 2, gives 0x42 at first and 0x02 after a write.
    if (!(e->flags & sft_flag::written)) info |= 0x40;
    return {DosError::none, info};
}

Result<bool> drive_is_fixed(Machine& m, uint8_t drive) {
    uint8_t d = drive_arg(m, drive);
    if (!kernel(m).drives.exists(d)) return Result<bool>::failure(DosError::invalid_drive);
    return {DosError::none, !storage::drive_removable(d)};
}

Result<uint16_t> drive_attributes(Machine& m, uint8_t drive) {
    uint8_t d = drive_arg(m, drive);
    if (!kernel(m).drives.exists(d)) return Result<uint16_t>::failure(DosError::invalid_drive);
    constexpr uint16_t kRemote = 0x1000;
    // A drive that has a host directory behind it is reported to programs as remote; others report
    // 0.
    return {DosError::none, kernel(m).drives.host_root(d).empty() ? uint16_t(0) : kRemote};
}

Result<uint8_t> logical_drive_map(Machine& m, uint8_t drive) {
    uint8_t d = drive_arg(m, drive);
    if (!kernel(m).drives.exists(d)) return Result<uint8_t>::failure(DosError::invalid_drive);
    // Only A and B can be two letters for one drive, so the other drives answer 0, meaning a
    // single letter.
    if (d > 1) return {DosError::none, 0};
    storage::MediaArea& a = storage::media_area(m);
    uint8_t other = uint8_t(1 - d);
    // The link may be recorded on either of the two drives, so both directions are tested. The
    // answer counts from 1: 1 for A and 2 for B.
    bool shared = a.drive[d].shares == other || a.drive[other].shares == d;
    if (!shared) return {DosError::none, 0};
    return {DosError::none, uint8_t(dos_state(m).shared_ab_letter + 1)};
}

DosError find_first(Machine& m, std::string_view pattern, uint8_t search_attr, FindData& dta) {
    Target t = resolve_target(m, pattern, storage::LastComponent::pattern);
    if (t.error != DosError::none) return t.error;
    // The pattern is the last component and the code below takes it from the back, so an empty
    // list has to be refused first.
    if (t.components.empty()) return DosError::path_not_found;
    // For "C:\SUB\*.TXT" the directory is SUB and the pattern is *.TXT.
    std::vector<storage::Name83> dir(t.components.begin(), t.components.end() - 1);
    storage::Name83 pat = t.components.back();
    storage::FindEntry found;
    std::memset(static_cast<void*>(&dta.state), 0, sizeof dta.state);
    DosError e = with_critical(m, t.drive, false, DiskArea::directory,
                               [&] { return t.fs->find_first(dir, pat, search_attr, dta.state, found); });
    // The owner is the drive number plus 1, which keeps 0 free to mean that no search was started.
    // It is set after the drive call, which works on the same state, and also when nothing was
    // found.
    dta.state.owner = uint8_t(t.drive + 1);
    if (e != DosError::none) return e;
    fill_dta(dta, found);
    return DosError::none;
}

DosError find_next(Machine& m, FindData& dta) {
    uint8_t owner = dta.state.owner;
    // The search state lies in the program's memory and may hold anything, so the owner is checked
    // before it is turned into a drive number.
    if (owner == 0 || owner > kDrives) return DosError::no_more_files;
    uint8_t drive = uint8_t(owner - 1);
    storage::DriveFs* fs = drive_fs(m, drive);
    if (!fs) return DosError::no_more_files;
    storage::FindEntry found;
    DosError e =
        with_critical(m, drive, false, DiskArea::directory, [&] { return fs->find_next(dta.state, found); });
    // The drive call above may alter the state, so the owner is put back for the next call to find
    // its drive.
    dta.state.owner = owner;
    if (e != DosError::none) return e;
    fill_dta(dta, found);
    return DosError::none;
}

FarPtr get_dta(Machine& m) {
    return FarPtr::from_packed(dos_state(m).dta);
}

void set_dta(Machine& m, FarPtr dta) {
    dos_state(m).dta = dta.packed();
}

// The search works on a copy of the DTA. It is stored back even on an error, so that a following
// find_next sees the state this search left behind.
DosError find_first_at_dta(Machine& m, std::string_view pattern, uint8_t search_attr) {
    FarPtr at = get_dta(m);
    FindData d = load<FindData>(m, at);
    DosError e = find_first(m, pattern, search_attr, d);
    store(m, at, d);
    return e;
}

DosError find_next_at_dta(Machine& m) {
    FarPtr at = get_dta(m);
    FindData d = load<FindData>(m, at);
    DosError e = find_next(m, d);
    store(m, at, d);
    return e;
}

DosError make_dir(Machine& m, std::string_view path) {
    Target t = resolve_target(m, path);
    if (t.error != DosError::none) return t.error;
    // No components means the root, which already exists and cannot be made.
    if (t.device != CharDevice::none || t.components.empty()) return DosError::access_denied;
    storage::DosStamp now = dos_now(m);
    return with_critical(m, t.drive, true, DiskArea::directory,
                         [&] { return t.fs->make_dir(t.components, now); });
}

DosError remove_dir(Machine& m, std::string_view path) {
    Target t = resolve_target(m, path);
    if (t.error != DosError::none) return t.error;
    if (t.device != CharDevice::none || t.components.empty()) return DosError::access_denied;
    std::string text = dir_text(t.components);
    // Every program's current directory on this drive is checked, not only the running one's,
    // since a parent may be waiting in the directory. Records with a PSP of 0 are unused.
    for (const ProcRecord& r : dos_state(m).proc) {
        if (r.psp != 0 && text == std::string(r.cwd[t.drive], strnlen(r.cwd[t.drive], kCurDirSize)))
            return DosError::current_directory;
    }
    return with_critical(m, t.drive, true, DiskArea::directory,
                         [&] { return t.fs->remove_dir(t.components); });
}

// This sets the running program's directory on the path's drive and does not make that drive
// current, so "D:\SUB" leaves a program on C where it was.
DosError change_dir(Machine& m, std::string_view path) {
    Target t = resolve_target(m, path);
    if (t.error != DosError::none) return t.error;
    if (t.device != CharDevice::none) return DosError::path_not_found;
    DosError e =
        with_critical(m, t.drive, false, DiskArea::directory, [&] { return t.fs->check_dir(t.components); });
    if (e != DosError::none) return e;
    std::string text = dir_text(t.components);
    // The text must be shorter than the field so that a zero byte remains after it. Both this
    // check and the one on the drive come before the old directory is overwritten.
    if (text.size() >= size_t(kCurDirSize)) return DosError::path_not_found;
    ProcRecord& r = current_proc(m);
    std::memset(r.cwd[t.drive], 0, kCurDirSize);
    std::memcpy(r.cwd[t.drive], text.data(), text.size());
    return DosError::none;
}

// The text has no drive and no leading backslash, so the root comes back as an empty string.
Result<std::string> current_dir(Machine& m, uint8_t drive) {
    uint8_t d = drive_arg(m, drive);
    if (!kernel(m).drives.exists(d)) return Result<std::string>::failure(DosError::invalid_drive);
    ProcRecord& r = current_proc(m);
    return {DosError::none, std::string(r.cwd[d], strnlen(r.cwd[d], kCurDirSize))};
}

uint8_t current_drive(Machine& m) {
    return current_proc(m).drive;
}

uint8_t set_current_drive(Machine& m, uint8_t drive) {
    DosKernel& k = kernel(m);
    // A drive that does not exist is ignored without an error; a caller finds out by asking for
    // the current drive afterwards.
    if (drive < kDrives && k.drives.exists(drive)) current_proc(m).drive = drive;
    // The result is the highest drive in use counted from 1, but at least 5. With A and C it is 5,
    // and with G, number 6, it is 7.
    uint8_t last = 5;
    for (uint8_t d = 0; d < kDrives; ++d) {
        if (k.drives.exists(d)) last = std::max<uint8_t>(last, uint8_t(d + 1));
    }
    return last;
}

Result<storage::FreeSpace> disk_free(Machine& m, uint8_t drive) {
    uint8_t d = drive_arg(m, drive);
    storage::DriveFs* fs = drive_fs(m, d);
    if (!fs) return Result<storage::FreeSpace>::failure(DosError::invalid_drive);
    storage::FreeSpace f;
    DosError e = with_critical(m, d, false, DiskArea::fat, [&] { return fs->free_space(f); });
    if (e != DosError::none) return Result<storage::FreeSpace>::failure(e);
    return {DosError::none, f};
}

// Entries 0 to 2 are overwritten without being released, so this belongs at a point where the file
// table holds nothing that still has to be closed.
void open_standard_handles(Machine& m, Psp& psp) {
    DosState& s = dos_state(m);
    SftEntry aux = device_entry(m, CharDevice::aux, open_mode::read_write);
    SftEntry con = device_entry(m, CharDevice::con, open_mode::read_write);
    SftEntry prn = device_entry(m, CharDevice::prn, open_mode::read_write);
    // device_entry has put the running program in as owner; 0 detaches the standard devices from
    // it.
    aux.owner = con.owner = prn.owner = 0;
    // Handles 0, 1 and 2 all point to this one entry, so it needs three references. With fewer,
    // closing one or two of them would free the console for the others.
    con.refs = 3;
    // These entries do not go through install, so their names are set here; without them a fault
    // on CON, AUX or PRN could not match a standard handle.
    file_fault_name("AUX", aux.name);
    file_fault_name("CON", con.name);
    file_fault_name("PRN", prn.name);
    s.sft[0] = aux;
    s.sft[1] = con;
    s.sft[2] = prn;
    std::memset(psp.jft, kJftUnused, sizeof psp.jft);
    psp.jft[0] = psp.jft[1] = psp.jft[2] = 1;
    psp.jft[3] = 0;
    psp.jft[4] = 2;
}

void inherit_handles(Machine& m, uint16_t parent, Psp& child) {
    DosState& s = dos_state(m);
    std::memset(child.jft, kJftUnused, sizeof child.jft);
    Jft j = jft_of(m, parent);
    // The child's own table has kJftSize slots, so handles above that are not passed on even if
    // the parent has enlarged its table.
    for (uint16_t h = 0; h < std::min<uint16_t>(j.size, kJftSize); ++h) {
        uint8_t v = jft_get(m, j, h);
        if (v >= kSftEntries || s.sft[v].refs == 0 || (s.sft[v].mode & open_mode::no_inherit)) continue;
        // The child gets the same handle number, and a handle marked as not inherited leaves a
        // gap. The shared entry gains a reference, so the file stays open until both programs have
        // closed it.
        child.jft[h] = v;
        ++s.sft[v].refs;
    }
}

// The PSP is passed in because it need not be the running one, so close_handle, which looks only
// at the running program, cannot be used here.
void close_all_handles(Machine& m, uint16_t psp) {
    Jft j = jft_of(m, psp);
    for (uint16_t h = 0; h < j.size; ++h) {
        uint8_t v = jft_get(m, j, h);
        if (v == kJftUnused) continue;
        jft_set(m, j, h, kJftUnused);
        // Errors from the drive are dropped, so one file that fails to close does not keep the
        // remaining handles open.
        if (v < kSftEntries) release_sft(m, v);
    }
}

// Entries are forgotten without being closed on their drives, and the handle tables of programs
// are left alone. Files whose directory entries must be written have to be closed before this.
void reset_file_table(Machine& m) {
    DosState& s = dos_state(m);
    std::memset(static_cast<void*>(s.sft), 0, sizeof s.sft);
}

}  // namespace pcsim::dos
