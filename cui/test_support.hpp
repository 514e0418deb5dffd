#pragma once
// Test fixture of the character user interface: a headless virtual-time machine with the mouse
// driver, the program's four services (counting locks, with an allocation budget), key scripts,
// the screen's cells, and builders for definition records that stay put while a test runs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "cui/cui.hpp"
#include "platform/bios/key_script_feed.hpp"
#include "platform/devices/tone_log.hpp"
#include "platform/input/key_script.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/mouse/mouse.hpp"
#include "platform/runtime/test_machine.hpp"
#include "platform/screen/cp437.hpp"

namespace cuitest {

// Hands the script's mouse items to the driver, one at each poll of the keyboard (INT 16h 01h),
// before the keyboard BIOS sees them. Unhook the result when done.
inline pcsim::Hook feed_script_mouse(pcsim::Machine& m) {
    return m.hook_vector(0x16, [&m](pcsim::Regs& r, const pcsim::Chain& next) {
        auto& store = pcsim::key_script_store(m);
        auto e = pcsim::input::next_event(store);
        if (r.ah() == 0x01 && e && e->kind >= uint8_t(pcsim::input::KeyEventKind::MouseMove)) {
            pcsim::release_device_event(m, *e);
            pcsim::input::advance(store);
            r.set_zf(true);
            return;
        }
        next(r);
    });
}

// The test program's services. Allocation fails (null) once the budget would be exceeded.
struct Services {
    static Services& get() {
        static Services s;
        return s;
    }
    long budget = -1;  // bytes that may still be allocated; -1 unlimited
    int locks = 0, unlocks = 0;
    std::set<void*> live;

    static const char* lock(const char* ref) {
        ++get().locks;
        return ref;
    }
    static void unlock(const char*) { ++get().unlocks; }
    static void* alloc(uint16_t count, uint16_t size) {
        Services& s = get();
        long bytes = long(count) * size;
        if (bytes > 65535 || (s.budget >= 0 && bytes > s.budget)) return nullptr;
        if (s.budget >= 0) s.budget -= bytes;
        void* p = std::calloc(size_t(bytes ? bytes : 1), 1);
        s.live.insert(p);
        return p;
    }
    static void* free(void* p) {
        if (p) {
            get().live.erase(p);
            std::free(p);
        }
        return nullptr;
    }
    void reset() {
        budget = -1;
        locks = unlocks = 0;
        live.clear();
    }
};

inline cui_services test_services() {
    return {Services::lock, Services::unlock, Services::alloc, Services::free};
}

// A profile in virtual time with the given video adapter.
inline std::string profile_with(const std::string& adapter, bool mouse = true) {
    std::string p = pcsim::testing::virtual_profile("adapter = \"vga\"", "adapter = \"" + adapter + "\"");
    if (!mouse) p += "\n[mouse]\npresent = false\n";
    return p;
}

class CuiTest : public ::testing::Test {
  protected:
    explicit CuiTest(const std::string& profile = pcsim::testing::virtual_profile()) : tm_(profile) {
        pcsim::install_mouse(m());
        pcsim::mouse_power_on(m());
        Services::get().reset();
        cui_set_services(test_services());
        // A run that waits for a key the script does not have fails the test instead of ending it.
        m().set_terminate_handler([](pcsim::TermType t, uint8_t code) {
            throw std::runtime_error("the program ended (termination type " + std::to_string(int(t)) +
                                     ", code " + std::to_string(code) + ")");
        });
        for (int v = 0; v < 256; ++v) start_vectors_.push_back(m().vector(uint8_t(v)));
    }
    ~CuiTest() override {
        cui_shutdown();
        Services::get().reset();
    }

    pcsim::Machine& m() { return tm_.m(); }

    // Loads the key script; the run is headless, so its items go out as the program waits.
    void keys(const std::string& script) {
        auto parsed = pcsim::input::parse_key_script(script, "keys");
        ASSERT_TRUE(parsed.ok()) << parsed.error();
        pcsim::input::load_into(pcsim::key_script_store(m()), parsed.script());
        m().core().run_flags |= pcsim::kRunHeadless;
    }
    size_t keys_left() { return pcsim::input::remaining(pcsim::key_script_store(m())); }

    uint32_t cell_addr(int row, int col) const { return video_base + uint32_t(row * 160 + col * 2); }
    uint8_t ch(int row, int col) { return m().mem().read8(cell_addr(row, col)); }
    uint8_t attr(int row, int col) { return m().mem().read8(cell_addr(row, col) + 1); }
    std::string text(int row, int from = 0, int to = 80) {
        std::string s;
        for (int c = from; c < to; ++c) s += char(ch(row, c));
        return s;
    }
    // The first row at or after `from` holding the text, or -1.
    int find_row(const std::string& what, int from = 0, int rows = 50) {
        for (int r = from; r < rows; ++r)
            if (text(r).find(what) != std::string::npos) return r;
        return -1;
    }
    int find_col(int row, const std::string& what) {
        auto at = text(row).find(what);
        return at == std::string::npos ? -1 : int(at);
    }
    int rows() {
        // The EGA and VGA BIOS keep the rows less one at 0040:0084; a CGA or MDA has 25.
        uint8_t v = m().mem().read8(0x484);
        return v ? v + 1 : 25;
    }
    // The screen as UTF-8 lines, for failure messages.
    std::string dump(int n = 25) {
        std::string out;
        for (int r = 0; r < n; ++r) out += pcsim::screen::cp437_to_utf8(text(r)) + "\n";
        return out;
    }

