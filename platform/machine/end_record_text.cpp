/*
 * Turns the vector bitmaps of an end record into the line of text that the trace shows.
 */
#include "platform/machine/end_record_text.hpp"

#include <cstdio>

namespace pcsim {
namespace {

std::string vector_list(const uint8_t (&bits)[32]) {
    std::string out;
    for (int v = 0; v < 256; ++v) {
        // Vector v is bit v % 8 of byte v / 8, so 1Ch is bit 4 of byte 3.
        if (!(bits[v / 8] & (1u << (v % 8)))) continue;
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", v);
        if (!out.empty()) out += ' ';
        out += hex;
    }
    return out;
}

}  // namespace

std::string end_record_vectors(const EndRecord& rec) {
    const std::string changed = vector_list(rec.vectors_changed);
    if (changed.empty()) return {};
    std::string out = "vectors " + changed + " left changed";
    if (const std::string back = vector_list(rec.vectors_restored); !back.empty())
        out += ", " + back + " put back";
    return out;
}

}  // namespace pcsim
