#pragma once
// The command processor's DOS on the simulated machine: the running program's DOS through its
// typed calls, the screen through the video BIOS.

#include <cstddef>
#include <functional>

#include "platform/machine/machine.hpp"
#include "tools/command/dos_api.hpp"

namespace pcsim::command {

class MachineDos final : public DosApi {
  public:
    explicit MachineDos(Machine& m) : m_(m) {}

    // COMMAND /E:n: makes the processor's environment block `bytes` large (160 to 32768, in whole
    // paragraphs), keeping what it holds; false when there is no memory for it.
    bool resize_environment(size_t bytes);
    // Takes INT 23h while the processor itself runs: Ctrl-C does not end it; at the prompt, where
    // DOS drops what was typed, `on_break` shows the prompt again. A program it starts finds the
    // vector as the processor found it (the handler lives in this process only).
    void catch_ctrl_c(std::function<void()> on_break);

    void write_out(std::string_view bytes) override;
    std::optional<std::string> read_line() override;
    std::optional<char> read_key() override;
    void clear_screen() override;
    uint8_t current_drive() override;
    bool select_drive(uint8_t drive) override;
    bool drive_exists(uint8_t drive) override;
    DosError current_dir(uint8_t drive, std::string& out) override;
    DosError change_dir(std::string_view path) override;
    DosError make_dir(std::string_view path) override;
    DosError remove_dir(std::string_view path) override;
    DosError remove_file(std::string_view path) override;
    DosError rename(std::string_view from, std::string_view to) override;
    DosError get_attributes(std::string_view path, uint8_t& attributes) override;
    DosError find(std::string_view pattern, uint8_t search_attr, std::vector<DirEntry>& out) override;
    DosError read_file(std::string_view path, std::string& data) override;
    CopyResult copy_file(std::string_view from, std::string_view to, CopyInto into) override;
    DosError volume_label(uint8_t drive, std::string& label) override;
    DosError free_space(uint8_t drive, uint64_t& bytes) override;
    void version(int& major, int& minor) override;
    DosError redirect(int handle, std::string_view path, RedirectMode mode, int& saved) override;
    void restore(int handle, int saved) override;
    ExecResult exec(std::string_view program, std::string_view tail) override;
    std::optional<std::string> env_get(std::string_view name) override;
    bool env_set(std::string_view name, std::string_view value) override;
    std::vector<std::string> env_list() override;

  private:
    bool input_is_console();

    Machine& m_;
    bool catching_ = false;
    bool reading_line_ = false;
    std::function<void()> on_break_;
    Hook break_hook_;
};

}  // namespace pcsim::command
