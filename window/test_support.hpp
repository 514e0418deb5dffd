#pragma once
// Helpers for the window tests beside the console library's: a spy that mirrors what the program
// writes to DOS standard output onto the host's error stream (where death tests look), and one
// that copies a screen row there each time the program reads a key.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/test_support.hpp"
#include "platform/bios/key_script_feed.hpp"
#include "platform/input/key_script.hpp"

namespace wintest {

// INT 21h AH=02h output also goes to stderr.
inline pcsim::Hook mirror_stdout(pcsim::Machine& m) {
    return m.hook_vector(0x21, [](pcsim::Regs& r, const pcsim::Chain& next) {
        if (r.ah() == 0x02) std::fputc(r.dl(), stderr);
        next(r);
    });
}

// Before a console key read (INT 21h AH=07h) the row's text goes to stderr on a line of its own,
// when it differs from what went there last (a program stuck reading keys writes it once).
inline pcsim::Hook mirror_row_at_key_read(pcsim::Machine& m, int row) {
    return m.hook_vector(0x21,
                         [&m, row, last = std::string()](pcsim::Regs& r, const pcsim::Chain& next) mutable {
                             if (r.ah() == 0x07) {
                                 std::string text = cltest::row_text(m, row);
                                 if (text != last) std::fprintf(stderr, "[%s]\n", text.c_str());
                                 last = std::move(text);
                             }
                             next(r);
                         });
}

// Replaces the machine's key script; the run is headless, so keys go out as the program waits.
inline void keys(pcsim::testing::TestMachine& tm, const char* script) {
    auto parsed = pcsim::input::parse_key_script(script, "keys");
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    pcsim::input::load_into(pcsim::key_script_store(tm.m()), parsed.script());
    tm.m().core().run_flags |= pcsim::kRunHeadless;
}

// Sets (or, with an empty value, removes) a variable in the program's DOS environment block, as a
// parent would have left it: PSP:2Ch names the block, its memory block's size bounds it.
inline void set_env(pcsim::Machine& m, const std::string& name, const std::string& value) {
    pcsim::Regs r;
    r.set_ah(0x62);
    m.intr(0x21, r);
    if (r.bx() == 0) return;  // no DOS yet
    uint16_t seg = m.peek16({r.bx(), 0x2C});
    ASSERT_NE(seg, 0) << "the program has no environment";
    uint32_t room = uint32_t(m.peek16({uint16_t(seg - 1), 3})) * 16;
    std::vector<std::string> vars;
    uint16_t off = 0;
    for (;;) {
        std::string e;
        for (char c; (c = char(m.peek8({seg, off++}))) != '\0';) e += c;
        if (e.empty()) break;
        if (e.compare(0, name.size() + 1, name + "=") != 0) vars.push_back(e);
    }
    // What follows the double zero (a word count and the program's name) moves along.
    std::vector<uint8_t> tail;
    for (uint16_t i = off; i < room; ++i) tail.push_back(m.peek8({seg, i}));
    if (!value.empty()) vars.push_back(name + "=" + value);
    std::string block;
    for (const std::string& v : vars) block += v + '\0';
    block += '\0';
    ASSERT_LE(block.size() + 2, room) << "environment full";
    for (size_t i = 0; i < block.size(); ++i) m.poke8({seg, uint16_t(i)}, uint8_t(block[i]));
    for (size_t i = 0; i < tail.size() && block.size() + i < room; ++i)
        m.poke8({seg, uint16_t(block.size() + i)}, tail[i]);
}

}  // namespace wintest
