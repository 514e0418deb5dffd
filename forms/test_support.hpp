#pragma once
// Test helpers for the form library: the text screen's cells, snapshots of the screen taken each
// time the program waits for a key, key scripts, and the tones and port accesses of the trace. The
// cells, the screen and the trace come from the console tests' helpers.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/test_support.hpp"
#include "platform/bios/key_script_feed.hpp"
#include "platform/input/key_script.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/runtime/test_machine.hpp"

namespace formtest {

using cltest::Cell;
using cltest::cell;
using cltest::port_accesses;
using cltest::PortAccess;
using cltest::row_text;
using cltest::tones;

inline void put(pcsim::Machine& m, int row, int col, Cell c) {
    const uint32_t a = 0xB8000u + uint32_t(row * 160 + col * 2);
    m.mem().write8(a, c.ch);
    m.mem().write8(a + 1, c.attr);
}

using Screen = std::vector<uint8_t>;  // the 4000 bytes of text page 0

inline Screen screen(pcsim::Machine& m) {
    return cltest::screen_bytes(m);
}

inline std::string row_of(const Screen& s, int row, int from = 0, int to = 80) {
    std::string out;
    for (int c = from; c < to; ++c) out += char(s[size_t(row * 160 + c * 2)]);
    return out;
}

inline uint8_t attr_of(const Screen& s, int row, int col) {
    return s[size_t(row * 160 + col * 2 + 1)];
}

// A screen where every cell differs, so that any change shows.
inline void fill_pattern(pcsim::Machine& m) {
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            put(m, r, c, {uint8_t('a' + (r + c) % 26), uint8_t(1 + (r * 80 + c) % 254)});
}

// Takes a snapshot of the screen each time the program waits for a key: at INT 16h AH=00h/10h and
// at the DOS console reads without echo (INT 21h AH=07h/08h).
class KeyWaits {
  public:
    explicit KeyWaits(pcsim::Machine& m) : m_(m) {
        kb_ = m.hook_vector(0x16, [this](pcsim::Regs& r, const pcsim::Chain& next) {
            if ((r.ah() == 0x00 || r.ah() == 0x10) && in_dos_ == 0) {
                shots.push_back(screen(m_));
                cursor_shapes.push_back(m_.mem().read16(0x460));
                cursor_at.push_back({m_.mem().read8(0x451), m_.mem().read8(0x450)});
            }
            next(r);
        });
        dos_ = m.hook_vector(0x21, [this](pcsim::Regs& r, const pcsim::Chain& next) {
            if (r.ah() == 0x07 || r.ah() == 0x08) dos_shots.push_back(screen(m_));
            ++in_dos_;  // DOS's own keyboard reads are no waits of the program's
            next(r);
            --in_dos_;
        });
    }
    KeyWaits(const KeyWaits&) = delete;
    KeyWaits& operator=(const KeyWaits&) = delete;
    ~KeyWaits() {
        m_.unhook(dos_);
        m_.unhook(kb_);
    }

    std::vector<Screen> shots;  // BIOS key waits, with the cursor's shape and (row, column) of page 0
    std::vector<uint16_t> cursor_shapes;
    std::vector<std::pair<int, int>> cursor_at;
    std::vector<Screen> dos_shots;  // DOS console waits

  private:
    pcsim::Machine& m_;
    pcsim::Hook kb_;
    pcsim::Hook dos_;
    int in_dos_ = 0;
};

inline uint64_t mark(pcsim::Machine& m) {
    return m.trace().total();
}

// Loads a key script (platform/input/KEYSCRIPT.md) that the keyboard BIOS releases as the program
// waits. A test must give every key its program waits for: a wait past the script's end ends the run.
inline void keys(pcsim::Machine& m, std::string_view script) {
    const auto parsed = pcsim::input::parse_key_script(script, "test keys");
    if (!parsed) throw std::invalid_argument(parsed.error());
    pcsim::input::load_into(pcsim::key_script_store(m), parsed.script());
    m.core().run_flags |= pcsim::kRunHeadless;
}

inline size_t keys_left(pcsim::Machine& m) {
    return pcsim::input::remaining(pcsim::key_script_store(m));
}

}  // namespace formtest
