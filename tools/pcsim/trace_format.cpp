#include "tools/pcsim/trace_format.hpp"

#include <cstdio>

namespace pcsim::tool {

namespace {

const char* kind_name(uint8_t kind) {
    switch (TraceKind(kind)) {
        case TraceKind::port_in:
            return "in";
        case TraceKind::port_out:
            return "out";
        case TraceKind::interrupt:
            return "int";
        case TraceKind::irq:
            return "irq";
        case TraceKind::tone:
            return "tone";
        case TraceKind::media:
            return "media";
        case TraceKind::note:
            return "note";
        case TraceKind::bios_status:
            return "status";
    }
    return "?";
}

}  // namespace

std::string format_trace_entry(const TraceEntry& e) {
    char value[16];
    switch (TraceKind(e.kind)) {
        case TraceKind::port_in:
        case TraceKind::port_out: {
            int digits = e.width == 2 ? 4 : e.width == 4 ? 8 : 2;
            std::snprintf(value, sizeof value, "%0*X", digits, unsigned(e.value));
            break;
        }
        case TraceKind::interrupt:
            std::snprintf(value, sizeof value, "%04X", unsigned(e.value & 0xFFFF));
            break;
        case TraceKind::tone:
            std::snprintf(value, sizeof value, "%u", unsigned(e.value));
            break;
        default:
            std::snprintf(value, sizeof value, "%X", unsigned(e.value));
            break;
    }
    char line[96];
    std::snprintf(line, sizeof line, "%llu.%09llu %s %04X %s", (unsigned long long)(e.time_ns / 1000000000),
                  (unsigned long long)(e.time_ns % 1000000000), kind_name(e.kind), unsigned(e.port), value);
    return line;
}

}  // namespace pcsim::tool
