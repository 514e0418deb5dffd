#pragma once
// DOS in memory for the interpreter's tests: drives of files and directories, scripted programs, the
// console as text in and out, an environment of fixed capacity.

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/command/dos_api.hpp"

namespace pcsim::command::testing {

class FakeDos : public DosApi {
  public:
    using Program = std::function<uint8_t(FakeDos&, const std::vector<std::string>& args)>;

    FakeDos();

    // Files by absolute upper-case path ("C:\DIR\FILE.TXT"); directories made as needed.
    void add_file(const std::string& path, const std::string& data);
    // A program file that runs `behaviour` (its result is the exit code).
    void add_program(const std::string& path, Program behaviour);
    std::string file(const std::string& path) const;
    bool has_file(const std::string& path) const { return files.count(path) != 0; }

    // What ran: the program's path and its tail's words.
    struct Run {
        std::string program;
        std::vector<std::string> args;
    };

    std::map<std::string, std::string> files;
    std::map<std::string, uint8_t> file_attrs;   // by path; archive when not given
    std::map<std::string, uint16_t> file_dates;  // DOS packed dates by path; 1-01-91 when not given
    std::set<std::string> dirs;                  // "C:\", "C:\DIR"
    std::map<uint8_t, std::string> labels;
    std::set<uint8_t> drives = {0, 1, 2};
    std::map<std::string, Program> programs;
    std::vector<Run> runs;
    std::string screen;  // what reached the console
    std::deque<std::string> typed_lines;
    std::deque<char> typed_keys;
    uint8_t drive = 2;
    std::map<uint8_t, std::string> cwd;
    size_t env_capacity = 256;  // bytes of NAME=value\0 strings the environment holds
    std::vector<std::string> env;
    int cleared = 0;
    uint8_t term_type = 0;  // the next program ends this way (then back to 0)

    // DosApi
    void write_out(std::string_view bytes) override;
    std::optional<std::string> read_line() override;
    std::optional<char> read_key() override;
    void clear_screen() override { ++cleared; }
    uint8_t current_drive() override { return drive; }
    bool select_drive(uint8_t d) override;
    bool drive_exists(uint8_t d) override { return drives.count(d) != 0; }
    DosError current_dir(uint8_t d, std::string& out) override;
    DosError change_dir(std::string_view path) override;
    DosError make_dir(std::string_view path) override;
    DosError remove_dir(std::string_view path) override;
    DosError remove_file(std::string_view path) override;
    DosError rename(std::string_view from, std::string_view to) override;
    DosError get_attributes(std::string_view path, uint8_t& a) override;
    DosError find(std::string_view pattern, uint8_t search_attr, std::vector<DirEntry>& out) override;
    DosError read_file(std::string_view path, std::string& data) override;
    CopyResult copy_file(std::string_view from, std::string_view to, CopyInto into) override;
    DosError volume_label(uint8_t d, std::string& label) override;
    DosError free_space(uint8_t, uint64_t& bytes) override {
        bytes = 1234567;
        return DosError::none;
    }
    void version(int& major, int& minor) override {
        major = 5;
        minor = 0;
    }
    DosError redirect(int handle, std::string_view path, RedirectMode mode, int& saved) override;
    void restore(int handle, int saved) override;
    ExecResult exec(std::string_view program, std::string_view tail) override;
    std::optional<std::string> env_get(std::string_view name) override;
    bool env_set(std::string_view name, std::string_view value) override;
    std::vector<std::string> env_list() override { return env; }

    // "C:\DIR\X" for a path as a program gives it; empty when the drive does not exist.
    std::string resolve(std::string_view path) const;

  private:
    std::string parent_of(const std::string& abs) const;
    std::vector<std::string> redirect_out_;  // stack of files standard output goes to
    std::vector<std::string> redirect_in_;   // stack of remaining input texts
};

}  // namespace pcsim::command::testing
