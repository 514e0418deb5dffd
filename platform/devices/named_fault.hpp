#pragma once
// A device fault chosen by one word in [faults] (`faults.<key> = "word"`), from the device's table
// of words.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/machine/profile.hpp"

namespace pcsim {

// The fault the word names, or nothing when the key is absent; refuses a word the table lacks with
// "<what> is a, b or c", the table's words in order.
template <class Fault, std::size_t N>
std::optional<Fault> named_fault(const ProfileTable& root, std::string_view key,
                                 const std::pair<std::string_view, Fault> (&words)[N],
                                 std::string_view what) {
    const std::optional<std::string> f = root.find_string("faults." + std::string(key));
    if (!f) return std::nullopt;
    for (const auto& [word, fault] : words) {
        if (*f == word) return fault;
    }
    std::string known(what);
    known += " is ";
    for (std::size_t i = 0; i < N; ++i) {
        if (i) known += i + 1 < N ? ", " : " or ";
        known += words[i].first;
    }
    root.table("faults")->fail(key, known);
}

}  // namespace pcsim
