#pragma once
// The machine profile, machine.toml: what the machine is. Each device model reads its own section;
// a value of the wrong type is an error that names the file, line and key.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pcsim {

class ProfileTable {
  public:
    // dotted keys ("video.adapter") are looked up through nested tables
    bool has(std::string_view key) const;
    int64_t get_int(std::string_view key, int64_t fallback) const;
    bool get_bool(std::string_view key, bool fallback) const;
    std::string get_string(std::string_view key, std::string_view fallback) const;
    std::optional<std::string> find_string(std::string_view key) const;
    // the key is present and holds a string (a key that takes a word or a number)
    bool is_string(std::string_view key) const;
    std::optional<int64_t> find_int(std::string_view key) const;
    // an array of integers ([1, 2, 3]); an element of another type is an error
    std::optional<std::vector<int64_t>> find_int_array(std::string_view key) const;
    // [[1, 2], [3, 4]]: rows of `width` integers each; an absent key gives an empty list
    std::vector<std::vector<int64_t>> get_int_rows(std::string_view key, size_t width) const;
    // [[name]] arrays of tables; an absent key gives an empty list
    std::vector<ProfileTable> tables(std::string_view key) const;
    std::optional<ProfileTable> table(std::string_view key) const;
    // a key given in the file that the reader does not know is an error (catches misspellings)
    void check_keys(std::initializer_list<std::string_view> known) const {
        check_keys(std::span<const std::string_view>(known.begin(), known.size()));
    }
    void check_keys(std::span<const std::string_view> known) const;

    const std::string& source() const { return source_; }
    [[noreturn]] void fail(std::string_view key, const std::string& message) const;

  private:
    friend class Profile;
    ProfileTable(const void* node, std::shared_ptr<const void> owner, std::string source)
        : node_(node), owner_(std::move(owner)), source_(std::move(source)) {}
    const void* find(std::string_view key) const;
    const void* node_;
    std::shared_ptr<const void> owner_;
    std::string source_;
};

class Profile {
  public:
    // Parses profile text; `source` names it in messages (the file's path).
    static Profile parse(std::string_view text, const std::string& source);
    static Profile load(const std::string& path);
    // The text of a profile file: a regular file of at most kMaxFileBytes that holds more than
    // blanks and comments (anything else is refused with a MachineError naming the file).
    static std::string read_file(const std::string& path);
    static constexpr size_t kMaxFileBytes = 1024 * 1024;
    static std::string_view default_text();

    const ProfileTable& root() const { return root_; }
    const std::string& text() const { return text_; }

    // The core's own settings.
    uint32_t base_memory_kb() const;
    uint32_t extended_memory_kb() const;
    uint64_t memory_size() const;  // bytes of the state file's physical memory
    uint32_t cpu_mhz() const;      // the processor's clock, for the time of counted loops

  private:
    Profile(ProfileTable root, std::string text) : root_(std::move(root)), text_(std::move(text)) {}
    ProfileTable root_;
    std::string text_;
};

}  // namespace pcsim
