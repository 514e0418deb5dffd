/*
 * Reads a machine profile written in TOML, checks it and answers typed lookups by dotted key.
 * Profile::load takes the text from read_file and hands it to parse, which builds the tree,
 * refuses unknown keys in the root and the sections it lists, and range-checks the numbers that
 * the getters at the end later narrow. ProfileTable is a view of one node of that tree, passed on
 * together with the shared owner of the tree. Problems surface as MachineError, with the source
 * name and, once there is text to point into, the line and column.
 */
#include "platform/machine/profile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/machine/error.hpp"
#include "platform/machine/toml.hpp"

namespace pcsim {

namespace {

// The pointer must have been made from a toml::node*, as a void pointer carries no type and no
// base-class adjustment can be made here.
const toml::node* as_node(const void* p) {
    return static_cast<const toml::node*>(p);
}

std::string where(const std::string& source, const toml::node* n) {
    if (!n) return source;
    const auto& r = n->source();
    return source + ":" + std::to_string(r.begin.line) + ":" + std::to_string(r.begin.column);
}

}  // namespace

// Walks one table per dotted part: "faults.memory" looks up "faults", drops seven characters and
// looks up "memory" inside it. A missing part, or one on the way that is not a table, gives
// nullptr, so callers see both as absent.
const void* ProfileTable::find(std::string_view key) const {
    const toml::node* n = as_node(node_);
    while (n) {
        size_t dot = key.find('.');
        const toml::table* t = n->as_table();
        if (!t) return nullptr;
        n = t->get(key.substr(0, dot));
        if (dot == std::string_view::npos) return n;
        key.remove_prefix(dot + 1);
    }
    return nullptr;
}

// Points at the key's value when it exists and otherwise at this table, so a missing key still
// gets a position. It always throws, which is why the lookups below have no return after calling
// it.
void ProfileTable::fail(std::string_view key, const std::string& message) const {
    const toml::node* n = as_node(find(key));
    throw MachineError(where(source_, n ? n : as_node(node_)) + ": " + std::string(key) + ": " + message);
}

bool ProfileTable::has(std::string_view key) const {
    return find(key) != nullptr;
}

std::optional<int64_t> ProfileTable::find_int(std::string_view key) const {
    const toml::node* n = as_node(find(key));
    if (!n) return std::nullopt;
    if (auto v = n->value<int64_t>()) return *v;
    fail(key, "expected an integer");
}

std::optional<std::vector<int64_t>> ProfileTable::find_int_array(std::string_view key) const {
    const toml::node* n = as_node(find(key));
    if (!n) return std::nullopt;
    const toml::array* a = n->as_array();
    if (!a) fail(key, "expected an array of integers");
    std::vector<int64_t> out;
    for (const toml::node& e : *a) {
        auto v = e.value<int64_t>();
        // The is_integer test is needed because value<int64_t>() also converts other types without
        // loss, such as the float 2.0.
        if (!v || !e.is_integer()) fail(key, "expected an array of integers");
        out.push_back(*v);
    }
    return out;
}

// An absent key gives no rows, but a row that is present must have exactly `width` entries, so
// callers can index the columns without checking.
std::vector<std::vector<int64_t>> ProfileTable::get_int_rows(std::string_view key, size_t width) const {
    std::vector<std::vector<int64_t>> out;
    const toml::node* n = as_node(find(key));
    if (!n) return out;
    const std::string shape = "expected an array of arrays of " + std::to_string(width) + " integers";
    const toml::array* a = n->as_array();
    if (!a) fail(key, shape);
    for (const toml::node& row : *a) {
        const toml::array* r = row.as_array();
        if (!r || r->size() != width) fail(key, shape);
        std::vector<int64_t> values;
        for (const toml::node& e : *r) {
            std::optional<int64_t> v = e.value<int64_t>();
            if (!v) fail(key, shape);
            values.push_back(*v);
        }
        out.push_back(std::move(values));
    }
    return out;
}

// The fallback stands in for an absent key only; a value of the wrong type still throws.
int64_t ProfileTable::get_int(std::string_view key, int64_t fallback) const {
    return find_int(key).value_or(fallback);
}

bool ProfileTable::get_bool(std::string_view key, bool fallback) const {
    const toml::node* n = as_node(find(key));
    if (!n) return fallback;
    if (auto v = n->value<bool>()) return *v;
    fail(key, "expected true or false");
}

std::optional<std::string> ProfileTable::find_string(std::string_view key) const {
    const toml::node* n = as_node(find(key));
    if (!n) return std::nullopt;
    if (auto v = n->value<std::string>()) return *v;
    fail(key, "expected a string");
}

// Does not throw on another type, so a caller can test a key that may hold more than one type
// before choosing a lookup.
bool ProfileTable::is_string(std::string_view key) const {
    const toml::node* n = as_node(find(key));
    return n && n->is_string();
}

std::string ProfileTable::get_string(std::string_view key, std::string_view fallback) const {
    return find_string(key).value_or(std::string(fallback));
}

// Keeps the order of the file. An absent key gives an empty list, while a single table in place of
// an array is refused.
std::vector<ProfileTable> ProfileTable::tables(std::string_view key) const {
    std::vector<ProfileTable> out;
    const toml::node* n = as_node(find(key));
    if (!n) return out;
    const toml::array* a = n->as_array();
    if (!a) fail(key, "expected an array of tables ([[" + std::string(key) + "]])");
    for (const toml::node& e : *a) {
        if (!e.is_table()) fail(key, "expected an array of tables ([[" + std::string(key) + "]])");
        out.push_back(ProfileTable(&e, owner_, source_));
    }
    return out;
}

std::optional<ProfileTable> ProfileTable::table(std::string_view key) const {
    const toml::node* n = as_node(find(key));
    if (!n) return std::nullopt;
    if (!n->is_table()) fail(key, "expected a table ([" + std::string(key) + "])");
    return ProfileTable(n, owner_, source_);
}

// Looks at the direct keys only; a nested table needs its own call. The position reported is that
// of the unknown key's value.
void ProfileTable::check_keys(std::span<const std::string_view> known) const {
    const toml::table* t = as_node(node_)->as_table();
    if (!t) return;
    for (const auto& [k, v] : *t) {
        bool ok = false;
        for (std::string_view name : known) ok = ok || k.str() == name;
        if (!ok) {
            throw MachineError(where(source_, &v) + ": unknown key \"" + std::string(k.str()) + "\"");
        }
    }
}

namespace {

// The text with the lines that hold only a comment emptied (their line breaks kept, so positions
// stay): a machine's profile is mostly comments, and the parser reads every byte of them. A text
// with multi-line strings, where such a line may be string content, is left whole.
std::string without_comment_lines(std::string_view text) {
    if (text.find("\"\"\"") != std::string_view::npos || text.find("'''") != std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const size_t first = text.find_first_not_of(" \t", at);
        if (!(first < end && text[first] == '#')) out.append(text, at, end - at);
        if (end < text.size()) out.push_back('\n');
        at = end + 1;
    }
    return out;
}

}  // namespace

Profile Profile::parse(std::string_view text, const std::string& source) {
    std::shared_ptr<toml::table> table;
    try {
        table = std::make_shared<toml::table>(toml::parse(without_comment_lines(text), source));
    } catch (const toml::parse_error& e) {
        // Rethrown in the form fail() uses, so callers handle one exception type for syntax and
        // content alike.
        throw MachineError(source + ":" + std::to_string(e.source().begin.line) + ":" +
                           std::to_string(e.source().begin.column) + ": " + std::string(e.description()));
    }
    // Converted to the node base before it becomes a void pointer, because as_node() casts back to
    // exactly that type.
    const void* node = static_cast<const toml::node*>(table.get());
    Profile p(ProfileTable(node, std::shared_ptr<const void>(table, table.get()), source), std::string(text));
    p.root_.check_keys({"machine", "memory", "clock", "video", "keyboard", "slot", "drive", "serial",
                        "parallel", "coprocessor", "console_board", "i860", "mouse", "disk", "scsi_tape", "floppy_tape", "faults",
                        "system_board", "post"});
    // The sections that the core and the board chips read in full; the boards' own sections are
    // checked by the device that reads them.
    auto check_section = [&p](std::string_view name, std::initializer_list<std::string_view> keys) {
        // An absent section passes, but table() throws when the name holds something other than a
        // table.
        if (std::optional<ProfileTable> t = p.root_.table(name)) t->check_keys(keys);
    };
    check_section("machine", {"eisa", "mca", "maker", "model", "board_id", "eisa_id", "eisa_id_bytes",
                              "bios_version", "cpu_mhz", "power_on_log", "xcmos_mailbox"});
    check_section("memory", {"base_kb", "extended_kb"});
    check_section("clock", {"mode", "port_cost_ns", "call_cost_ns"});
    check_section("video", {"adapter", "monitor", "chip"});
    check_section("keyboard", {"layout", "device"});
    check_section("mouse", {"present", "aux"});
    check_section("post", {"diskette_a", "diskette_b", "cmos", "xcmos", "eisa"});
    // Checked as given, before any narrowing: 4294967936 is not 640.
    int64_t base_kb = p.root_.get_int("memory.base_kb", 640);
    if (base_kb < 64 || base_kb > 640) p.root_.fail("memory.base_kb", "must be between 64 and 640");
    int64_t extended_kb = p.root_.get_int("memory.extended_kb", 15360);
    if (extended_kb < 0 || extended_kb > 255 * 1024) {
        p.root_.fail("memory.extended_kb", "must be between 0 and 261120 (255 MB)");
    }
    int64_t mhz = p.root_.get_int("machine.cpu_mhz", 25);
    if (mhz < 1 || mhz > 1000) p.root_.fail("machine.cpu_mhz", "must be between 1 and 1000");
    for (std::string_view key : {"clock.port_cost_ns", "clock.call_cost_ns"}) {
        int64_t ns = p.root_.get_int(key, 1000);
        if (ns < 0 || ns > int64_t(UINT32_MAX)) p.root_.fail(key, "must be between 0 and 4294967295");
    }
    return p;
}

std::string Profile::read_file(const std::string& path) {
    // Non-blocking, so that a FIFO put in the profile's place cannot hold the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw MachineError(path + ": cannot read the machine profile: " + std::strerror(errno));
    struct stat st {};
    std::string text;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // The size is tested before reading, and the loop has its own limit in case the file grows
    // meanwhile; it can overshoot by at most one buffer, which the check after closing catches.
    if (regular && uint64_t(st.st_size) <= kMaxFileBytes) {
        char buf[65536];
        ssize_t n = 0;
        while (text.size() <= kMaxFileBytes && (n = ::read(fd, buf, sizeof buf)) > 0)
            text.append(buf, size_t(n));
        // Drops a partial read, so a truncated profile is not parsed.
        if (n < 0) text.clear();
    }
    ::close(fd);
    // Thrown only after the close, so these refusals do not leak the descriptor. A failed fstat
    // also ends here.
    if (!regular) throw MachineError(path + ": the machine profile is not a regular file");
    if (uint64_t(st.st_size) > kMaxFileBytes || text.size() > kMaxFileBytes)
        throw MachineError(path + ": the machine profile is larger than 1 MB");
    // One line that is neither blank nor a comment is enough. Carriage returns count as blank
    // here, so a file of empty CRLF lines is refused too.
    bool content = false;
    for (size_t at = 0; at < text.size() && !content;) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const size_t first = text.find_first_not_of(" \t\r", at);
        content = first < end && text[first] != '#';
        at = end + 1;
    }
    if (!content) throw MachineError(path + ": the machine profile is empty");
    return text;
}

Profile Profile::load(const std::string& path) {
    return parse(read_file(path), path);
}

// The casts in these getters cannot lose bits because parse() has checked the ranges. The defaults
// are repeated there, so change both places together.
uint32_t Profile::base_memory_kb() const {
    return uint32_t(root_.get_int("memory.base_kb", 640));
}
uint32_t Profile::extended_memory_kb() const {
    return uint32_t(root_.get_int("memory.extended_kb", 15360));
}
uint32_t Profile::cpu_mhz() const {
    return uint32_t(root_.get_int("machine.cpu_mhz", 25));
}
// The first megabyte counts in full whatever base_kb says. The default 15360 KB gives 16 MB, and
// the largest setting 256 MB, which fits 32-bit physical addresses.
uint64_t Profile::memory_size() const {
    return 1024 * 1024ull + uint64_t(extended_memory_kb()) * 1024;
}

}  // namespace pcsim
