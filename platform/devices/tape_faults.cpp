/*
 * Turns the profile's tape fault tables into TapeFault records and decides when a record acts.
 * Each fault text is read left to right by three parsers that share one FaultWords cursor: place,
 * operations, effect; what remains may only be a times clause. parse_tape_faults then checks the
 * effect against the kind of tape named and numbers the records in table order. That number
 * selects the counter in the shared TapeFaultCounters, so it must stay with the record when
 * tape_faults_of picks out one drive's faults.
 */
#include "platform/devices/tape_faults.hpp"

#include "platform/devices/fault_words.hpp"
#include "platform/machine/error.hpp"
#include "platform/machine/profile.hpp"

namespace pcsim {

namespace {

bool parse_where(FaultWords& in, TapeFault& f, std::string* error) {
    std::string w = in.next();
    if (w == "cdb") {
        f.where = TapeFaultWhere::cdb;
        if (!fault_number(in.next(), 16, &f.place) || f.place > 0xFF) {
            *error = "\"cdb\" needs an opcode in hexadecimal";
            return false;
        }
        return true;
    }
    // The comma expression stores the place and then returns true; the one-word effects below use
    // the same form.
    if (w == "drive") return f.where = TapeFaultWhere::drive, true;
    *error = w.empty() ? "no place given" : "unknown place \"" + w + "\"";
    return false;
}

bool parse_ops(FaultWords& in, TapeFault& f, std::string* error) {
    return parse_fault_ops(in, &f.ops, error);
}

// Reads n hexadecimal words into f.arg from index first on, each at most max. The caller keeps
// first + n within the five args; the furthest use is "counts", which fills arg[3] and arg[4].
bool hex_args(FaultWords& in, TapeFault& f, const std::string& w, int n, int first, uint32_t max,
              std::string* error) {
    for (int i = 0; i < n; ++i) {
        // A number over max is already stored when it is refused. That does no harm, since the
        // failure makes parse_tape_fault_text drop the whole record.
        if (!fault_number(in.next(), 16, &f.arg[first + i]) || f.arg[first + i] > max) {
            *error = "\"" + w + "\" needs " + std::to_string(n) + " hexadecimal number" + (n > 1 ? "s" : "") +
                     " of up to " + std::to_string(max);
            return false;
        }
    }
    return true;
}

bool parse_effect(FaultWords& in, TapeFault& f, std::string* error) {
    std::string w = in.next();
    if (w == "scsi") return f.effect = TapeFaultEffect::scsi, hex_args(in, f, w, 1, 0, 0xFFFF, error);
    if (w == "sense") {
        f.effect = TapeFaultEffect::sense;
        if (!hex_args(in, f, w, 1, 0, 0x0F, error)) return false;
        // The second number is optional. peek leaves the word in place, so in "sense 4 times 2"
        // the word "times" is still there for the caller to read.
        if (!in.done() && in.peek() != "times") return hex_args(in, f, w + " K", 1, 1, 0xFF, error);
        return true;
    }
    if (w == "bits") {
        f.effect = TapeFaultEffect::bits;
        if (!hex_args(in, f, w, 3, 0, 0xFF, error)) return false;
        if (!in.done() && in.peek() == "counts") {
            in.next();
            return hex_args(in, f, "counts", 2, 3, 0xFFFF, error);
        }
        return true;
    }
    if (w == "busy") {
        f.effect = TapeFaultEffect::busy;
        // Decimal, from 1 to 86400 seconds, which is one day; zero is refused.
        if (!fault_number(in.next(), 10, &f.arg[0]) || f.arg[0] == 0 || f.arg[0] > 86400) {
            *error = "\"busy\" needs the seconds, from 1";
            return false;
        }
        return true;
    }
    if (w == "vendor") {
        f.effect = TapeFaultEffect::vendor;
        f.text = in.next();
        if (f.text.empty() || f.text.size() > 8) {
            *error = "\"vendor\" needs a name of up to 8 characters";
            return false;
        }
        return true;
    }
    // The floppy tape's own.
    if (w == "mute") return f.effect = TapeFaultEffect::mute, true;
    if (w == "eot_dead") return f.effect = TapeFaultEffect::eot_dead, true;
    if (w == "bot_dead") return f.effect = TapeFaultEffect::bot_dead, true;
    if (w == "profile31") return f.effect = TapeFaultEffect::profile31, true;
    if (w == "refuse") {
        f.effect = TapeFaultEffect::refuse;
        if (!fault_number(in.next(), 10, &f.arg[0]) || (f.arg[0] != 7 && f.arg[0] != 12 && f.arg[0] != 31)) {
            *error = "\"refuse\" needs the command 7, 12 or 31";
            return false;
        }
        return true;
    }
    if (w == "servo") {
        f.effect = TapeFaultEffect::servo;
        if (!fault_number(in.next(), 10, &f.arg[0]) || f.arg[0] == 0 || f.arg[0] > 86400) {
            *error = "\"servo\" needs the servo write's seconds, from 1";
            return false;
        }
        return true;
    }
    *error = w.empty() ? "no effect given" : "unknown effect \"" + w + "\"";
    return false;
}

}  // namespace

bool TapeFault::floppy_only() const {
    return effect == TapeFaultEffect::mute || effect == TapeFaultEffect::eot_dead ||
           effect == TapeFaultEffect::bot_dead || effect == TapeFaultEffect::profile31 ||
           effect == TapeFaultEffect::refuse || effect == TapeFaultEffect::servo;
}

// A cdb place makes any effect SCSI only. Thus "cdb 00 any mute" is both scsi_only and floppy_only
// and is refused for either kind of tape, while "drive any busy 5" is neither and fits both.
bool TapeFault::scsi_only() const {
    return where == TapeFaultWhere::cdb || (effect != TapeFaultEffect::busy && !floppy_only());
}

std::optional<TapeFault> parse_tape_fault_text(const std::string& text, std::string* error) {
    std::string ignored;
    // A caller may pass null; the parsers write through error without testing it.
    if (!error) error = &ignored;
    FaultWords in(text);
    TapeFault f;
    if (!parse_where(in, f, error) || !parse_ops(in, f, error) || !parse_effect(in, f, error))
        return std::nullopt;
    if (!in.done()) {
        // Each next() takes a word, so the order of these tests matters: the keyword, its decimal
        // count, then nothing more.
        if (in.next() != "times" || !fault_number(in.next(), 10, &f.times) || f.times == 0 || !in.done()) {
            *error = "expected \"times N\" (N from 1) at the end";
            return std::nullopt;
        }
    }
    return f;
}

std::vector<TapeFault> parse_tape_faults(const Profile& profile) {
    std::vector<TapeFault> out;
    for (const ProfileTable& t : profile.root().tables("faults.tape")) {
        t.check_keys({"tape", "fault"});
        if (!t.has("tape")) t.fail("tape", "give tape = NAME (a [[scsi_tape]]'s name) or \"floppy\"");
        if (!t.has("fault")) t.fail("fault", "give fault = \"<where> <ops> <effect> [times N]\"");
        std::string error;
        std::optional<TapeFault> f = parse_tape_fault_text(t.get_string("fault", ""), &error);
        // fail must not return: the lines below dereference f.
        if (!f) t.fail("fault", error);
        f->tape = t.get_string("tape", "");
        if (f->tape == kFloppyTapeName && f->scsi_only()) t.fail("fault", "that fault is a SCSI tape's");
        if (f->tape != kFloppyTapeName && f->floppy_only())
            t.fail("fault", "that fault is the floppy tape's");
        // Checked before the index is given, which keeps every index in 0 to 31, the range of
        // TapeFaultCounters::hits.
        if (int(out.size()) >= kMaxTapeFaults) t.fail("fault", "more than 32 tape faults");
        f->index = int(out.size());
        out.push_back(*f);
    }
    return out;
}

// The copies keep the index they got in the full list, so the counters of two drives don't
// collide.
std::vector<TapeFault> tape_faults_of(const std::vector<TapeFault>& all, const std::string& tape) {
    std::vector<TapeFault> out;
    for (const TapeFault& f : all) {
        if (f.tape == tape) out.push_back(f);
    }
    return out;
}

bool tape_fault_fires(const TapeFault& f, TapeFaultCounters& counters) {
    return fault_counts(counters, f.index, f.times);
}

}  // namespace pcsim
