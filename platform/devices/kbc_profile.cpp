/*
 * Turns the keyboard, mouse and fault keys of a profile into plain config structs. Small helpers
 * do the lookups: one gives a word's position in a list, one reads a byte, and one tests for
 * "stuck". Each reader starts from a default-built struct, so an absent key leaves the default
 * standing. Unacceptable values go to ProfileTable::fail with the key's name, and the code counts
 * on that call not returning.
 */
#include "platform/devices/kbc_profile.hpp"

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "platform/machine/profile.hpp"

namespace pcsim {

namespace {

// The index of the key's word among `words`; -1 when the key is absent.
int word_of(const ProfileTable& root, std::string_view key, std::initializer_list<std::string_view> words) {
    std::optional<std::string> v = root.find_string(key);
    if (!v) return -1;
    int i = 0;
    std::string list;
    for (std::string_view w : words) {
        if (*v == w) return i;
        // The message's list grows with each miss, so for {"never", "always"} it ends as "never",
        // "always" with no second pass.
        list += (i ? ", \"" : "\"") + std::string(w) + "\"";
        ++i;
    }
    root.fail(key, "must be one of " + list);
}

std::optional<uint8_t> byte_of(const ProfileTable& root, std::string_view key) {
    std::optional<int64_t> v = root.find_int(key);
    if (!v) return std::nullopt;
    // Checked before the cast, which would otherwise cut 0x1FE down to 0xFE.
    if (*v < 0 || *v > 0xFF) root.fail(key, "must be a byte, 0x00 to 0xFF");
    return uint8_t(*v);
}

bool stuck(const ProfileTable& root, std::string_view key) {
    return word_of(root, key, {"stuck"}) == 0;
}

}  // namespace

KeyboardConfig read_keyboard_config(const ProfileTable& root) {
    KeyboardConfig c;
    // The words stand in the order of KeyboardDevice, because the index is cast straight to it:
    // "loopback" is 2 in both.
    if (int d = word_of(root, "keyboard.device", {"present", "absent", "loopback"}); d >= 0)
        c.device = KeyboardDevice(d);
    c.reset_reply = byte_of(root, "faults.keyboard_reset_reply");
    c.echo_reply = byte_of(root, "faults.keyboard_echo_reply");
    c.no_bat = word_of(root, "faults.keyboard_bat", {"none"}) == 0;
    // Runs parallel to the words below: "F3_rate" is index 4 and gives {0, 0xF3}, so F3h itself is
    // acknowledged and its value byte refused.
    static constexpr std::pair<uint8_t, uint8_t> kNaks[] = {
        {0xED, 0}, {0, 0xED}, {0xF4, 0}, {0xF3, 0}, {0, 0xF3}};
    if (int n = word_of(root, "faults.keyboard_nak", {"ED", "ED_value", "F4", "F3", "F3_rate"}); n >= 0) {
        c.nak_command = kNaks[n].first;
        c.nak_parameter = kNaks[n].second;
    }
    // Asks for presence first: 0 in the struct means "as programmed", so a written 0 must be
    // refused, not taken for an absent key.
    if (root.has("faults.keyboard_rate_cps")) {
        int64_t cps = root.get_int("faults.keyboard_rate_cps", 0);
        if (cps < 1 || cps > 100) root.fail("faults.keyboard_rate_cps", "must be between 1 and 100");
        c.rate_cps = int(cps);
    }
    return c;
}

MouseConfig read_mouse_config(const ProfileTable& root) {
    MouseConfig c;
    if (int d = word_of(root, "mouse.aux", {"ps2", "none", "loopback"}); d >= 0) c.device = AuxDevice(d);
    if (std::optional<std::vector<int64_t>> r = root.find_int_array("faults.mouse_reset_replies")) {
        if (r->size() > 8) root.fail("faults.mouse_reset_replies", "holds at most 8 bytes");
        std::vector<uint8_t> bytes;
        for (int64_t b : *r) {
            if (b < 0 || b > 0xFF) root.fail("faults.mouse_reset_replies", "must hold bytes, 0x00 to 0xFF");
            bytes.push_back(uint8_t(b));
        }
        c.reset_replies = std::move(bytes);
    }
    c.scaling_stuck = stuck(root, "faults.mouse_scaling");
    c.rate_stuck = stuck(root, "faults.mouse_rate");
    return c;
}

KbcFaults read_kbc_faults(const ProfileTable& root) {
    KbcFaults f;
    // The key holds a word or a number, so its type picks the helper; a word other than "silent"
    // still fails.
    if (root.is_string("faults.kbc_self_test")) {
        f.self_test_silent = word_of(root, "faults.kbc_self_test", {"silent"}) == 0;
    } else {
        f.self_test_reply = byte_of(root, "faults.kbc_self_test");
    }
    f.aux_test_reply = byte_of(root, "faults.kbc_aux_test");
    f.input_stuck = root.get_bool("faults.kbc_input_stuck", false);
    if (word_of(root, "faults.kbc_irq1", {"never"}) == 0) f.irq1 = IrqFault::never;
    // Mapped by hand, since IrqFault starts with none and index 0 here means never.
    if (int w = word_of(root, "faults.kbc_irq12", {"never", "always"}); w >= 0)
        f.irq12 = w == 0 ? IrqFault::never : IrqFault::always;
    return f;
}

bool ps2_mouse_configured(const ProfileTable& root) {
    // Both -1 (no key) and 0 ("ps2") count, as the mouse is the default.
    return word_of(root, "mouse.aux", {"ps2", "none", "loopback"}) <= 0;
}

}  // namespace pcsim
