#pragma once
// What the command processor asks of DOS. The program's own build answers through INT 21h and
// DOS's EXEC (int21_dos.hpp); the tests answer from memory. Paths are handed on as the user typed
// them: DOS resolves them against the current drive and directory.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/dos_attributes.hpp"
#include "platform/storage/dos_errors.hpp"

namespace pcsim::command {

using storage::DosError;

namespace attr = storage::attr;

struct DirEntry {
    std::string name;  // "NAME.EXT"
    uint8_t attr = 0;
    uint32_t size = 0;
    uint16_t time = 0;  // DOS packed stamps
    uint16_t date = 0;
};

enum class ExecStatus : uint8_t {
    ran,        // the program ran; exit code and termination type are valid
    not_found,  // no such file
    failed,     // it could not be started (not a program, no memory, ...)
};

struct ExecResult {
    ExecStatus status = ExecStatus::failed;
    uint8_t exit_code = 0;
    uint8_t term_type = 0;  // 0 normal, 1 Ctrl-C, 2 critical-error abort, 3 resident
};

enum class RedirectMode : uint8_t { read, write, append };

// How a file copy writes its target: a copy (created or truncated, with the source's date and
// time), or a part of a joined file (the first creates or truncates it, the others go on at its end;
// the joined file is stamped when it is closed, as a new file is).
enum class CopyInto : uint8_t { copy, join_first, join_next };

// What a file copy ran into: the error, and whether it came from the source (else the target).
struct CopyResult {
    DosError error = DosError::none;
    bool in_source = false;
};

class DosApi {
  public:
    virtual ~DosApi() = default;

    // Standard output and input (handles 1 and 0): redirection applies to both.
    virtual void write_out(std::string_view bytes) = 0;
    // A line without its end: DOS's buffered keyboard input (which echoes it) while standard input is
    // the console, else a line of the file; nothing at the end of a redirected input.
    virtual std::optional<std::string> read_line() = 0;
    // One character of standard input without echo; nothing at the end of a redirected input.
    virtual std::optional<char> read_key() = 0;
    virtual void clear_screen() = 0;

    virtual uint8_t current_drive() = 0;  // 0 = A
    // False when the letter names no drive.
    virtual bool select_drive(uint8_t drive) = 0;
    virtual bool drive_exists(uint8_t drive) = 0;
    // The drive's current directory below its root without a leading "\" ("" for the root).
    virtual DosError current_dir(uint8_t drive, std::string& out) = 0;
    virtual DosError change_dir(std::string_view path) = 0;
    virtual DosError make_dir(std::string_view path) = 0;
    virtual DosError remove_dir(std::string_view path) = 0;
    virtual DosError remove_file(std::string_view path) = 0;
    virtual DosError rename(std::string_view from, std::string_view to) = 0;
    virtual DosError get_attributes(std::string_view path, uint8_t& attributes) = 0;
    // Find-first and find-next to the end: every entry the pattern and the attribute find.
    virtual DosError find(std::string_view pattern, uint8_t search_attr, std::vector<DirEntry>& out) = 0;
    virtual DosError read_file(std::string_view path, std::string& data) = 0;
    // Copies a file in bounded blocks.
    virtual CopyResult copy_file(std::string_view from, std::string_view to, CopyInto into) = 0;
    // The label of the drive's volume; empty when it has none.
    virtual DosError volume_label(uint8_t drive, std::string& label) = 0;
    virtual DosError free_space(uint8_t drive, uint64_t& bytes) = 0;
    virtual void version(int& major, int& minor) = 0;

    // Points a standard handle (0 or 1) at a file or device; `saved` is what restore puts back.
    virtual DosError redirect(int handle, std::string_view path, RedirectMode mode, int& saved) = 0;
    virtual void restore(int handle, int saved) = 0;

    // Runs the program (a path that names its file, extension included) with its command tail
    // and waits for it; the program's C runtime makes its arguments of the tail.
    virtual ExecResult exec(std::string_view program, std::string_view tail) = 0;

    // The processor's own environment: names are matched without regard to case.
    virtual std::optional<std::string> env_get(std::string_view name) = 0;
    // Sets (or with an empty value removes) a variable; false when the environment is full.
    virtual bool env_set(std::string_view name, std::string_view value) = 0;
    // Every "NAME=value" string in order.
    virtual std::vector<std::string> env_list() = 0;
};

}  // namespace pcsim::command
