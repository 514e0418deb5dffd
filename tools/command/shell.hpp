#pragma once
// The command processor's interpreter: runs command lines and batch files against DOS.
//
// Batch files run one line at a time: the file is read again for every line, at the position the
// last line ended, so a batch file that a program changes runs as changed. Each batch file keeps
// the ECHO state it started with and puts it back when it ends. A batch file started from a batch
// file replaces it, unless it is started with CALL.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/command/dos_api.hpp"

namespace pcsim::command {

struct BatchFrame {
    std::string path;                 // as DOS found it, made absolute
    uint32_t offset = 0;              // where the next line starts
    std::vector<std::string> params;  // %0 (the name as typed) and the parameters; SHIFT drops the first
    bool echo_at_start = true;
};

class Shell {
  public:
    explicit Shell(DosApi& dos) : dos_(dos) {}

    // Runs one line as typed (a batch file it starts runs to its end) and returns ERRORLEVEL.
    uint8_t run_line(std::string_view line);
    // Prompts, reads and runs lines until EXIT (unless permanent) or the end of standard input.
    void interactive(bool permanent);

    DosApi& dos() { return dos_; }
    void out(std::string_view text) { dos_.write_out(text); }
    void out_line(std::string_view text);  // text and CR LF

    uint8_t errorlevel() const { return errorlevel_; }
    bool echo() const { return echo_; }
    void set_echo(bool on) { echo_ = on; }
    bool in_batch() const { return !batches_.empty(); }
    BatchFrame* batch() { return batches_.empty() ? nullptr : &batches_.back(); }
    // EXIT: ends a processor that is not the permanent one.
    void request_exit() { exit_requested_ = !permanent_; }

    // A command as the user gives it, without redirection: an internal command, a drive change, a
    // program or a batch file. `call` starts a batch file as CALL does.
    void run_command(std::string_view command, std::string_view tail, bool call = false);
    // Jumps to the label in the running batch file; "Label not found" ends that batch file.
    void go_to(std::string_view label);
    // Asks a question that takes Y or N; true for Y. Nothing left to read counts as N.
    bool ask_yes_no(std::string_view question);
    // The prompt: the current drive and directory and ">", as $P$G makes it.
    std::string prompt();

  private:
    void execute(std::string_view line, bool from_batch);
    void run_batches();
    void start_batch(const std::string& path, std::string_view command, std::string_view tail, bool call);
    void run_program(const std::string& path, std::string_view tail);
    void end_batch();

    DosApi& dos_;
    uint8_t errorlevel_ = 0;
    bool echo_ = true;
    bool exit_requested_ = false;
    bool permanent_ = false;
    std::vector<BatchFrame> batches_;
};

}  // namespace pcsim::command
