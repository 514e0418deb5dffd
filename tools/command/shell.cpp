/*
 * Interprets command lines, typed or from batch files, and keeps the running batch files on a
 * stack. A line is cut to length, expanded if it comes from a batch file, parsed, redirected and
 * then dispatched as a drive change, an internal command, a program or a batch file. Starting a
 * batch file only puts a frame on the stack; run_batches then takes lines from the top frame until
 * the stack is empty or EXIT is requested. ERRORLEVEL, the ECHO state and the stack are shared by
 * all these steps.
 */
#include "tools/command/shell.hpp"

#include <algorithm>
#include <cctype>

#include "tools/command/batch_expand.hpp"
#include "tools/command/command_line.hpp"
#include "tools/command/file_names.hpp"
#include "tools/command/internal_commands.hpp"
#include "tools/command/messages.hpp"
#include "tools/command/program_search.hpp"

namespace pcsim::command {

namespace {

constexpr uint8_t kTermCtrlC = 1;
// DOS keeps this much of a command line, and of a batch line before and after the %-expansion; the
// rest is passed over.
constexpr size_t kMaxLine = 127;

std::string_view skip_separators(std::string_view s) {
    while (!s.empty() && is_separator(s.front())) s.remove_prefix(1);
    return s;
}

// The label a line defines (":NAME"), upper case, at most eight characters; empty for other lines.
std::string label_of(std::string_view line) {
    line = skip_separators(line);
    if (line.empty() || line.front() != ':') return {};
    line.remove_prefix(1);
    size_t end = 0;
    while (end < line.size() && !is_separator(line[end])) ++end;
    // Labels count by their first eight characters: ":LONGLABEL other" gives LONGLABE. go_to cuts
    // its target the same way, and the two must stay alike.
    return upper(line.substr(0, std::min<size_t>(end, 8)));
}

// The line at `offset` and where the next one starts; Ctrl-Z ends the file.
bool line_at(const std::string& data, uint32_t offset, std::string& line, uint32_t& next) {
    if (offset >= data.size() || data[offset] == '\x1A') return false;
    size_t end = data.find_first_of("\r\n\x1A", offset);
    if (end == std::string::npos) end = data.size();
    line = data.substr(offset, end - offset);
    // A last line without a line end still counts. With Ctrl-Z, next stays on that character, so
    // the following call returns false.
    if (end >= data.size() || data[end] == '\x1A') {
        next = uint32_t(end >= data.size() ? data.size() : end);
    } else if (data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n') {
        // For "AB\r\nCD" at offset 0 the line is "AB", end is 2 and next is 4. A lone CR or LF is
        // passed over as one character below.
        next = uint32_t(end + 2);
    } else {
        next = uint32_t(end + 1);
    }
    return true;
}

}  // namespace

void Shell::out_line(std::string_view text) {
    out(text);
    out("\r\n");
}

std::string Shell::prompt() {
    uint8_t drive = dos_.current_drive();
    std::string p(1, char('A' + drive));
    p += ":\\";
    std::string cwd;
    if (dos_.current_dir(drive, cwd) == DosError::none) p += cwd;
    return p + ">";
}

uint8_t Shell::run_line(std::string_view line) {
    // This may only push a batch frame; its lines run in the call below.
    execute(line, false);
    run_batches();
    return errorlevel_;
}

void Shell::interactive(bool permanent) {
    permanent_ = permanent;
    exit_requested_ = false;
    for (;;) {
        if (echo_) out(prompt());
        std::optional<std::string> line = dos_.read_line();
        if (!line) return;
        // An empty line brings the next prompt at once, without the blank line that follows a
        // command.
        if (trim(*line).empty()) continue;
        run_line(*line);
        if (exit_requested_) return;
        if (echo_) out("\r\n");
    }
}

// The top frame is looked up afresh in every round, because the line just run may have pushed,
// replaced or dropped frames. A called batch file thus runs to its end before its caller goes on
// at its saved offset.
void Shell::run_batches() {
    while (!batches_.empty() && !exit_requested_) {
        std::string data;
        if (dos_.read_file(batches_.back().path, data) != DosError::none) {
            out_line(msg::kBatchMissing);
            end_batch();
            continue;
        }
        std::string line;
        uint32_t next = 0;
        if (!line_at(data, batches_.back().offset, line, next)) {
            end_batch();
            continue;
        }
        // The position moves on before the line runs: GOTO can then overwrite it, and a caller
        // comes back to the line after its CALL. Afterwards back() could already be another frame.
        batches_.back().offset = next;
        execute(line, true);
    }
}

void Shell::end_batch() {
    echo_ = batches_.back().echo_at_start;
    batches_.pop_back();
}

void Shell::execute(std::string_view line, bool from_batch) {
    line = line.substr(0, kMaxLine);
    std::string text(line);
    if (from_batch) {
        text = expand_batch_line(line, batches_.back().params,
                                 [this](std::string_view name) { return dos_.env_get(name); });
        // Expansion can make the line longer again, so the limit is applied a second time.
        if (text.size() > kMaxLine) text.resize(kMaxLine);
        if (skip_separators(text).starts_with(':')) return;  // a label
    }
    CommandLine cl = parse_command_line(text);
    std::string_view shown = trim(text);
    // Only batch lines are shown, since typed ones are already on the screen. The text is shown
    // after expansion, with the parameters filled in.
    if (from_batch && echo_ && !cl.at && !shown.empty()) {
        out("\r\n");
        out(prompt());
        out_line(shown);
    }
    if (cl.syntax_error) {
        out_line(msg::kSyntaxError);
        return;
    }
    if (cl.command.empty()) return;

    // -1 means the handle was not redirected, so there is nothing to put back.
    int saved_in = -1, saved_out = -1;
    if (cl.redirect.input &&
        dos_.redirect(0, *cl.redirect.input, RedirectMode::read, saved_in) != DosError::none) {
        out_line(msg::kFileNotFound);
        return;
    }
    if (cl.redirect.output &&
        dos_.redirect(1, *cl.redirect.output, cl.redirect.append ? RedirectMode::append : RedirectMode::write,
                      saved_out) != DosError::none) {
        // The command will not run, so an input already redirected must be put back here.
        if (saved_in >= 0) dos_.restore(0, saved_in);
        out_line(msg::kFileCreation);
        return;
    }
    run_command(cl.command, cl.tail);
    // A batch file has only been put on the stack by now, so its lines run with the handles back
    // in place.
    if (saved_out >= 0) dos_.restore(1, saved_out);
    if (saved_in >= 0) dos_.restore(0, saved_in);
}

void Shell::run_command(std::string_view command, std::string_view tail, bool call) {
    if (auto drive = drive_change(command)) {
        if (!dos_.select_drive(*drive)) out_line(msg::kInvalidDrive);
        return;
    }
    std::string name = upper(command);
    if (InternalCommand fn = find_internal(name)) {
        fn(*this, tail);
        return;
    }
    // An internal command written together with what follows it: ECHO. CD.. CD\DOS
    if (size_t cut = name.find_first_of(".\\"); cut != std::string::npos && cut > 0) {
        // "CD\DOS" is cut at 2 into CD and "\DOS". For "b.exe" the part before the dot names no
        // internal command, so the search for a program goes on.
        if (InternalCommand fn = find_internal(name.substr(0, cut))) {
            // Cut from the command as typed, not from the upper-case name, so the argument keeps
            // its case.
            std::string glued = std::string(command.substr(cut)) + std::string(tail);
            fn(*this, glued);
            return;
        }
    }
    std::optional<FoundProgram> found = find_program(dos_, command);
    if (!found) {
        out_line(msg::kBadCommand);
    } else if (found->batch) {
        start_batch(found->path, command, tail, call);
    } else {
        run_program(found->path, tail);
    }
}

void Shell::start_batch(const std::string& path, std::string_view command, std::string_view tail, bool call) {
    BatchFrame f;
    // Kept by its full path, as DOS keeps the file it opened: a CD in it does not lose it.
    const std::string_view dir = dir_part(path);
    f.path = join_path(absolute_dir(*this, dir), std::string_view(path).substr(dir.size()));
    // %0 is the name as typed, not the path found: RUN stays RUN.
    f.params.emplace_back(command);
    for (std::string& w : split_words(tail)) f.params.push_back(std::move(w));
    f.echo_at_start = echo_;
    if (!call && !batches_.empty()) {
        // A chained batch file takes over the ECHO state saved by the one it replaces, so the end
        // of the chain restores what held before its first file, not an ECHO OFF set on the way.
        f.echo_at_start = batches_.back().echo_at_start;
        batches_.back() = std::move(f);
    } else {
        batches_.push_back(std::move(f));
    }
}

void Shell::run_program(const std::string& path, std::string_view tail) {
    ExecResult r = dos_.exec(path, tail);
    if (r.status == ExecStatus::not_found) {
        out_line(msg::kBadCommand);
        return;
    }
    if (r.status == ExecStatus::failed) {
        out_line(msg::kExecFailure);
        return;
    }
    // Reached only when the program ran; a failed start leaves ERRORLEVEL as it was.
    errorlevel_ = r.exit_code;
    if (r.term_type == kTermCtrlC && in_batch() && ask_yes_no(msg::kTerminateBatch)) {
        // Y ends all nested batch files at once, so the state to restore is the one saved by the
        // outermost.
        echo_ = batches_.front().echo_at_start;
        batches_.clear();
    }
}

void Shell::go_to(std::string_view label) {
    if (batches_.empty()) return;
    label = skip_separators(label);
    if (!label.empty() && label.front() == ':') label.remove_prefix(1);
    size_t end = 0;
    while (end < label.size() && !is_separator(label[end])) ++end;
    std::string want = upper(label.substr(0, std::min<size_t>(end, 8)));

    std::string data;
    if (dos_.read_file(batches_.back().path, data) != DosError::none) {
        out_line(msg::kBatchMissing);
        end_batch();
        return;
    }
    std::string line;
    uint32_t at = 0, next = 0;
    // The search starts at the top of the file, so GOTO can jump backwards, and the first matching
    // label wins. An empty target must be kept out: label_of gives an empty string for ordinary
    // lines, which would match it.
    while (!want.empty() && line_at(data, at, line, next)) {
        if (label_of(line) == want) {
            batches_.back().offset = next;
            return;
        }
        at = next;
    }
    out_line(msg::kLabelNotFound);
    end_batch();
}

bool Shell::ask_yes_no(std::string_view question) {
    out(question);
    for (;;) {
        std::optional<char> key = dos_.read_key();
        if (!key) {
            out("\r\n");
            return false;
        }
        char c = char(std::toupper(static_cast<unsigned char>(*key)));
        if (c == 'Y' || c == 'N') {
            // The key is shown in the case it was typed. Other keys are passed over without being
            // shown.
            out(std::string(1, *key));
            out("\r\n");
            return c == 'Y';
        }
    }
}

}  // namespace pcsim::command
