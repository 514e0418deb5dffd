#pragma once
// The words of a fault text ("lba 5 read unc times 2"), shared by the fault tables' parsers.

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace pcsim {

struct FaultWords {
    std::vector<std::string> w;
    size_t at = 0;
    explicit FaultWords(const std::string& text) {
        std::istringstream ss(text);
        for (std::string s; ss >> s;) w.push_back(s);
    }
    bool done() const { return at >= w.size(); }
    const std::string& peek() const { return w[at]; }
    std::string next() { return done() ? std::string() : w[at++]; }
};

// The operations a fault acts on.
enum FaultOp : uint8_t {
    kFaultRead = 1,
    kFaultWrite = 2,
    kFaultVerify = 4,
    kFaultSeek = 8,
    kFaultAny = 15,
};

// The ops words (read write verify seek any, one or more) into `ops`; false with the reason.
inline bool parse_fault_ops(FaultWords& in, uint8_t* ops, std::string* error) {
    *ops = 0;
    while (!in.done()) {
        const std::string& w = in.peek();
        uint8_t op = w == "read"     ? kFaultRead
                     : w == "write"  ? kFaultWrite
                     : w == "verify" ? kFaultVerify
                     : w == "seek"   ? kFaultSeek
                     : w == "any"    ? kFaultAny
                                     : 0;
        if (!op) break;
        *ops |= op;
        in.next();
    }
    if (!*ops) {
        *error = in.done() ? "no operation given" : "unknown operation \"" + in.peek() + "\"";
        return false;
    }
    return true;
}

// An unsigned number of up to 32 bits in `base` (0: C's prefixes); no sign, nothing after it.
inline bool fault_number(const std::string& s, int base, uint32_t* out) {
    if (s.empty() || s[0] == '-' || s[0] == '+') return false;
    char* end = nullptr;
    unsigned long long v = std::strtoull(s.c_str(), &end, base);
    if (*end != '\0' || v > 0xFFFFFFFFull) return false;
    *out = uint32_t(v);
    return true;
}

// Counts one matching operation on counter `index` of a packed counters block (its `hits`); false
// once `times` (0: never) ran out.
template <class Counters>
bool fault_counts(Counters& counters, int index, uint32_t times) {
    uint32_t n = counters.hits[index];
    if (times && n >= times) return false;
    if (n != UINT32_MAX) counters.hits[index] = n + 1;
    return true;
}

}  // namespace pcsim
