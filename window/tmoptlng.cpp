#include <strings.h>

#include <string>

#include "platform/machine/program_io.hpp"
#include "window/tmlang.hpp"

namespace {

// The value of a variable in the program's DOS environment (PSP:2Ch), names compared without
// regard to case; nothing when it is not set.
bool dos_env_value(const char* name, std::string* value) {
    pcsim::Regs r;
    r.set_ah(0x62);
    pcsim::intr(0x21, r);
    uint16_t env = pcsim::peekw({r.bx(), 0x2C});
    if (env == 0) return false;
    std::string entry;
    for (uint16_t off = 0; off < 0x8000;) {
        entry.clear();
        char c;
        while ((c = char(pcsim::peekb({env, off++}))) != '\0') entry += c;
        if (entry.empty()) return false;
        auto eq = entry.find('=');
        if (eq != std::string::npos && strncasecmp(entry.c_str(), name, eq) == 0 && name[eq] == '\0') {
            *value = entry.substr(eq + 1);
            return true;
        }
    }
    return false;
}

const char* const kLanguageCodes[kLanguages] = {"ENG", "DEU", "ESP", "FRA", "ITA"};

}  // namespace

int tm_opt_lang() {
    std::string value;
    if (!dos_env_value("OPT_LANG", &value)) return kLangEnglish;
    for (int i = 0; i < kLanguages; ++i) {
        if (strcasecmp(value.c_str(), kLanguageCodes[i]) == 0) return i;
    }
    return kLangEnglish;
}
