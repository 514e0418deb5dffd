#pragma once
// Checkpoint files: one line per step, a signed count and the command ("%ld %s"), ended by a line
// "<END>". A count above 0 is the runs still to do, 0 done, below 0 failed (the runs that were
// left, negated). The file is kept twice, the primary and its copy (".CPY").

#include <cstdint>
#include <optional>
#include <string>

#include "apps/testhub/lists/lists.hpp"

inline constexpr size_t kChkCommandMax = 100;  // a line's characters with its newline

// One step, in a record list keyed by the index.
struct chk_rec {
    int16_t index;
    int32_t count;
    char command[kChkCommandMax + 2];  // with its newline and a terminator
};

enum class ChkLine { blank, end, step, invalid };

// One line as read (with its newline, when it has one).
ChkLine checkpoint_parse_line(const std::string& line, chk_rec& out);

// A new empty list of steps.
list_id* checkpoint_list();
// True with the steps for a valid file: it opens, every line before "<END>" parses, "<END>" is
// there and at least one step precedes it. A file that does not open is invalid; a read or close
// error is fatal.
bool checkpoint_read(const std::string& name, list_id* steps);
// The file rewritten from the steps; every failure is fatal.
void checkpoint_write(list_id* steps, const std::string& name);

// The copy's name: from a period among the last four characters (not before a backslash or
// slash) the name is replaced by ".CPY", else ".CPY" is appended; nothing for a primary named
// *.CPY.
std::optional<std::string> checkpoint_copy_name(const std::string& primary);

struct ChkNames {
    std::string primary, copy;
};
// The names from the optional file argument ("CHKDAT" without one); a primary named *.CPY ends
// the program with "Primary checkpoint file %s has suffix %s.".
ChkNames checkpoint_names(const char* argument);
