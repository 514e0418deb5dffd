/*
 * Carries out the shell's DOS requests on the simulated machine, translating between the shell's
 * types and the machine's DOS calls. Input and output go through handles 0 and 1, so redirect and
 * restore affect reading and writing without either knowing. Line and key input first check
 * whether handle 0 is still the console, because a file needs a different way of reading. A Ctrl-C
 * hook, once installed, stays in place except while exec runs a program, and calls back only
 * during console line input.
 */
#include "tools/command/machine_dos.hpp"

#include <algorithm>
#include <cstring>

#include "platform/dos/command_line.hpp"
#include "platform/dos/console.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/environment.hpp"
#include "platform/dos/exec.hpp"
#include "platform/dos/file_services.hpp"
#include "platform/dos/layout.hpp"
#include "platform/dos/mem_io.hpp"
#include "platform/dos/process.hpp"
#include "platform/dos/records.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim::command {

namespace {

constexpr uint16_t kDeviceBit = 0x80;  // IOCTL information: a device, not a file
constexpr uint16_t kStdinDevice = 0x01;
constexpr uint8_t kMaxLine = 127;
constexpr size_t kCopyBlock = 32 * 1024;  // COPY's buffer

// A line ended by LF (a CR before it dropped); nothing at the end of the input.
std::optional<std::string> read_handle_line(Machine& m, uint16_t handle) {
    // Reading a byte at a time leaves the handle just past the LF, so whoever reads it next starts
    // at the following line. An empty line returns "", a last line without LF is still returned,
    // and nullopt means that nothing was read before the end or the 0x1A.
    std::string line;
    bool any = false;
    for (;;) {
        uint8_t c = 0;
        dos::Result<uint32_t> r = dos::read_handle(m, handle, {&c, 1});
        if (!r.ok() || r.value == 0 || c == 0x1A) break;
        any = true;
        if (c == '\n') break;
        line += char(c);
    }
    if (!any) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// Opens the target of a copy: created (or truncated), or opened at its end to append.
dos::Result<uint16_t> open_target(Machine& m, std::string_view path, bool append) {
    // Appending to a file that does not exist creates it; other open errors go back to the caller.
    // The handle returned is the caller's to close.
    if (!append) return dos::create_file(m, path);
    dos::Result<uint16_t> h = dos::open_file(m, path, dos::open_mode::write);
    if (!h.ok() && h.error == DosError::file_not_found) return dos::create_file(m, path);
    if (h.ok()) dos::seek_handle(m, h.value, 0, dos::SeekFrom::end);
    return h;
}

}  // namespace

// Both bits are needed: a device other than standard input lacks the second and is read like a
// file.
bool MachineDos::input_is_console() {
    dos::Result<uint16_t> info = dos::handle_info(m_, 0);
    return info.ok() && (info.value & kDeviceBit) && (info.value & kStdinDevice);
}

// Rewrites the current process's environment in a block of the new size, and returns false with
// the old one still in use if the strings do not fit or no new block can be had.
bool MachineDos::resize_environment(size_t bytes) {
    // Memory is given out in 16-byte paragraphs, so the size is rounded up before it is limited:
    // 257 becomes 272, or 17 paragraphs, and 100 becomes 112 and then the minimum of 160.
    bytes = std::clamp<size_t>((bytes + 15) / 16 * 16, 160, dos::kMaxEnvironmentSize);
    uint16_t psp = dos::current_psp(m_);
    dos::Psp p = dos::load<dos::Psp>(m_, dos::seg_ptr(psp));
    uint16_t old_seg = p.environment;
    uint16_t paragraphs = uint16_t(bytes / 16);
    // The contents are copied out before any memory call, since resizing or moving the block comes
    // next. The program path is encoded along with the strings and counts towards the size.
    std::string block = dos::encode_environment(dos::environment(m_), dos::program_path(m_));
    if (block.size() > bytes) return false;
    // Resizing in place is tried first because the segment stored in the PSP then stays valid.
    // Zeros fill the rest of the block and wipe what it held before.
    if (old_seg && dos::resize_memory(m_, old_seg, paragraphs).error == dos::MemError::none) {
        dos::write_bytes(m_, dos::seg_ptr(old_seg), block + std::string(bytes - block.size(), '\0'));
        return true;
    }
    dos::MemResult fresh = dos::allocate_memory(m_, paragraphs);
    if (fresh.error != dos::MemError::none) return false;
    dos::write_bytes(m_, dos::seg_ptr(fresh.segment), block + std::string(bytes - block.size(), '\0'));
    p.environment = fresh.segment;
    // The PSP is pointed at the new block before the old one is freed, so it does not name
    // released memory in between.
    dos::store(m_, dos::seg_ptr(psp), p);
    if (old_seg) dos::free_memory(m_, old_seg);
    return true;
}

void MachineDos::catch_ctrl_c(std::function<void()> on_break) {
    // DOS has echoed ^C and dropped the type-ahead; returning with carry clear resumes the call.
    catching_ = true;
    on_break_ = std::move(on_break);
    break_hook_ = m_.hook_vector(0x23, [this](Regs& r, const Chain&) {
        // The callback runs only while read_line waits at the console; a Ctrl-C at another time is
        // swallowed and the interrupted call goes on.
        if (reading_line_ && on_break_) on_break_();
        r.set_cf(false);
    });
}

void MachineDos::write_out(std::string_view bytes) {
    dos::write_handle(m_, 1, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

// The flag must surround just the console read, as the Ctrl-C hook looks at it to decide whether
// to call back.
std::optional<std::string> MachineDos::read_line() {
    if (!input_is_console()) return read_handle_line(m_, 0);
    reading_line_ = true;
    std::string line = dos::con_read_line(m_, kMaxLine);
    reading_line_ = false;
    write_out("\n");  // buffered input echoes the CR alone
    return line;
}

// A redirected input supplies its next byte as the key, so a file can answer a prompt; nullopt
// tells the caller that it has run out or failed.
std::optional<char> MachineDos::read_key() {
    if (input_is_console()) return char(dos::con_read_byte(m_, true));
    uint8_t c = 0;
    dos::Result<uint32_t> r = dos::read_handle(m_, 0, {&c, 1});
    if (!r.ok() || r.value == 0) return std::nullopt;
    return char(c);
}

void MachineDos::clear_screen() {
    Regs r;
    r.set_ah(0x0F);  // the active page in BH, columns in AH
    m_.intr(0x10, r);
    uint8_t page = r.bh(), cols = r.ah();
    // This BIOS data byte holds the number of the last row, not the count: 24 for 25 lines. It
    // needs no subtraction, unlike the columns, and 0 falls back to 24.
    uint8_t rows = m_.peek8({0x40, 0x84});
    Regs s;
    // AH 06h with AL 0 blanks the whole window from row 0, column 0 to DH, DL, filling it with
    // attribute 07h. It does not move the cursor, so that is done separately below on the active
    // page.
    s.set_ax(0x0600);
    s.set_bh(0x07);
    s.set_cx(0);
    s.set_dh(rows ? rows : 24);
    s.set_dl(uint8_t(cols ? cols - 1 : 79));
    m_.intr(0x10, s);
    Regs c;
    c.set_ah(0x02);
    c.set_bh(page);
    c.set_dx(0);
    m_.intr(0x10, c);
}

uint8_t MachineDos::current_drive() {
    return dos::current_drive(m_);
}

bool MachineDos::drive_exists(uint8_t drive) {
    // The DOS call numbers drives from 1 for A and takes 0 as the current drive, hence the + 1.
    // Only an invalid-drive error counts as absence; a drive with some other trouble still exists.
    return dos::current_dir(m_, uint8_t(drive + 1)).error != DosError::invalid_drive;
}

bool MachineDos::select_drive(uint8_t drive) {
    if (!drive_exists(drive)) return false;
    dos::set_current_drive(m_, drive);
    // Reads the drive back, so success means that the change really took effect.
    return dos::current_drive(m_) == drive;
}

DosError MachineDos::current_dir(uint8_t drive, std::string& out) {
    dos::Result<std::string> r = dos::current_dir(m_, uint8_t(drive + 1));
    out = r.value;
    return r.error;
}

DosError MachineDos::change_dir(std::string_view path) {
    return dos::change_dir(m_, path);
}

DosError MachineDos::make_dir(std::string_view path) {
    return dos::make_dir(m_, path);
}

DosError MachineDos::remove_dir(std::string_view path) {
    return dos::remove_dir(m_, path);
}

DosError MachineDos::remove_file(std::string_view path) {
    return dos::delete_file(m_, path);
}

DosError MachineDos::rename(std::string_view from, std::string_view to) {
    return dos::rename_file(m_, from, to);
}

DosError MachineDos::get_attributes(std::string_view path, uint8_t& attributes) {
    dos::Result<uint8_t> r = dos::get_attributes(m_, path);
    attributes = r.value;
    return r.error;
}

DosError MachineDos::find(std::string_view pattern, uint8_t search_attr, std::vector<DirEntry>& out) {
    out.clear();
    dos::FindData dta{};
    DosError e = dos::find_first(m_, pattern, search_attr, dta);
    for (; e == DosError::none; e = dos::find_next(m_, dta)) {
        DirEntry d;
        // The length is bounded by the field, so a name that fills it without a closing zero is
        // still read correctly.
        d.name.assign(dta.name, strnlen(dta.name, sizeof dta.name));
        d.attr = dta.attr;
        d.size = dta.size;
        d.time = dta.time;
        d.date = dta.date;
        out.push_back(std::move(d));
    }
    // Running out of matches is the normal end once something was found. With no match the error
    // is passed on, and a different error in mid-search is returned although `out` already holds
    // entries.
    return e == DosError::no_more_files && !out.empty() ? DosError::none : e;
}

DosError MachineDos::read_file(std::string_view path, std::string& data) {
    dos::Result<uint16_t> h = dos::open_file(m_, path, dos::open_mode::read);
    if (!h.ok()) return h.error;
    // Cleared only after the open succeeds, so a file that cannot be opened leaves the caller's
    // data untouched; a failed read leaves what was read so far.
    data.clear();
    uint8_t buf[4096];
    for (;;) {
        dos::Result<uint32_t> r = dos::read_handle(m_, h.value, buf);
        if (!r.ok()) {
            dos::close_handle(m_, h.value);
            return r.error;
        }
        if (r.value == 0) break;
        data.append(reinterpret_cast<const char*>(buf), r.value);
    }
    return dos::close_handle(m_, h.value);
}

// Copies block by block and returns the first error, with a flag that is true when the source
// failed and false when the target did. Both handles are closed on the way out, also after an
// error.
CopyResult MachineDos::copy_file(std::string_view from, std::string_view to, CopyInto into) {
    dos::Result<uint16_t> in = dos::open_file(m_, from, dos::open_mode::read);
    if (!in.ok()) return {in.error, true};
    dos::Result<storage::DosStamp> stamp = dos::get_file_stamp(m_, in.value);
    dos::Result<uint16_t> out = open_target(m_, to, into == CopyInto::join_next);
    if (!out.ok()) {
        dos::close_handle(m_, in.value);
        return {out.error, false};
    }
    CopyResult result;
    std::vector<uint8_t> buf(kCopyBlock);
    for (;;) {
        dos::Result<uint32_t> r = dos::read_handle(m_, in.value, buf);
        if (!r.ok()) {
            result = {r.error, true};
            break;
        }
        if (r.value == 0) break;
        dos::Result<uint32_t> w = dos::write_handle(m_, out.value, std::span(buf).first(r.value));
        // DOS reports a full disk as a short write without an error, so the count is compared too
        // and a shortfall becomes write_fault.
        if (!w.ok() || w.value != r.value) {
            result = {w.ok() ? DosError::write_fault : w.error, false};
            break;
        }
    }
    // A device target (NUL, PRN) takes no stamp; that is no error.
    if (into == CopyInto::copy && stamp.ok()) dos::set_file_stamp(m_, out.value, stamp.value);
    dos::close_handle(m_, in.value);
    DosError closed = dos::close_handle(m_, out.value);
    // Closing can fail as well, but its error is reported only when no earlier one would be hidden
    // by it.
    if (result.error == DosError::none && closed != DosError::none) result = {closed, false};
    return result;
}

DosError MachineDos::volume_label(uint8_t drive, std::string& label) {
    dos::FindData dta{};
    std::string pattern = std::string(1, char('A' + drive)) + ":\\*.*";
    DosError e = dos::find_first(m_, pattern, 0x08, dta);
    label.clear();
    if (e == DosError::none) {
        for (size_t i = 0; i < sizeof dta.name && dta.name[i]; ++i) {
            // Labels come back in file-name form with a dot after the eighth character; dropping
            // it turns HARDDISK.ONE into HARDDISKONE.
            if (dta.name[i] != '.') label += dta.name[i];
        }
        return DosError::none;
    }
    // A disk without a label is no error: the caller gets success and an empty string.
    return e == DosError::no_more_files || e == DosError::file_not_found ? DosError::none : e;
}

DosError MachineDos::free_space(uint8_t drive, uint64_t& bytes) {
    dos::Result<storage::FreeSpace> r = dos::disk_free(m_, uint8_t(drive + 1));
    // The first factor is widened so that the product is computed in 64 bits: 50000 clusters of 4
    // sectors of 512 bytes make 102400000.
    bytes = uint64_t(r.value.free_clusters) * r.value.sectors_per_cluster * r.value.bytes_per_sector;
    return r.error;
}

void MachineDos::version(int& major, int& minor) {
    major = dos::kDosMajor;
    minor = dos::kDosMinor;
}

// Points a standard handle at a file and hands back a duplicate of what it was before, which the
// caller must give to restore. On an error from the open or the duplication, the handle and
// `saved` are unchanged.
DosError MachineDos::redirect(int handle, std::string_view path, RedirectMode mode, int& saved) {
    dos::Result<uint16_t> h;
    if (mode == RedirectMode::read) {
        h = dos::open_file(m_, path, dos::open_mode::read);
    } else if (mode == RedirectMode::append) {
        h = dos::open_file(m_, path, dos::open_mode::write);
        if (h.ok()) {
            dos::seek_handle(m_, h.value, 0, dos::SeekFrom::end);
        } else if (h.error == DosError::file_not_found) {
            h = dos::create_file(m_, path);
        }
    } else {
        h = dos::create_file(m_, path);
    }
    if (!h.ok()) return h.error;
    dos::Result<uint16_t> copy = dos::dup_handle(m_, uint16_t(handle));
    if (!copy.ok()) {
        dos::close_handle(m_, h.value);
        return copy.error;
    }
    dos::dup2_handle(m_, h.value, uint16_t(handle));
    // After dup2 the standard handle refers to the file by itself, so the handle from the open is
    // surplus and would otherwise stay in use.
    dos::close_handle(m_, h.value);
    saved = copy.value;
    return DosError::none;
}

void MachineDos::restore(int handle, int saved) {
    dos::dup2_handle(m_, uint16_t(saved), uint16_t(handle));
    // The duplicate is used up here, so a saved value can be restored only once.
    dos::close_handle(m_, uint16_t(saved));
}

ExecResult MachineDos::exec(std::string_view program, std::string_view tail) {
    std::vector<std::string> args = dos::split_command_tail(tail);
    // The program runs without the shell's Ctrl-C hook. It is installed again afterwards whether
    // or not the program started, and moving the callback out is fine because catch_ctrl_c stores
    // it back in the same member.
    if (catching_) m_.unhook(break_hook_);
    dos::ExecResult r = dos::exec(m_, program, args);
    if (catching_) catch_ctrl_c(std::move(on_break_));
    ExecResult out;
    switch (r.error) {
        case dos::StartError::none:
            out.status = ExecStatus::ran;
            break;
        case dos::StartError::file_not_found:
        case dos::StartError::path_not_found:
            out.status = ExecStatus::not_found;
            break;
        // The file was not reported missing but could not be started, which the caller can tell
        // apart from not_found.
        default:
            out.status = ExecStatus::failed;
            break;
    }
    out.exit_code = r.exit_code;
    out.term_type = uint8_t(r.term);
    return out;
}

std::optional<std::string> MachineDos::env_get(std::string_view name) {
    return dos::get_env(m_, name);
}

bool MachineDos::env_set(std::string_view name, std::string_view value) {
    // False means only that the environment is full.
    return dos::set_env(m_, name, value) != dos::EnvError::full;
}

std::vector<std::string> MachineDos::env_list() {
    return dos::environment(m_);
}

}  // namespace pcsim::command
