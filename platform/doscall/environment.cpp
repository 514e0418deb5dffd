/*
 * Every function here parses the environment block afresh from simulated memory through
 * read_block, so a change the program makes itself is seen at the next call. The getters hand back
 * copies of the parsed pieces. set_env edits the parsed list, has encode lay out the whole block
 * again and writes it back in one copy; put_env only splits its text and goes through set_env.
 */
#include "platform/doscall/environment.hpp"

#include <algorithm>
#include <cctype>

#include "platform/doscall/far_memory.hpp"
#include "platform/doscall/process.hpp"
#include "platform/machine/program_io.hpp"

namespace pcsim::doscall {
namespace {

constexpr uint16_t kPspEnvironment = 0x2C;
constexpr uint16_t kMcbSize = 3;
constexpr size_t kLargestBlock = 32768;

struct Block {
    uint16_t segment = 0;
    size_t size = 0;
    std::vector<std::string> vars;
    std::string program;
};

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast keeps characters above 7Fh from reaching toupper as negative values, for
               // which it is undefined.
               return std::toupper(uint8_t(x)) == std::toupper(uint8_t(y));
           });
}

std::string_view name_of(std::string_view var) {
    return var.substr(0, var.find('='));
}

// The block as it stands; segment 0 when the program has none. Reading stops at the block's end.
Block read_block() {
    Block b;
    b.segment = peekw({psp(), kPspEnvironment});
    if (b.segment == 0) return b;
    // The memory control block lies one paragraph below, and its size word counts paragraphs:
    // 0020h gives 512 bytes.
    b.size = size_t(peekw({uint16_t(b.segment - 1), kMcbSize})) * 16;
    std::string bytes(std::min(b.size, kLargestBlock), '\0');
    copy_from_far({b.segment, 0}, {reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()});
    size_t pos = 0;
    while (pos < bytes.size() && bytes[pos] != '\0') {
        size_t end = bytes.find('\0', pos);
        if (end == std::string::npos) return b;
        b.vars.push_back(bytes.substr(pos, end - pos));
        pos = end + 1;
    }
    // Steps over the empty string's NUL. With "A=1" as the one variable, the list ends at offset
    // 4, the word 0001h is at 5 and the path starts at 7.
    pos += 1;
    if (pos + 2 <= bytes.size() && bytes[pos] == '\x01' && bytes[pos + 1] == '\0') {
        size_t end = bytes.find('\0', pos + 2);
        if (end != std::string::npos) b.program = bytes.substr(pos + 2, end - pos - 2);
    }
    return b;
}

std::string encode(const Block& b) {
    std::string out;
    for (const std::string& v : b.vars) {
        out += v;
        out.push_back('\0');
    }
    // The length is given because the literal holds NULs: the first ends the list, the other two
    // bytes are the word, low byte first.
    out += std::string("\0\x01\0", 3);
    out += b.program;
    out.push_back('\0');
    return out;
}

std::vector<std::string>::iterator find_var(Block& b, std::string_view name) {
    return std::find_if(b.vars.begin(), b.vars.end(),
                        [&](const std::string& v) { return same_name(name_of(v), name); });
}

}  // namespace

std::optional<std::string> get_env(std::string_view name) {
    Block b = read_block();
    auto it = find_var(b, name);
    if (it == b.vars.end()) return std::nullopt;
    // For an entry without '=', npos + 1 wraps to 0 and the whole text comes back.
    return it->substr(it->find('=') + 1);
}

std::vector<std::string> environment() {
    return read_block().vars;
}

std::string program_path() {
    return read_block().program;
}

Error set_env(std::string_view name, std::string_view value) {
    if (name.empty() || name.find_first_of(std::string_view("=\0", 2)) != std::string_view::npos ||
        value.find('\0') != std::string_view::npos) {
        return Error::bad_name;
    }
    Block b = read_block();
    if (b.segment == 0) return Error::no_environment;
    auto it = find_var(b, name);
    std::string entry = std::string(name) + "=" + std::string(value);
    if (value.empty()) {
        if (it == b.vars.end()) return Error::none;
        b.vars.erase(it);
    } else if (it != b.vars.end()) {
        *it = entry;
    } else {
        b.vars.push_back(entry);
    }
    std::string bytes = encode(b);
    // Must come before the copy, which overwrites the old block. "A=1" with the path C:\X.EXE
    // takes 4 + 3 + 8 + 1 = 16 bytes and just fits one paragraph.
    if (bytes.size() > b.size) return Error::environment_full;
    copy_to_far({b.segment, 0}, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    return Error::none;
}

Error put_env(std::string_view assignment) {
    size_t eq = assignment.find('=');
    if (eq == std::string_view::npos) return Error::bad_name;
    // The split is at the first '=', so A=B=C sets A to B=C.
    return set_env(assignment.substr(0, eq), assignment.substr(eq + 1));
}

size_t environment_size() {
    return read_block().size;
}

}  // namespace pcsim::doscall
