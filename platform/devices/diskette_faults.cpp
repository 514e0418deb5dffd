/*
 * Parses the one-line fault descriptions of the profile into DisketteFault records and decides,
 * when a matching operation comes along, whether a fault strikes. The text is split into words and
 * read strictly from left to right: place, operations, effect, arguments and an optional repeat
 * count. A table of effects says how many arguments each takes and where it may be used. The
 * profile reader adds the unit and an index, and that index later ties the fault to its own
 * counter.
 */
#include "platform/devices/diskette_faults.hpp"

#include <cstdlib>
#include <sstream>

#include "platform/devices/fault_words.hpp"
#include "platform/machine/profile.hpp"

namespace pcsim {

namespace {

// Rejects signs up front because strtoull would take "-1" and wrap it to a huge value. An empty
// word, which is what a missing argument looks like, fails too, and *out is written only on
// success.
bool number(const std::string& s, int base, uint32_t* out) {
    if (s.empty() || s[0] == '-' || s[0] == '+') return false;
    char* end = nullptr;
    unsigned long long v = std::strtoull(s.c_str(), &end, base);
    // Trailing characters such as in "12x" are refused. A number too long for 64 bits comes back
    // as the largest value, so the 32-bit limit catches it as well.
    if (*end != '\0' || v > 0xFFFFFFFFull) return false;
    *out = uint32_t(v);
    return true;
}

// One row ties an effect's name to its argument count, the base those arguments are written in,
// and the place it belongs to.
struct EffectName {
    const char* name;
    DisketteEffect effect;
    int args;
    int base;
    DisketteWhere where;  // where the effect belongs (chs stands for both medium places)
};

// DisketteFault has room for two arguments. The rows with three, status and stuck, have their own
// code in the parser that packs them; another such row would need the same.
constexpr EffectName kEffects[] = {
    {"unc", DisketteEffect::unc, 0, 10, DisketteWhere::chs},
    {"corrupt", DisketteEffect::corrupt, 2, 16, DisketteWhere::chs},
    {"idnf", DisketteEffect::idnf, 0, 10, DisketteWhere::chs},
    {"amnf", DisketteEffect::amnf, 0, 10, DisketteWhere::chs},
    {"wp_stuck", DisketteEffect::wp_stuck, 1, 10, DisketteWhere::drive},
    {"change_stuck", DisketteEffect::change_stuck, 1, 10, DisketteWhere::drive},
    {"head_stuck", DisketteEffect::head_stuck, 1, 10, DisketteWhere::drive},
    {"noindex", DisketteEffect::noindex, 0, 10, DisketteWhere::drive},
    {"norqm", DisketteEffect::norqm, 0, 10, DisketteWhere::controller},
    {"noirq", DisketteEffect::noirq, 0, 10, DisketteWhere::controller},
    {"seek_wrong", DisketteEffect::seek_wrong, 1, 10, DisketteWhere::controller},
    {"seek_ec", DisketteEffect::seek_ec, 0, 10, DisketteWhere::controller},
    {"status", DisketteEffect::status, 3, 16, DisketteWhere::controller},
    {"unserved", DisketteEffect::unserved, 0, 10, DisketteWhere::dma},
    {"stuck", DisketteEffect::stuck, 3, 16, DisketteWhere::dma},
    {"cf", DisketteEffect::cf, 1, 16, DisketteWhere::bios},
};

// Kept out of kEffects because the lookup goes by name alone, and a second "corrupt" row there
// would hide the medium's.
constexpr EffectName kDmaCorrupt = {"corrupt", DisketteEffect::corrupt, 2, 16, DisketteWhere::dma};

}  // namespace

// Returns nothing on bad text and puts the reason in *error, which may be null and is left alone
// on success. Unit and index keep their defaults for the caller to fill in.
std::optional<DisketteFault> parse_diskette_fault_text(const std::string& text, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    std::istringstream ss(text);
    std::vector<std::string> w;
    for (std::string x; ss >> x;) w.push_back(x);
    size_t at = 0;
    // Past the last word this yields an empty string, so each later check reports missing text
    // without testing the length itself.
    auto next = [&]() { return at < w.size() ? w[at++] : std::string(); };
    DisketteFault f;
    std::string where = next();
    int places = 0, base = 10;
    if (where == "chs") {
        f.where = DisketteWhere::chs;
        places = 3;
    } else if (where == "track") {
        f.where = DisketteWhere::track;
        places = 2;
    } else if (where == "drive") {
        f.where = DisketteWhere::drive;
    } else if (where == "controller") {
        f.where = DisketteWhere::controller;
    } else if (where == "dma") {
        f.where = DisketteWhere::dma;
    } else if (where == "bios") {
        f.where = DisketteWhere::bios;
        places = 1;
        // A BIOS function is written in hexadecimal, so "bios 13" means 13h, while cylinders,
        // heads and sectors are decimal.
        base = 16;
    } else {
        *error = where.empty() ? "no place given" : "unknown place \"" + where + "\"";
        return std::nullopt;
    }
    for (int i = 0; i < places; ++i) {
        if (!number(next(), base, &f.place[i])) {
            *error =
                "\"" + where + "\" needs " + std::to_string(places) + " number" + (places > 1 ? "s" : "");
            return std::nullopt;
        }
    }
    // Clears the default of all operations, so that a text naming none can be noticed below.
    f.ops = 0;
    for (; at < w.size(); ++at) {
        const std::string& o = w[at];
        uint8_t op = o == "read"     ? kDisketteRead
                     : o == "write"  ? kDisketteWrite
                     : o == "verify" ? kDisketteVerify
                     : o == "seek"   ? kDisketteSeek
                     : o == "format" ? kDisketteFormat
                     : o == "any"    ? kDisketteAny
                                     : 0;
        // The first word that is no operation is left unread, as it should be the effect. "read
        // verify unc" gives 1 | 4 = 5 and stops at "unc".
        if (!op) break;
        f.ops |= op;
    }
    if (!f.ops) {
        *error = at >= w.size() ? "no operation given" : "unknown operation \"" + w[at] + "\"";
        return std::nullopt;
    }
    std::string effect = next();
    const EffectName* e = nullptr;
    for (const EffectName& n : kEffects)
        if (effect == n.name) e = &n;
    if (!e) {
        *error = effect.empty() ? "no effect given" : "unknown effect \"" + effect + "\"";
        return std::nullopt;
    }
    // chs and track share the table rows marked chs, so an effect of the medium is allowed at
    // either place.
    bool medium = f.where == DisketteWhere::chs || f.where == DisketteWhere::track;
    // The lookup found the medium's "corrupt", whose place would be refused for dma; this
    // exception lets it through, and the row is swapped afterwards.
    bool dma_corrupt = f.where == DisketteWhere::dma && e->effect == DisketteEffect::corrupt;
    if (!dma_corrupt && (medium ? e->where != DisketteWhere::chs : e->where != f.where)) {
        *error = "\"" + effect + "\" is no effect of \"" + where + "\"";
        return std::nullopt;
    }
    if (f.where == DisketteWhere::dma && effect == "corrupt") e = &kDmaCorrupt;
    f.effect = e->effect;
    if (f.effect == DisketteEffect::stuck) {
        uint32_t port = 0, bit = 0, value = 0;
        // The words are consumed in the order of these calls, so the port, bit and value tests
        // must keep their sequence.
        if (!number(next(), 16, &port) || !number(next(), 10, &bit) || !number(next(), 10, &value) ||
            port > 0xFFFF || bit > 7 || value > 1) {
            *error = "\"stuck\" needs a port (hexadecimal), a bit 0-7 and a value 0 or 1";
            return std::nullopt;
        }
        f.arg[0] = port;
        // "stuck 2 3 1" is stored as port 2 and 301h: the bit number in the high byte, the value
        // in the low one.
        f.arg[1] = bit << 8 | value;
    }
    if (f.effect == DisketteEffect::status) {
        uint32_t st[3] = {0, 0, 0};
        for (uint32_t& x : st) {
            if (!number(next(), 16, &x) || x > 0xFF) {
                *error = "\"status\" needs three result bytes ST0 ST1 ST2 (hexadecimal)";
                return std::nullopt;
            }
        }
        f.arg[0] = st[0];
        // "status 40 10 20" is stored as 40h and 1020h; the limit of FFh on each byte keeps the
        // two halves apart.
        f.arg[1] = st[1] << 8 | st[2];
    }
    bool own_args = f.effect == DisketteEffect::stuck || f.effect == DisketteEffect::status;
    // Skipped for the two packed effects, whose arguments are already read and whose count of 3
    // would run past arg.
    for (int i = 0; i < (own_args ? 0 : e->args); ++i) {
        if (!number(next(), e->base, &f.arg[i])) {
            *error =
                "\"" + effect + "\" needs " + std::to_string(e->args) + " number" + (e->args > 1 ? "s" : "");
            return std::nullopt;
        }
    }
    if (at < w.size()) {
        // A count of 0 is refused, so times == 0 in a fault means that the text gave none. The
        // last test rejects words after the number.
        if (next() != "times" || !number(next(), 10, &f.times) || f.times == 0 || at < w.size()) {
            *error = "expected \"times N\" (N from 1) at the end";
            return std::nullopt;
        }
    }
    return f;
}

std::vector<DisketteFault> parse_diskette_faults(const Profile& profile) {
    std::vector<DisketteFault> out;
    for (const ProfileTable& t : profile.root().tables("faults.diskette")) {
        t.check_keys({"unit", "fault"});
        int64_t unit = t.get_int("unit", 0);
        if (unit < 0 || unit > 3) t.fail("unit", "expected a unit from 0 to 3");
        std::string error;
        std::optional<DisketteFault> f = parse_diskette_fault_text(t.get_string("fault", ""), &error);
        if (!f) t.fail("fault", error);
        // Tested before the index is assigned, so indexes run from 0 to 31 and fit the hits array.
        // They follow the order of the sections in the profile.
        if (int(out.size()) >= kMaxDisketteFaults) t.fail("fault", "more than 32 diskette faults");
        f->unit = int(unit);
        f->index = int(out.size());
        out.push_back(*f);
    }
    return out;
}

// Without counters the fault strikes on each match and times has no effect. fire calls this after
// unit, place, effect and operation have matched, so other operations do not use up the count.
bool DisketteFaults::fires(const DisketteFault& f) {
    return !counters_ || fault_counts(*counters_, f.index, f.times);
}

}  // namespace pcsim
