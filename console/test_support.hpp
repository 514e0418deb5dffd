#pragma once
// Helpers for the console and window tests: a machine in virtual time bound to the test, the
// port accesses and tones of the trace, and the text screen's cells.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/program_io.hpp"
#include "platform/runtime/test_machine.hpp"

namespace cltest {

// DOS answers function 30h with its version; AL stays 0 on a machine without DOS.
inline bool has_dos(pcsim::Machine& m) {
    pcsim::Regs r;
    r.set_ah(0x30);
    m.intr(0x21, r);
    return r.al() != 0;
}

// Keys, the environment and standard output come through DOS.
#define CLTEST_REQUIRE_DOS(m) \
    if (!cltest::has_dos(m)) GTEST_SKIP() << "DOS is not installed on this machine"

struct PortAccess {
    char dir;  // 'i' or 'o'
    uint16_t port;
    uint32_t value;
    friend bool operator==(const PortAccess&, const PortAccess&) = default;
};

inline std::vector<PortAccess> port_accesses(pcsim::Machine& m, uint64_t since) {
    std::vector<PortAccess> out;
    for (const pcsim::TraceEntry& e : m.trace().since(since)) {
        if (e.kind == uint8_t(pcsim::TraceKind::port_in)) out.push_back({'i', e.port, e.value});
        if (e.kind == uint8_t(pcsim::TraceKind::port_out)) out.push_back({'o', e.port, e.value});
    }
    return out;
}

inline bool touched_port(pcsim::Machine& m, uint64_t since, uint16_t first, uint16_t last) {
    for (const PortAccess& a : port_accesses(m, since)) {
        if (a.port >= first && a.port <= last) return true;
    }
    return false;
}

// Frequencies of the tones started since the mark (0 entries, tone off, left out).
inline std::vector<uint32_t> tones(pcsim::Machine& m, uint64_t since) {
    std::vector<uint32_t> out;
    for (const pcsim::TraceEntry& e : m.trace().since(since)) {
        if (e.kind == uint8_t(pcsim::TraceKind::tone) && e.value != 0) out.push_back(e.value);
    }
    return out;
}

// Beeps (tones of about 1000 Hz: the timer's divisor rounds) since the mark.
inline int beeps(pcsim::Machine& m, uint64_t since) {
    int n = 0;
    for (uint32_t f : tones(m, since)) n += f >= 990 && f <= 1010;
    return n;
}

struct Cell {
    uint8_t ch;
    uint8_t attr;
    friend bool operator==(const Cell&, const Cell&) = default;
};

inline Cell cell(pcsim::Machine& m, int row, int col) {
    uint32_t a = 0xB8000u + uint32_t(row * 160 + col * 2);
    return {m.mem().read8(a), m.mem().read8(a + 1)};
}

// The characters of columns [from, to) of a row.
inline std::string row_text(pcsim::Machine& m, int row, int from = 0, int to = 80) {
    std::string s;
    for (int c = from; c < to; ++c) s += char(cell(m, row, c).ch);
    return s;
}

// All 4000 bytes of text page 0.
inline std::vector<uint8_t> screen_bytes(pcsim::Machine& m) {
    std::vector<uint8_t> out(4000);
    for (uint32_t i = 0; i < out.size(); ++i) out[i] = m.mem().read8(0xB8000 + i);
    return out;
}

}  // namespace cltest
