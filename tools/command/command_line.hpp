#pragma once
// One command line taken apart as DOS's command processor takes it: the redirections are cut out
// wherever they stand, then the command word and the tail that follows it.
//
//   @ECHO hello >>LOG.TXT        at, command "ECHO", tail " hello ", append to LOG.TXT
//   DIR/W<IN.TXT                 command "DIR", tail "/W", input from IN.TXT
//   A:                           command "A:" (a drive change)
//
// The command word ends at a blank, a tab or one of , ; = + / < > |. The tail keeps its leading
// delimiter: programs get it as DOS passes a command tail.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pcsim::command {

struct Redirections {
    std::optional<std::string> input;   // < file
    std::optional<std::string> output;  // > file or >> file
    bool append = false;                // >>
};

struct CommandLine {
    bool at = false;      // a leading @: the line is not echoed
    std::string command;  // as typed
    std::string tail;
    Redirections redirect;
    bool syntax_error = false;  // a redirection without a file name
};

CommandLine parse_command_line(std::string_view line);

bool is_blank(char c);
// The separators between the words of an internal command's arguments: blanks, tabs, , ; =
bool is_separator(char c);
std::string_view trim(std::string_view s);
std::string upper(std::string_view s);

// The words of an internal command's tail, split at separators.
std::vector<std::string> split_words(std::string_view tail);

// "A:" ... "Z:" alone (either case): the drive, 0 = A.
std::optional<uint8_t> drive_change(std::string_view command);

}  // namespace pcsim::command
