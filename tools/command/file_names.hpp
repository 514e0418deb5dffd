#pragma once
// File names and paths as the internal commands handle them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pcsim::command {

class Shell;

bool has_wildcards(std::string_view name);
// *.* and the like: a pattern that every name matches.
bool matches_every_name(std::string_view pattern);
// The drive a path names ("A:..."), else the current one.
uint8_t drive_of(Shell& sh, std::string_view path);
// The directory part of a path as the absolute directory it names, "C:\DIR\SUB" ("C:\" for the
// root): the drive's current directory, then the path's "\", "." and ".." applied.
std::string absolute_dir(Shell& sh, std::string_view dir_part);
// A name matched to a pattern as DOS renames and copies with wildcards: each ? of the pattern
// takes the source's character at that place, * the rest of that part of the name.
std::string apply_name_pattern(std::string_view source, std::string_view pattern);
// The name of an entry a pattern names: "*.*" when the path is a drive or a directory, NAME.* when
// the name has no extension and `default_ext` is set; otherwise the path as it is.
std::string search_pattern(Shell& sh, std::string_view path, bool default_ext);

}  // namespace pcsim::command
