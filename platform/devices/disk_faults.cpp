/*
 * Turns the fault texts of the profile into DiskFault records and translates their effects into
 * the codes a drive reports. A text is read word by word from one shared FaultWords cursor, so the
 * place, operation and effect parsers must run in that order, each leaving the cursor at the next
 * part. Each parser returns false with the reason in error, and the table reader passes that
 * reason to the profile's fail. Afterwards the disk models ask disk_fault_fires whether a fault
 * still acts, and task_file_error_of or sense_of what to report.
 */
#include "platform/devices/disk_faults.hpp"

#include "platform/devices/fault_words.hpp"
#include "platform/machine/error.hpp"
#include "platform/machine/profile.hpp"

namespace pcsim {

namespace {

using Words = FaultWords;

bool number(const std::string& s, int base, uint32_t* out) {
    return fault_number(s, base, out);
}

struct EffectName {
    const char* name;
    FaultEffect effect;
    int args;  // numbers that follow
    int base;
};

// Effects that are a word and a fixed count of numbers. "status" and "noirq" have a grammar of
// their own and are handled before this table; value, err and cmdstatus come only from
// parse_vendor, so they are unknown words here. Base 0 lets "corrupt 12 0x80" mix decimal and
// hexadecimal.
constexpr EffectName kEffects[] = {
    {"amnf", FaultEffect::amnf, 0, 10},
    {"idnf", FaultEffect::idnf, 0, 10},
    {"unc", FaultEffect::unc, 0, 10},
    {"corr", FaultEffect::corr, 0, 10},
    {"bbk", FaultEffect::bbk, 0, 10},
    {"tk0nf", FaultEffect::tk0nf, 0, 10},
    {"abrt", FaultEffect::abrt, 0, 10},
    {"busy", FaultEffect::busy, 0, 10},
    {"nodrq", FaultEffect::nodrq, 0, 10},
    {"dwf", FaultEffect::dwf, 0, 10},
    {"notready", FaultEffect::notready, 0, 10},
    {"seekfail", FaultEffect::seekfail, 0, 10},
    {"diag", FaultEffect::diag, 1, 16},
    {"nolatch", FaultEffect::nolatch, 0, 10},
    {"scsi", FaultEffect::scsi, 1, 16},
    {"sense", FaultEffect::sense, 2, 16},
    {"sense_format", FaultEffect::sense_format, 1, 16},
    {"sem_busy", FaultEffect::sem_busy, 0, 10},
    {"no_complete", FaultEffect::no_complete, 0, 10},
    {"reply_stuck", FaultEffect::reply_stuck, 0, 10},
    {"tag_wrong", FaultEffect::tag_wrong, 0, 10},
    {"mbox_status", FaultEffect::mbox_status, 1, 16},
    {"corrupt", FaultEffect::corrupt, 2, 0},
    {"lostwrite", FaultEffect::lostwrite, 0, 10},
    {"misdirect", FaultEffect::misdirect, 2, 10},
    {"cf", FaultEffect::cf, 1, 16},
};

bool parse_where(Words& in, DiskFault& f, std::string* error) {
    std::string w = in.next();
    // Reads n numbers into place[0] onwards; entries the place does not use keep their 0.
    auto nums = [&](int n, int base) {
        for (int i = 0; i < n; ++i) {
            if (!number(in.next(), base, &f.place[i])) {
                *error = "\"" + w + "\" needs " + std::to_string(n) + (base == 16 ? " hexadecimal" : "") +
                         " number" + (n > 1 ? "s" : "");
                return false;
            }
        }
        return true;
    };
    // The comma stores the place first and then returns what nums found, so where is already set
    // even when a number is missing.
    if (w == "lba") return f.where = FaultWhere::lba, nums(1, 10);
    if (w == "chs") return f.where = FaultWhere::chs, nums(3, 10);
    if (w == "slot") return f.where = FaultWhere::slot, nums(3, 10);
    if (w == "track") return f.where = FaultWhere::track, nums(2, 10);
    if (w == "tf") return f.where = FaultWhere::tf, nums(1, 16);
    if (w == "cdb") return f.where = FaultWhere::cdb, nums(1, 16);
    if (w == "mbox") return f.where = FaultWhere::mbox, nums(1, 16);
    if (w == "drive") return f.where = FaultWhere::drive, true;
    if (w == "adapter") return f.where = FaultWhere::adapter, true;
    if (w == "bios") {
        f.where = FaultWhere::bios;
        std::string v = in.next();
        // Without a dot, find gives npos and substr takes the whole word. "2.01" becomes place {2,
        // 1, 1} and "13" becomes {13h, 0, 0}.
        size_t dot = v.find('.');
        if (!number(v.substr(0, dot), 16, &f.place[0]) ||
            (dot != std::string::npos && !number(v.substr(dot + 1), 16, &f.place[1]))) {
            *error = "\"bios\" needs AH or AH.AL in hexadecimal";
            return false;
        }
        // Tells "AH with AL 00" from "AH alone", which would otherwise both leave place[1] at 0.
        f.place[2] = dot != std::string::npos ? 1 : 0;
        return true;
    }
    *error = w.empty() ? "no place given" : "unknown place \"" + w + "\"";
    return false;
}

bool parse_ops(Words& in, DiskFault& f, std::string* error) {
    return parse_fault_ops(in, &f.ops, error);
}

bool parse_effect(Words& in, DiskFault& f, std::string* error) {
    std::string w = in.next();
    if (w == "status") {
        f.effect = FaultEffect::status;
        if (!number(in.next(), 16, &f.arg[0]) || in.next() != "error" || !number(in.next(), 16, &f.arg[1])) {
            *error = "\"status\" needs SS error EE in hexadecimal";
            return false;
        }
        return true;
    }
    if (w == "noirq") {
        f.effect = FaultEffect::noirq;
        // Plain "noirq" means from sector 1 on. The next word is only peeked at, because in "noirq
        // times 3" it belongs to the caller.
        f.arg[0] = 1;
        if (!in.done() && in.peek() == "sector") {
            in.next();
            if (!number(in.next(), 10, &f.arg[0]) || f.arg[0] == 0) {
                *error = "\"noirq sector\" needs a sector from 1";
                return false;
            }
        }
        return true;
    }
    for (const EffectName& e : kEffects) {
        if (w != e.name) continue;
        f.effect = e.effect;
        for (int i = 0; i < e.args; ++i) {
            if (!number(in.next(), e.base, &f.arg[i])) {
                *error =
                    "\"" + w + "\" needs " + std::to_string(e.args) + " number" + (e.args > 1 ? "s" : "");
                return false;
            }
        }
        return true;
    }
    *error = w.empty() ? "no effect given" : "unknown effect \"" + w + "\"";
    return false;
}

// "e0 REG VAL", "a0 head H busy|nodrq|err" and "cmdstatus CS cmderr CE deverr DE".
bool parse_vendor(Words& in, DiskFault& f, std::string* error) {
    std::string w = in.next();
    if (w == "e0") {
        f.where = FaultWhere::e0;
        f.effect = FaultEffect::value;
        // The numbers are read left to right and the range tests come last, so they see values
        // already parsed. ops is not part of this form and keeps its default, kFaultAny.
        if (!number(in.next(), 16, &f.place[0]) || !number(in.next(), 16, &f.arg[0]) || f.place[0] > 0xFF ||
            f.arg[0] > 0xFFFF) {
            *error = "\"e0\" needs a register and its value in hexadecimal";
            return false;
        }
        return true;
    }
    if (w == "cmdstatus") {
        f.where = FaultWhere::drive;
        f.effect = FaultEffect::cmdstatus;
        // arg has room for two numbers, so the device error goes into place[0], which this fault
        // does not need for a place.
        if (!number(in.next(), 10, &f.arg[0]) || in.next() != "cmderr" || !number(in.next(), 10, &f.arg[1]) ||
            in.next() != "deverr" || !number(in.next(), 10, &f.place[0]) || f.arg[0] > 255 ||
            f.arg[1] > 255 || f.place[0] > 255) {
            *error = "\"cmdstatus\" needs CS cmderr CE deverr DE, each 0-255";
            return false;
        }
        return true;
    }
    // The caller enters only on "e0", "a0" or "cmdstatus", so what remains here is "a0".
    f.where = FaultWhere::a0;
    std::string effect;
    if (in.next() != "head" || !number(in.next(), 10, &f.place[0]) || f.place[0] > 15) {
        *error = "\"a0\" needs head H (0 to 15)";
        return false;
    }
    effect = in.next();
    if (effect == "busy")
        f.effect = FaultEffect::busy;
    else if (effect == "nodrq")
        f.effect = FaultEffect::nodrq;
    else if (effect == "err")
        f.effect = FaultEffect::err;
    else {
        *error = "\"a0 head H\" needs busy, nodrq or err";
        return false;
    }
    return true;
}

}  // namespace

std::optional<DiskFault> parse_disk_fault_text(const std::string& text, std::string* error) {
    std::string ignored;
    // Gives the parsers a string to write to when the caller passes null, so they need no check of
    // their own.
    if (!error) error = &ignored;
    Words in(text);
    DiskFault f;
    // The vendor forms start with their own word and have no operation part, so they must be
    // picked out before parse_where would refuse them as an unknown place. "lba 1234 read unc
    // times 3" takes the other branch: place 1234, operation read, effect unc, with "times 3" left
    // over.
    if (!in.done() && (in.peek() == "e0" || in.peek() == "a0" || in.peek() == "cmdstatus")) {
        if (!parse_vendor(in, f, error)) return std::nullopt;
    } else if (!parse_where(in, f, error) || !parse_ops(in, f, error) || !parse_effect(in, f, error)) {
        return std::nullopt;
    }
    if (!in.done()) {
        // A count of 0 is refused because times = 0 in the record means the fault stays. The last
        // test rejects words after the number.
        if (in.next() != "times" || !number(in.next(), 10, &f.times) || f.times == 0 || !in.done()) {
            *error = "expected \"times N\" (N from 1) at the end";
            return std::nullopt;
        }
    }
    return f;
}

std::vector<DiskFault> parse_disk_faults(const Profile& profile) {
    std::vector<DiskFault> out;
    for (const ProfileTable& t : profile.root().tables("faults.disk")) {
        t.check_keys({"disk", "slot", "fault"});
        // Equal answers mean both keys or neither; exactly one must say whom the fault belongs to.
        if (t.has("disk") == t.has("slot")) t.fail("fault", "give disk = NAME or slot = N");
        std::string error;
        std::optional<DiskFault> f = parse_disk_fault_text(t.get_string("fault", ""), &error);
        if (!f) t.fail("fault", error);
        f->disk = t.get_string("disk", "");
        if (t.has("slot")) {
            int64_t slot = t.get_int("slot", 0);
            if (slot < 1 || slot > 15) t.fail("slot", "expected a slot from 1 to 15");
            f->slot = int(slot);
        }
        // Tested before the push, so index runs from 0 to 63 and stays inside
        // DiskFaultCounters::hits.
        if (int(out.size()) >= kMaxDiskFaults) t.fail("fault", "more than 64 disk faults");
        // The counter follows the table's position in the profile. Moving a table while keeping
        // the machine state pairs it with another fault's count.
        f->index = int(out.size());
        out.push_back(*f);
    }
    return out;
}

// Looks at neither place nor operation, so the caller must match those first and call this once
// per matching operation, since the call also does the counting.
bool disk_fault_fires(const DiskFault& f, DiskFaultCounters& counters) {
    return fault_counts(counters, f.index, f.times);
}

// Status 51h has the ATA error bit (bit 0) set and the error register says why. Corrected data
// reports 54h, with that bit clear and no error. An effect without a pair of its own is reported
// like abrt.
TaskFileError task_file_error_of(const DiskFault& f) {
    switch (f.effect) {
        case FaultEffect::amnf:
            return {0x51, 0x01};
        case FaultEffect::tk0nf:
            return {0x51, 0x02};
        case FaultEffect::abrt:
            return {0x51, 0x04};
        case FaultEffect::idnf:
            return {0x51, 0x10};
        case FaultEffect::unc:
            return {0x51, 0x40};
        case FaultEffect::bbk:
            return {0x51, 0x80};
        case FaultEffect::corr:
            return {0x54, 0x00};
        case FaultEffect::status:
            return {uint8_t(f.arg[0]), uint8_t(f.arg[1])};
        default:
            return {0x51, 0x04};
    }
}

// Uncorrectable and ID errors give sense key 3, medium error; corrected data gives key 1,
// recovered error. The media effects bbk, tk0nf and abrt have no sense here, so callers must
// handle nullopt for them too.
std::optional<SenseCode> sense_of(const DiskFault& f) {
    switch (f.effect) {
        case FaultEffect::unc:
            return SenseCode{0x03, 0x11};
        case FaultEffect::amnf:
            return SenseCode{0x03, 0x13};
        case FaultEffect::idnf:
            return SenseCode{0x03, 0x14};
        case FaultEffect::corr:
            return SenseCode{0x01, 0x17};
        case FaultEffect::sense:
            return SenseCode{uint8_t(f.arg[0]), uint8_t(f.arg[1])};
        default:
            return std::nullopt;
    }
}

}  // namespace pcsim
