// TYPE file: the file's text up to its end or a Ctrl-Z.

#include "tools/command/command_line.hpp"
#include "tools/command/file_names.hpp"
#include "tools/command/internal_commands.hpp"
#include "tools/command/messages.hpp"
#include "tools/command/shell.hpp"

namespace pcsim::command {

// Reads the whole file into memory, cuts it at the end mark and writes the rest unchanged.
// Wildcards are refused with the same message as a missing file.
void cmd_type(Shell& sh, std::string_view tail) {
    std::vector<std::string> words = split_words(tail);
    if (words.empty()) {
        sh.out_line(msg::kParameterMissing);
        return;
    }
    std::string data;
    if (has_wildcards(words[0]) || sh.dos().read_file(words[0], data) != DosError::none) {
        sh.out_line(msg::kFileNotFound);
        return;
    }
    // The mark goes too: "ab", Ctrl-Z, "cd" prints "ab".
    if (size_t eof = data.find('\x1A'); eof != std::string::npos) data.resize(eof);
    sh.out(data);
}

}  // namespace pcsim::command
