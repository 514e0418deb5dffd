/*
 * Turns checkpoint files into step lists and back, and derives the two file names. Reading sends
 * each line through the parser, which sorts it into blank, end, step or invalid, and numbers the
 * steps in file order; that number is the key the list finds them by. Writing walks the same list
 * and produces the file anew, so blank lines and text after the end line do not survive a rewrite.
 */
#include "utilities/batchaid/checkpoint.hpp"

#include <strings.h>

#include <cstring>

#include "testfw/tmout.hpp"
#include "utilities/batchaid/ba_file.hpp"
#include "utilities/batchaid/ba_run.hpp"
#include "utilities/batchaid/batchaid_texts.hpp"

namespace {

constexpr const char* kDefaultName = "CHKDAT";
constexpr const char* kCopySuffix = ".CPY";
// The limit is the same on both sides of zero, so a count that was read can be negated without
// overflow; -2147483648 is refused.
constexpr int64_t kCountLimit = 2147483647;

bool is_blank_line(const std::string& line) {
    return line.find_first_not_of(" \t\n") == std::string::npos;
}

// Only the first five characters after the blanks count, in either case: " <end>xyz" ends the file
// too.
bool is_end_line(const std::string& line) {
    size_t at = line.find_first_not_of(" \t");
    return at != std::string::npos && strncasecmp(line.c_str() + at, "<END>", 5) == 0;
}

// A number as "%ld" reads it, within +-kCountLimit.
bool leading_count(const std::string& line, int32_t& count) {
    size_t at = line.find_first_not_of(" \t\n\v\f\r");
    if (at == std::string::npos) return false;
    bool negative = line[at] == '-';
    if (line[at] == '-' || line[at] == '+') ++at;
    if (at >= line.size() || line[at] < '0' || line[at] > '9') return false;
    int64_t value = 0;
    for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at) {
        value = value * 10 + (line[at] - '0');
        // Tested after each digit, so value stays below 10 times the limit plus 10 and cannot
        // overflow 64 bits however many digits follow.
        if (value > kCountLimit) return false;
    }
    count = int32_t(negative ? -value : value);
    return true;
}

// Gives 0 for equal indexes and 1 otherwise; it matches a key and says nothing about order.
int16_t key_index(const void* key, const void* record) {
    return static_cast<const chk_rec*>(key)->index != static_cast<const chk_rec*>(record)->index;
}

}  // namespace

ChkLine checkpoint_parse_line(const std::string& line, chk_rec& out) {
    if (is_blank_line(line)) return ChkLine::blank;
    if (is_end_line(line)) return ChkLine::end;
    // Read in pieces, the rest of a longer line would be a step of its own.
    if (line.size() > kChkCommandMax) return ChkLine::invalid;
    if (!leading_count(line, out.count)) return ChkLine::invalid;
    // The newline is in the set, so a line with a count alone, "3\n", is used up entirely and is
    // invalid.
    size_t command = std::strspn(line.c_str(), " \t\n-0123456789");
    if (command >= line.size()) return ChkLine::invalid;
    // copy() adds no terminator; the zeros left behind its 100 characters at most provide it.
    std::memset(out.command, 0, sizeof out.command);
    line.copy(out.command, kChkCommandMax, command);
    return ChkLine::step;
}

list_id* checkpoint_list() {
    list_id* list = nullptr;
    list_begin(key_index, sizeof(chk_rec), &list);
    return list;
}

bool checkpoint_read(const std::string& name, list_id* steps) {
    BaStream f = ba_try_fopen(name, "r");
    if (!f) return false;
    bool valid = false;
    int16_t index = 0;
    for (std::string line; ba_fgets(line, 0, *f);) {
        chk_rec rec{};
        ChkLine kind = checkpoint_parse_line(line, rec);
        if (kind == ChkLine::blank) continue;
        // An end line with no step before it leaves the file invalid, as does a file that runs out
        // without one.
        if (kind == ChkLine::end) valid = index > 0;
        if (kind != ChkLine::step) break;
        rec.index = index++;
        list_add_last(steps, &rec, sizeof rec);
    }
    ba_fclose(f);
    // Steps read before the bad line are dropped, so the caller can read another file into the
    // same list.
    if (!valid) list_clear(steps);
    return valid;
}

void checkpoint_write(list_id* steps, const std::string& name) {
    BaStream f = ba_fopen(name, "w");
    chk_rec rec{};
    for (int more = list_get_first(steps, &rec, sizeof rec); more;
         more = list_get_after(steps, &rec, &rec, sizeof rec)) {
        std::string command = rec.command;
        if (command.empty() || command.back() != '\n') command += '\n';
        ba_fputs(tm_format("%ld %s", long(rec.count), command.c_str()), *f);
    }
    ba_fputs("<END>\n", *f);
    ba_fclose(f);
}

std::optional<std::string> checkpoint_copy_name(const std::string& primary) {
    // Only the last four characters can hold the period of a short extension: "TESTS.DAT" becomes
    // "TESTS.CPY", while "CHKDAT" has none and becomes "CHKDAT.CPY".
    size_t stop = primary.size() >= 4 ? primary.size() - 4 : 0;
    for (size_t i = primary.size(); i > stop; --i) {
        char c = primary[i - 1];
        if (c == '\\' || c == '/') break;
        if (c == '.') {
            // With this suffix the copy would get the primary's own name and the two would be one
            // file.
            if (strcasecmp(primary.c_str() + i - 1, kCopySuffix) == 0) return std::nullopt;
            return primary.substr(0, i - 1) + kCopySuffix;
        }
    }
    return primary + kCopySuffix;
}

ChkNames checkpoint_names(const char* argument) {
    ChkNames n;
    n.primary = argument ? argument : kDefaultName;
    std::optional<std::string> copy = checkpoint_copy_name(n.primary);
    if (!copy) batchaid_fatal(tm_format(ba_msg(kBaPrimaryHasSuffix), n.primary.c_str(), kCopySuffix));
    n.copy = *copy;
    return n;
}