    // The trace's position now, and the speaker's tones since a position.
    uint64_t mark() { return m().core().trace.total; }
    std::vector<pcsim::Tone> tones(uint64_t from) {
        std::vector<pcsim::Tone> out;
        for (const pcsim::Tone& t : pcsim::tone_log(m().trace(), m().now(), from))
            if (t.hz != 0) out.push_back(t);
        return out;
    }

    // Vectors that differ from the fixture's start.
    std::vector<int> changed_vectors() {
        std::vector<int> out;
        for (int v = 0; v < 256; ++v)
            if (!(m().vector(uint8_t(v)) == start_vectors_[size_t(v)])) out.push_back(v);
        return out;
    }

    // Builders ---------------------------------------------------------------------------------
    cui_field_def* field(int16_t type, const char* label, void* value, int16_t dw, int16_t vw,
                         uint16_t flags = 0, const void* extra = nullptr, const char* help = nullptr) {
        cui_field_def& f = fields_.emplace_back();
        f = {};
        f.type = type;
        f.label_row = -1;
        f.label_col = 1;
        f.label = label;
        f.value_row = 0;
        f.value_col = label ? int16_t(std::strlen(label) + 1) : 0;
        f.display_width = dw;
        f.value_width = vw;
        f.value = value;
        f.extra = extra;
        f.flags = flags;
        f.help = help;
        return &f;
    }
    cui_group_def* group(const char* title, std::vector<cui_field_def*> fs, int16_t title_col = 1) {
        for (size_t i = 0; i + 1 < fs.size(); ++i) {
            fs[i]->next = fs[i + 1];
            fs[i + 1]->previous = fs[i];
        }
        cui_group_def& g = groups_.emplace_back();
        g = {};
        g.title = title;
        g.title_col = title_col;
        g.first = fs.empty() ? nullptr : fs[0];
        return &g;
    }
    cui_group_def* chain(std::vector<cui_group_def*> gs) {
        for (size_t i = 0; i + 1 < gs.size(); ++i) {
            gs[i]->next = gs[i + 1];
            gs[i + 1]->previous = gs[i];
        }
        return gs.empty() ? nullptr : gs[0];
    }
    cui_button_def* button(const char* text, int16_t result, uint16_t hotkey, const char* help = nullptr) {
        cui_button_def& b = buttons_.emplace_back();
        b = {};
        b.text = text;
        b.result = result;
        b.hotkey = hotkey;
        b.help = help;
        return &b;
    }
    cui_button_def* buttons(std::vector<cui_button_def*> bs) {
        for (size_t i = 0; i + 1 < bs.size(); ++i) {
            bs[i]->link = bs[i + 1];
            bs[i + 1]->back = bs[i];
        }
        return bs.empty() ? nullptr : bs[0];
    }
    // Ok (Enter, result 1) and Cancel (Esc, result 2).
    cui_button_def* ok_cancel() { return buttons({button("Ok", 1, 0x1C0D), button("Cancel", 2, 0x011B)}); }
    cui_menu_def* menu(const char* text, int16_t result, uint16_t hotkey = 0, uint8_t flags = 0,
                       std::vector<cui_menu_def*> items = {}) {
        for (size_t i = 0; i + 1 < items.size(); ++i) {
            items[i]->next = items[i + 1];
            items[i + 1]->previous = items[i];
        }
        cui_menu_def& e = menus_.emplace_back();
        e = {};
        e.text = text;
        e.result = result;
        e.hotkey = hotkey;
        e.flags = flags;
        e.items = items.empty() ? nullptr : items[0];
        return &e;
    }
    cui_menu_def* bar(std::vector<cui_menu_def*> es) {
        for (size_t i = 0; i + 1 < es.size(); ++i) {
            es[i]->next = es[i + 1];
            es[i + 1]->previous = es[i];
        }
        return es.empty() ? nullptr : es[0];
    }
    char* buffer(const std::string& s, size_t size) {
        std::string& b = buffers_.emplace_back(std::string(size + 1, '\0'));
        std::memcpy(b.data(), s.data(), std::min(s.size(), size));
        return b.data();
    }

    // A dialog with one group of the fields and Ok/Cancel; displayed.
    cui_handle dialog(std::vector<cui_field_def*> fs, const char* title = "Test",
                      cui_button_def* bs = nullptr, int16_t screen_flags = 0) {
        cui_handle h =
            cui_create(kCuiDialog, screen_flags, title, nullptr, group(nullptr, fs), bs ? bs : ok_cancel());
        EXPECT_GE(h, 100);
        EXPECT_EQ(cui_display(h), 0);
        return h;
    }
    cui_result run(cui_handle h) {
        cui_result r{};
        EXPECT_EQ(cui_run(h, &r), 0);
        return r;
    }

    pcsim::testing::TestMachine tm_;
    uint32_t video_base = 0xB8000;
    std::vector<pcsim::FarPtr> start_vectors_;
    std::deque<cui_field_def> fields_;
    std::deque<cui_group_def> groups_;
    std::deque<cui_button_def> buttons_;
    std::deque<cui_menu_def> menus_;
    std::deque<std::string> buffers_;
};

}  // namespace cuitest
