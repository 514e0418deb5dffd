#pragma once
// DOS names and CFG texts compared in capitals.

#include <cctype>
#include <string>

namespace mainmenu {

inline std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace mainmenu
