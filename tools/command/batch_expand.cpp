/*
 * Expands one batch line in a single pass from left to right: doubled percent signs, numbered
 * parameters and environment names. Inserted text is not scanned again, and a percent sign that
 * starts none of these is dropped.
 */
#include "tools/command/batch_expand.hpp"

namespace pcsim::command {

std::string expand_batch_line(std::string_view line, const std::vector<std::string>& params,
                              const EnvLookup& env) {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '%') {
            out += line[i];
            continue;
        }
        if (i + 1 >= line.size()) break;
        char next = line[i + 1];
        if (next == '%') {
            out += '%';
            ++i;
        } else if (next >= '0' && next <= '9') {
            size_t n = size_t(next - '0');
            // Only one digit counts, so "%12" gives params[1] followed by "2"; a number past the
            // end gives nothing.
            if (n < params.size()) out += params[n];
            ++i;
        } else if (size_t close = line.find('%', i + 1); close != std::string_view::npos) {
            // The name has at least one character, as a second percent sign was handled above. An
            // unknown name expands to nothing.
            if (auto value = env(line.substr(i + 1, close - i - 1))) out += *value;
            i = close;
        }
    }
    return out;
}

}  // namespace pcsim::command
