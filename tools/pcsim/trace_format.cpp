/*
 * Turns trace entries into the lines that pcsim prints, and kind names into kinds and back.
 * format_trace_entry writes the time and the kind, then either numbers from the entry itself or,
 * for program and file events, words from text_event, which looks the event's text up in the
 * trace. One table serves the printed names, the search by name and the list of names, so the
 * three agree.
 */
#include "tools/pcsim/trace_format.hpp"

#include <cstdio>

namespace pcsim::tool {

namespace {

struct KindName {
    TraceKind kind;
    const char* name;
};

// The order here is the order trace_kind_names lists. A kind left out of the table prints as "?"
// and cannot be asked for by name.
constexpr KindName kKindNames[] = {
    {TraceKind::port_in, "in"},      {TraceKind::port_out, "out"},       {TraceKind::interrupt, "int"},
    {TraceKind::irq, "irq"},         {TraceKind::tone, "tone"},          {TraceKind::media, "media"},
    {TraceKind::note, "note"},       {TraceKind::bios_status, "status"}, {TraceKind::program_start, "start"},
    {TraceKind::program_end, "end"}, {TraceKind::file, "file"},
};

const char* kind_name(uint8_t kind) {
    for (const KindName& k : kKindNames) {
        if (uint8_t(k.kind) == kind) return k.name;
    }
    return "?";
}

// The byte comes from a trace entry and may match no enumerator; it then falls through to "?".
// Without a default, a compiler can warn when a new way to end has no name here.
const char* term_name(uint8_t term) {
    switch (TermType(term)) {
        case TermType::normal:
            return "normal";
        case TermType::ctrl_c:
            return "ctrl-c";
        case TermType::critical:
            return "critical";
        case TermType::resident:
            return "resident";
        case TermType::abnormal:
            return "abnormal";
        case TermType::script_exhausted:
            return "no-key";
        case TermType::reset:
            return "reset";
    }
    return "?";
}

const char* file_op_name(uint8_t op) {
    switch (TraceFileOp(op)) {
        case TraceFileOp::open:
            return "open";
        case TraceFileOp::create:
            return "create";
        case TraceFileOp::create_new:
            return "create-new";
        case TraceFileOp::remove:
            return "delete";
        case TraceFileOp::rename:
            return "rename";
    }
    return "?";
}

// A backslash stays single, so DOS paths read as usual. A double quote becomes \x22, which keeps
// the quoted command tail of a start event unbroken, and a tab becomes \x09.
std::string printable(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        // Where char is signed, a byte such as 0xE9 would be negative and print as FFFFFFE9; as
        // uint8_t it prints as \xE9.
        auto b = uint8_t(c);
        if (b >= 0x20 && b < 0x7F && c != '\\' && c != '"') {
            out += c;
        } else if (c == '\\') {
            out += '\\';
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(b));
            out += hex;
        }
    }
    return out;
}

// The two parts of an event's text, split at its NUL.
struct TextParts {
    std::string first, second;
};

// Empty when no trace was given or it has no text for the entry, which text_event shows as "?". A
// text without a NUL is all first part. The split comes before printable, which would turn the NUL
// into \x00.
std::optional<TextParts> text_parts(const TraceEntry& e, const Trace* texts) {
    if (!texts) return std::nullopt;
    std::optional<std::string> t = texts->text_of(e);
    if (!t) return std::nullopt;
    size_t nul = t->find('\0');
    if (nul == std::string::npos) return TextParts{printable(*t), ""};
    return TextParts{printable(t->substr(0, nul)), printable(t->substr(nul + 1))};
}

// These events use the number fields in their own way: a program's end has its exit code in `port`
// and how it ended in `width`; a file event has the operation in `width` and the DOS error in
// `port`, 0 for success. A rename with port 0 reads "rename B:\OUT.TXT -> B:\NEW.TXT ok".
std::string text_event(const TraceEntry& e, const Trace* texts) {
    std::optional<TextParts> parts = text_parts(e, texts);
    const std::string first = parts ? parts->first : "?";
    const std::string second = parts ? parts->second : "";
    char numbers[48];
    switch (TraceKind(e.kind)) {
        case TraceKind::program_start:
            return first + " \"" + second + "\"";
        case TraceKind::program_end: {
            std::snprintf(numbers, sizeof numbers, " exit %u %s", unsigned(e.port), term_name(e.width));
            std::string line = first + numbers;
            if (!second.empty()) line += " " + second;
            return line;
        }
        default: {
            std::string line = std::string(file_op_name(e.width)) + " " + first;
            if (TraceFileOp(e.width) == TraceFileOp::rename) line += " -> " + second;
            if (e.port == 0) return line + " ok";
            std::snprintf(numbers, sizeof numbers, " error %02X", unsigned(e.port));
            return line + numbers;
        }
    }
}

}  // namespace

std::string format_trace_entry(const TraceEntry& e, const Trace* texts) {
    char time[48];
    // Seconds and nanoseconds, the latter padded to nine digits so that the fraction reads
    // correctly: 1500000012 ns prints as 1.500000012. The space after the kind parts it from what
    // follows.
    std::snprintf(time, sizeof time, "%llu.%09llu %s ", (unsigned long long)(e.time_ns / 1000000000),
                  (unsigned long long)(e.time_ns % 1000000000), kind_name(e.kind));
    char value[32];
    switch (TraceKind(e.kind)) {
        case TraceKind::program_start:
        case TraceKind::program_end:
        case TraceKind::file:
            return time + text_event(e, texts);
        case TraceKind::port_in:
        case TraceKind::port_out: {
            // The mark is a bit within `width`, so it is tested before `width` is compared with 2
            // or 4; the port is shown and the value hidden.
            if (e.width & kTraceRedacted) {
                std::snprintf(value, sizeof value, "%04X **", unsigned(e.port));
                break;
            }
            // Two hex digits for each byte moved, and two for any width other than 2 or 4: a
            // one-byte 0x41 at port 0x3F8 prints "03F8 41".
            int digits = e.width == 2 ? 4 : e.width == 4 ? 8 : 2;
            std::snprintf(value, sizeof value, "%04X %0*X", unsigned(e.port), digits, unsigned(e.value));
            break;
        }
        case TraceKind::interrupt:
            std::snprintf(value, sizeof value, "%04X %04X", unsigned(e.port), unsigned(e.value & 0xFFFF));
            break;
        case TraceKind::tone:
            // The value of a tone is printed in decimal, unlike the hex of the other kinds.
            std::snprintf(value, sizeof value, "%04X %u", unsigned(e.port), unsigned(e.value));
            break;
        default:
            std::snprintf(value, sizeof value, "%04X %X", unsigned(e.port), unsigned(e.value));
            break;
    }
    return time + std::string(value);
}

// Names must match exactly, in lower case; an unknown one gives nullopt, and the caller decides
// what to say.
std::optional<TraceKind> trace_kind_named(std::string_view name) {
    for (const KindName& k : kKindNames) {
        if (name == k.name) return k.kind;
    }
    return std::nullopt;
}

std::string trace_kind_names() {
    std::string out;
    for (const KindName& k : kKindNames) {
        if (!out.empty()) out += ", ";
        out += k.name;
    }
    return out;
}

}  // namespace pcsim::tool
