/*
 * Reads and edits the running program's environment block in the machine's memory. Each operation
 * finds the block through the current PSP and decodes it into a list of strings; a change is made
 * in that list and the whole block is written back. Nothing is cached, so changes the program
 * makes to its own memory are seen by the next call. The block never grows: its memory block sets
 * the limit.
 */
#include "platform/dos/environment.hpp"

#include <cctype>

#include "platform/dos/dos_state.hpp"
#include "platform/dos/mem_io.hpp"
#include "platform/dos/memory_blocks.hpp"
#include "platform/dos/process.hpp"
#include "platform/dos/records.hpp"

namespace pcsim::dos {
namespace {

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The casts matter: toupper is undefined for the negative values a plain char can have.
        if (std::toupper(uint8_t(a[i])) != std::toupper(uint8_t(b[i]))) return false;
    }
    return true;
}

// Zero means no program or a program without an environment; callers must test for it before using
// the segment.
uint16_t env_segment(Machine& m) {
    ensure_program(m);
    uint16_t psp = dos_state(m).current_psp;
    if (psp == 0) return 0;
    return load<Psp>(m, seg_ptr(psp)).environment;
}

size_t capacity_of(Machine& m, uint16_t seg) {
    // Block sizes are in paragraphs of 16 bytes, so 10 paragraphs hold 160 bytes.
    return size_t(block_size(m, seg)) * 16;
}

}  // namespace

int find_var(const std::vector<std::string>& vars, std::string_view name) {
    for (size_t i = 0; i < vars.size(); ++i) {
        std::string_view v = vars[i];
        size_t eq = v.find('=');
        // Without an "=", eq is npos and the whole string counts as the name. The first match wins
        // if a name occurs twice.
        if (same_name(v.substr(0, eq), name)) return int(i);
    }
    return -1;
}

// Lays out the strings, an empty string, a 16-bit count of 1 with its low byte first, and the
// program path. "A=1" with "C:\X.EXE" takes 4 + 1 + 2 + 9 = 16 bytes.
std::string encode_environment(const std::vector<std::string>& vars, std::string_view program) {
    std::string out;
    for (const std::string& v : vars) {
        out += v;
        out.push_back('\0');
    }
    out.push_back('\0');
    out.push_back('\x01');
    out.push_back('\0');
    out += program;
    out.push_back('\0');
    return out;
}

EnvBlock decode_environment(Machine& m, uint16_t segment, size_t capacity) {
    EnvBlock b;
    std::string bytes = read_bytes(m, seg_ptr(segment), std::min(capacity, kMaxEnvironmentSize));
    size_t pos = 0;
    while (pos < bytes.size() && bytes[pos] != '\0') {
        size_t end = bytes.find('\0', pos);
        if (end == std::string::npos) return b;  // no end inside the block: what was read stands
        b.vars.push_back(bytes.substr(pos, end - pos));
        pos = end + 1;
    }
    pos += 1;  // the empty string that ends the list
    // The path is taken only after a count of exactly 1 and when its NUL lies within the bytes
    // read; otherwise program stays empty.
    if (pos + 2 <= bytes.size() && bytes[pos] == '\x01' && bytes[pos + 1] == '\0') {
        size_t start = pos + 2;
        size_t end = bytes.find('\0', start);
        if (end != std::string::npos) b.program = bytes.substr(start, end - start);
    }
    return b;
}

std::optional<std::string> get_env(Machine& m, std::string_view name) {
    uint16_t seg = env_segment(m);
    if (seg == 0) return std::nullopt;
    EnvBlock b = decode_environment(m, seg, capacity_of(m, seg));
    int i = find_var(b.vars, name);
    if (i < 0) return std::nullopt;
    const std::string& v = b.vars[size_t(i)];
    // Split at the first "=", so "X=a=b" gives "a=b".
    return v.substr(v.find('=') + 1);
}

std::vector<std::string> environment(Machine& m) {
    uint16_t seg = env_segment(m);
    if (seg == 0) return {};
    return decode_environment(m, seg, capacity_of(m, seg)).vars;
}

std::string program_path(Machine& m) {
    uint16_t seg = env_segment(m);
    if (seg == 0) return "";
    return decode_environment(m, seg, capacity_of(m, seg)).program;
}

EnvError set_env(Machine& m, std::string_view name, std::string_view value) {
    // An "=" in the name would shift the split when read back, and a NUL would end the string
    // early.
    if (name.empty() || name.find('=') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos || value.find('\0') != std::string_view::npos) {
        return EnvError::bad_name;
    }
    uint16_t seg = env_segment(m);
    if (seg == 0) return EnvError::no_environment;
    size_t capacity = capacity_of(m, seg);
    EnvBlock b = decode_environment(m, seg, capacity);
    int i = find_var(b.vars, name);
    std::string entry = std::string(name) + "=" + std::string(value);
    // An empty value removes the variable; removing one that is not there succeeds without
    // writing.
    if (value.empty()) {
        if (i < 0) return EnvError::none;
        b.vars.erase(b.vars.begin() + i);
    } else if (i >= 0) {
        b.vars[size_t(i)] = entry;
    } else {
        b.vars.push_back(entry);
    }
    std::string bytes = encode_environment(b.vars, b.program);
    // Tested before any byte is written, so a full block keeps its old contents. The path counts
    // too: with 160 bytes, a result of 160 fits and 161 does not.
    if (bytes.size() > capacity) return EnvError::full;
    write_bytes(m, seg_ptr(seg), bytes);
    return EnvError::none;
}

EnvError put_env(Machine& m, std::string_view assignment) {
    size_t eq = assignment.find('=');
    if (eq == std::string_view::npos) return EnvError::bad_name;
    // "NAME=" passes an empty value and so deletes the variable, while "=X" is refused by set_env
    // for its empty name.
    return set_env(m, assignment.substr(0, eq), assignment.substr(eq + 1));
}

size_t environment_capacity(Machine& m) {
    uint16_t seg = env_segment(m);
    return seg ? capacity_of(m, seg) : 0;
}

}  // namespace pcsim::dos
