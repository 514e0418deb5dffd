#pragma once
// The replaceable parts of a batch file's line, as DOS replaces them before the line runs:
//
//   %0 ... %9    the batch file's name and its parameters (empty when there are fewer)
//   %NAME%       the environment variable NAME (empty when it is not set)
//   %%           one %
//
// A % that none of these explains is dropped.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pcsim::command {

using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

std::string expand_batch_line(std::string_view line, const std::vector<std::string>& params,
                              const EnvLookup& env);

}  // namespace pcsim::command
