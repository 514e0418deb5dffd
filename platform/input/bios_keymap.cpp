/*
 * Turns the keyboard's byte stream into BIOS key words and actions, one byte per call. What must
 * survive between bytes (pending prefixes, held keys, locks, the number composed with Alt) lives
 * in the caller's KeyboardFlags, so a sequence may be split over calls as long as the same flags
 * are passed each time. A byte passes the prefix checks first, then the shift, lock and SysReq
 * keys, then the special combinations, and last the constant tables, where the shift state picks
 * the column. The two functions at the end work on stored words alone and touch no flags.
 */
#include "platform/input/bios_keymap.hpp"

#include <array>

namespace pcsim::input {

namespace {

using namespace kbflag;

// Zero doubles as the empty table entry, so store() drops it wherever it comes from, a composed
// code of 0 included.
constexpr uint16_t kNone = 0;

// Tells lookup() which lock reverses Shift for the row: CapsLock for Letter, NumLock for Keypad,
// neither for Plain.
enum class RowKind : uint8_t { Plain, Letter, Keypad };

// The key words of one key in each shift state; kNone where the combination gives nothing.
struct KeyRow {
    uint16_t normal, shift, ctrl, alt;
    RowKind kind = RowKind::Plain;
};

// Derives the four words from ASCII: minus 20h gives the capital, minus 60h the control code, and
// Alt leaves the character 0. For 'a' with scan code 1Eh that is 1E61h, 1E41h, 1E01h and 1E00h.
// Only lower-case letters fit this arithmetic.
constexpr KeyRow letter(uint8_t scan, char lower) {
    const uint16_t s = static_cast<uint16_t>(scan << 8);
    return {static_cast<uint16_t>(s | lower), static_cast<uint16_t>(s | (lower - 0x20)),
            static_cast<uint16_t>(s | (lower - 0x60)), s, RowKind::Letter};
}

// Normal is the cursor word and shift the digit or point. Alt has no word: translate_scan_byte()
// takes the digits for composing before any lookup, and Alt with the point key yields nothing.
constexpr KeyRow keypad(uint16_t normal, uint16_t shift, uint16_t ctrl) {
    return {normal, shift, ctrl, kNone, RowKind::Keypad};
}

// The highest index of kMainKeys. translate_scan_byte() must reject larger codes before it indexes
// the table.
constexpr uint8_t kLastScan = 0x58;

// Keys without the E0h prefix, by scan code. Shift, lock and SysReq keys are handled before the
// tables and have empty rows.
// clang-format off
constexpr std::array<KeyRow, kLastScan + 1> kMainKeys = [] {
    // Value-initialised, so a scan code without an assignment below holds kNone in every column
    // and produces no key.
    std::array<KeyRow, kLastScan + 1> t{};
    t[0x01] = {0x011B, 0x011B, 0x011B, 0x01F0};
    t[0x02] = {0x0231, 0x0221, kNone,  0x7800};
    t[0x03] = {0x0332, 0x0340, 0x0300, 0x7900};
    t[0x04] = {0x0433, 0x0423, kNone,  0x7A00};
    t[0x05] = {0x0534, 0x0524, kNone,  0x7B00};
    t[0x06] = {0x0635, 0x0625, kNone,  0x7C00};
    t[0x07] = {0x0736, 0x075E, 0x071E, 0x7D00};
    t[0x08] = {0x0837, 0x0826, kNone,  0x7E00};
    t[0x09] = {0x0938, 0x092A, kNone,  0x7F00};
    t[0x0A] = {0x0A39, 0x0A28, kNone,  0x8000};
    t[0x0B] = {0x0B30, 0x0B29, kNone,  0x8100};
    t[0x0C] = {0x0C2D, 0x0C5F, 0x0C1F, 0x8200};
    t[0x0D] = {0x0D3D, 0x0D2B, kNone,  0x8300};
    t[0x0E] = {0x0E08, 0x0E08, 0x0E7F, 0x0EF0};
    t[0x0F] = {0x0F09, 0x0F00, 0x9400, 0xA500};
    t[0x10] = letter(0x10, 'q'); t[0x11] = letter(0x11, 'w'); t[0x12] = letter(0x12, 'e');
    t[0x13] = letter(0x13, 'r'); t[0x14] = letter(0x14, 't'); t[0x15] = letter(0x15, 'y');
    t[0x16] = letter(0x16, 'u'); t[0x17] = letter(0x17, 'i'); t[0x18] = letter(0x18, 'o');
    t[0x19] = letter(0x19, 'p');
    t[0x1A] = {0x1A5B, 0x1A7B, 0x1A1B, 0x1AF0};
    t[0x1B] = {0x1B5D, 0x1B7D, 0x1B1D, 0x1BF0};
    t[0x1C] = {0x1C0D, 0x1C0D, 0x1C0A, 0x1CF0};
    t[0x1E] = letter(0x1E, 'a'); t[0x1F] = letter(0x1F, 's'); t[0x20] = letter(0x20, 'd');
    t[0x21] = letter(0x21, 'f'); t[0x22] = letter(0x22, 'g'); t[0x23] = letter(0x23, 'h');
    t[0x24] = letter(0x24, 'j'); t[0x25] = letter(0x25, 'k'); t[0x26] = letter(0x26, 'l');
    t[0x27] = {0x273B, 0x273A, kNone,  0x27F0};
    t[0x28] = {0x2827, 0x2822, kNone,  0x28F0};
    t[0x29] = {0x2960, 0x297E, kNone,  0x29F0};
    t[0x2B] = {0x2B5C, 0x2B7C, 0x2B1C, 0x2BF0};
    t[0x2C] = letter(0x2C, 'z'); t[0x2D] = letter(0x2D, 'x'); t[0x2E] = letter(0x2E, 'c');
    t[0x2F] = letter(0x2F, 'v'); t[0x30] = letter(0x30, 'b'); t[0x31] = letter(0x31, 'n');
    t[0x32] = letter(0x32, 'm');
    t[0x33] = {0x332C, 0x333C, kNone,  0x33F0};
    t[0x34] = {0x342E, 0x343E, kNone,  0x34F0};
    t[0x35] = {0x352F, 0x353F, kNone,  0x35F0};
    t[0x37] = {0x372A, 0x372A, 0x9600, 0x37F0};
    t[0x39] = {0x3920, 0x3920, 0x3920, 0x3920};
    for (uint8_t f = 0; f < 10; ++f) {
        // F1 to F10 run on without gaps in each shift state, so one offset serves all four
        // columns: F10 (f = 9) gets 4400h, 5D00h, 6700h and 7100h.
        t[0x3B + f] = {static_cast<uint16_t>((0x3B + f) << 8), static_cast<uint16_t>((0x54 + f) << 8),
                       static_cast<uint16_t>((0x5E + f) << 8), static_cast<uint16_t>((0x68 + f) << 8)};
    }
    t[0x47] = keypad(0x4700, 0x4737, 0x7700);
    t[0x48] = keypad(0x4800, 0x4838, 0x8D00);
    t[0x49] = keypad(0x4900, 0x4939, 0x8400);
    t[0x4A] = {0x4A2D, 0x4A2D, 0x8E00, 0x4AF0};
    t[0x4B] = keypad(0x4B00, 0x4B34, 0x7300);
    t[0x4C] = keypad(0x4CF0, 0x4C35, 0x8F00);
    t[0x4D] = keypad(0x4D00, 0x4D36, 0x7400);
    t[0x4E] = {0x4E2B, 0x4E2B, 0x9000, 0x4EF0};
    t[0x4F] = keypad(0x4F00, 0x4F31, 0x7500);
    t[0x50] = keypad(0x5000, 0x5032, 0x9100);
    t[0x51] = keypad(0x5100, 0x5133, 0x7600);
    t[0x52] = keypad(0x5200, 0x5230, 0x9200);
    t[0x53] = keypad(0x5300, 0x532E, 0x9300);
    t[0x56] = {0x565C, 0x567C, kNone,  kNone};
    t[0x57] = {0x8500, 0x8700, 0x8900, 0x8B00};
    t[0x58] = {0x8600, 0x8800, 0x8A00, 0x8C00};
    return t;
}();

// The grey keys that follow an E0h prefix (E0 37, E0 46 and the shift keys are handled before).
struct GreyKey {
    uint8_t scan;
    KeyRow row;
};
// Normal and shift are equal in each row, as Shift makes no difference to these keys.
constexpr GreyKey kGreyKeys[] = {
    {0x1C, {0xE00D, 0xE00D, 0xE00A, 0xA600}},
    {0x35, {0xE02F, 0xE02F, 0x9500, 0xA400}},
    {0x47, {0x47E0, 0x47E0, 0x77E0, 0x9700}},
    {0x48, {0x48E0, 0x48E0, 0x8DE0, 0x9800}},
    {0x49, {0x49E0, 0x49E0, 0x84E0, 0x9900}},
    {0x4B, {0x4BE0, 0x4BE0, 0x73E0, 0x9B00}},
    {0x4D, {0x4DE0, 0x4DE0, 0x74E0, 0x9D00}},
    {0x4F, {0x4FE0, 0x4FE0, 0x75E0, 0x9F00}},
    {0x50, {0x50E0, 0x50E0, 0x91E0, 0xA000}},
    {0x51, {0x51E0, 0x51E0, 0x76E0, 0xA100}},
    {0x52, {0x52E0, 0x52E0, 0x92E0, 0xA200}},
    {0x53, {0x53E0, 0x53E0, 0x93E0, 0xA300}},
};
// clang-format on

constexpr uint8_t kReleased = 0x80;
constexpr uint8_t kCtrlScan = 0x1D;
constexpr uint8_t kLeftShiftScan = 0x2A;
constexpr uint8_t kRightShiftScan = 0x36;
constexpr uint8_t kAltScan = 0x38;
constexpr uint8_t kPrintScreenScan = 0x37;
constexpr uint8_t kCapsLockScan = 0x3A;
constexpr uint8_t kNumLockScan = 0x45;
constexpr uint8_t kScrollLockScan = 0x46;
constexpr uint8_t kSysReqScan = 0x54;
constexpr uint8_t kInsScan = 0x52;
constexpr uint8_t kDelScan = 0x53;

constexpr BiosKeyAction kNothing{};

// Returns null for a prefixed code without a row; the caller must test for it before the lookup.
const KeyRow* grey_row(uint8_t scan) {
    for (const GreyKey& g : kGreyKeys) {
        if (g.scan == scan) return &g.row;
    }
    return nullptr;
}

// The digit of a keypad key (without E0h), or -1.
int keypad_digit(uint8_t scan) {
    // The two -1 entries are 4Ah and 4Eh, the keypad's minus and plus, which lie between the digit
    // rows.
    constexpr int kDigits[] = {7, 8, 9, -1, 4, 5, 6, -1, 1, 2, 3, 0};  // 47h-52h
    if (scan < 0x47 || scan > 0x52) return -1;
    return kDigits[scan - 0x47];
}

void set_bit(uint8_t& byte, uint8_t bit, bool on) {
    byte = static_cast<uint8_t>(on ? (byte | bit) : (byte & ~bit));
}

// Recomputes the "either side" bits from the separate left and right ones. With both Ctrl keys
// down, releasing the left one therefore leaves kCtrl set.
void update_combined_bits(KeyboardFlags& f) {
    set_bit(f.shift, kCtrl, (f.shift2 & kLeftCtrlDown) || (f.status & kRightCtrlDown));
    set_bit(f.shift, kAlt, (f.shift2 & kLeftAltDown) || (f.status & kRightAltDown));
}

BiosKeyAction store(uint16_t word) {
    if (word == kNone) return kNothing;
    return {BiosKeyActionKind::StoreKey, word};
}

// Ctrl, Alt and the Shift keys.
BiosKeyAction shift_key(KeyboardFlags& f, uint8_t scan, bool extended, bool released) {
    switch (scan) {
        case kLeftShiftScan:
            set_bit(f.shift, kLeftShift, !released);
            return kNothing;
        case kRightShiftScan:
            set_bit(f.shift, kRightShift, !released);
            return kNothing;
        case kCtrlScan:
            if (extended) {
                set_bit(f.status, kRightCtrlDown, !released);
            } else {
                set_bit(f.shift2, kLeftCtrlDown, !released);
            }
            update_combined_bits(f);
            return kNothing;
        // Both callers pass only the two Shift codes, Ctrl or Alt, so what is left here is Alt.
        default: {  // Alt
            if (extended) {
                set_bit(f.status, kRightAltDown, !released);
            } else {
                set_bit(f.shift2, kLeftAltDown, !released);
            }
            update_combined_bits(f);
            if (!released) return kNothing;
            // Releasing either Alt key delivers the number. It is cleared as it is taken, so the
            // next one starts from 0; a composed 65 goes out as 0041h, with scan code 0.
            const uint8_t composed = f.alt_input;
            f.alt_input = 0;
            return store(composed);
        }
    }
}

// CapsLock, NumLock and ScrollLock: a make toggles the lock unless the key is already down
// (typematic repeat).
void lock_key(KeyboardFlags& f, uint8_t down_bit, uint8_t on_bit, bool released) {
    if (released) {
        set_bit(f.shift2, down_bit, false);
        return;
    }
    if (f.shift2 & down_bit) return;
    f.shift2 |= down_bit;
    f.shift ^= on_bit;
}

// Alt wins over Ctrl, and Ctrl over Shift. A lock inverts Shift instead of adding to it, so
// CapsLock with Shift gives the small letter again; grey keys return before the locks are looked
// at.
uint16_t lookup(const KeyboardFlags& f, const KeyRow& row, bool extended) {
    const bool shift = f.shift & (kLeftShift | kRightShift);
    if (f.shift & kAlt) return row.alt;
    if (f.shift & kCtrl) return row.ctrl;
    if (extended) return shift ? row.shift : row.normal;
    bool shifted = shift;
    if (row.kind == RowKind::Letter && (f.shift & kCapsLockOn)) shifted = !shifted;
    if (row.kind == RowKind::Keypad && (f.shift & kNumLockOn)) shifted = !shifted;
    return shifted ? row.shift : row.normal;
}

}  // namespace

BiosKeyAction translate_scan_byte(KeyboardFlags& f, uint8_t byte) {
    if (byte == 0xE0) {
        f.status |= kLastWasE0;
        return kNothing;
    }
    if (byte == 0xE1) {
        f.status |= kLastWasE1;
        return kNothing;
    }
    // Replies such as FAh look like the release of an unknown key (7Ah) here, and end without an
    // action.
    const bool released = byte & kReleased;
    const uint8_t scan = byte & static_cast<uint8_t>(~kReleased);

    // The Pause sequence E1 1D 45 E1 9D C5: the Ctrl bytes after E1h are part of it.
    if (f.status & kLastWasE1) {
        // The flag stays set across the Ctrl byte so that 45h is still seen as part of Pause and
        // not as NumLock. In the second half, C5h clears the flag and does nothing else.
        if (scan == kCtrlScan) return kNothing;
        f.status &= static_cast<uint8_t>(~kLastWasE1);
        if (scan == kNumLockScan && !released) {
            f.shift2 |= kPaused;
            return {BiosKeyActionKind::Pause, 0};
        }
        return kNothing;
    }

    const bool extended = f.status & kLastWasE0;
    // A prefix covers one byte only, so it is cleared before the switch, whose cases return early.
    f.status &= static_cast<uint8_t>(~kLastWasE0);

    switch (scan) {
        case kLeftShiftScan:
        case kRightShiftScan:
            // E0 2A / E0 36 are the keyboard's fake shifts around grey keys.
            if (extended) return kNothing;
            return shift_key(f, scan, extended, released);
        case kCtrlScan:
        case kAltScan:
            return shift_key(f, scan, extended, released);
        case kCapsLockScan:
            lock_key(f, kCapsLockDown, kCapsLockOn, released);
            return kNothing;
        case kNumLockScan:
            // Returns before lock_key(), so Ctrl+NumLock pauses without toggling the lock.
            if (!released && (f.shift & kCtrl)) {
                f.shift2 |= kPaused;
                return {BiosKeyActionKind::Pause, 0};
            }
            lock_key(f, kNumLockDown, kNumLockOn, released);
            return kNothing;
        case kScrollLockScan:
            // The prefix isn't tested, so E0 46 with Ctrl held is a Break as well as
            // Ctrl+ScrollLock.
            if (!released && (f.shift & kCtrl)) return {BiosKeyActionKind::Break, 0};
            lock_key(f, kScrollLockDown, kScrollLockOn, released);
            return kNothing;
        case kSysReqScan:
            if (released) {
                set_bit(f.shift2, kSysReqDown, false);
                return {BiosKeyActionKind::SysReqUp, 0};
            }
            // The down bit swallows typematic repeats, so the caller gets one SysReqDown per
            // press.
            if (f.shift2 & kSysReqDown) return kNothing;
            f.shift2 |= kSysReqDown;
            return {BiosKeyActionKind::SysReqDown, 0};
        default:
            break;
    }

    if (released) {
        // Insert is the only key left at this point whose release changes state; it rearms the
        // toggle.
        if (scan == kInsScan) set_bit(f.shift2, kInsertDown, false);
        return kNothing;
    }
    // Must come before the pause check as well as the table: a code that is no key must not end a
    // pause.
    if (scan > kLastScan) return kNothing;

    // The shift, lock and SysReq keys have returned above, so they cannot end the pause.
    if (f.shift2 & kPaused) {
        f.shift2 &= static_cast<uint8_t>(~kPaused);
        return kNothing;
    }

    const bool ctrl = f.shift & kCtrl;
    const bool alt = f.shift & kAlt;
    // Checked before Alt composing and without regard to the prefix, so both the grey Del and the
    // keypad's point key reset.
    if (scan == kDelScan && ctrl && alt) return {BiosKeyActionKind::Reset, 0};

    // E0 37 has no row in kGreyKeys, so it must be settled before grey_row(); without the prefix,
    // 37h is the keypad's "*" and uses the main table.
    if (extended && scan == kPrintScreenScan) {
        if (alt) return kNothing;
        if (ctrl) return store(0x7200);
        return {BiosKeyActionKind::PrintScreen, 0};
    }

    const KeyRow* row = extended ? grey_row(scan) : &kMainKeys[scan];
    if (row == nullptr) return kNothing;

    if (alt) {
        const int digit = extended ? -1 : keypad_digit(scan);
        if (digit >= 0) {
            // The cast keeps the number modulo 256: the digits 2, 5, 6 go 2, 25, 256 and so end as
            // 0.
            f.alt_input = static_cast<uint8_t>(f.alt_input * 10 + digit);
            return kNothing;
        }
        // Any other key pressed with Alt throws away the digits so far, and releasing Alt then
        // stores nothing for them.
        f.alt_input = 0;
    }

    const uint16_t word = lookup(f, *row, extended);
    // Holds for 5200h and 52E0h only. The digit 5230h fails on its character; Ctrl (9200h, 92E0h)
    // and Alt (A200h) fail on the scan code, so these leave insert mode alone.
    if (scan == kInsScan && (word >> 8) == kInsScan && (word & 0xFF) != '0') {
        // Insert toggles once per press; its typematic repeats are dropped.
        if (f.shift2 & kInsertDown) return kNothing;
        f.shift2 |= kInsertDown;
        f.shift ^= kInsertOn;
    }
    return store(word);
}

std::optional<uint16_t> compatible_key(uint16_t word) {
    const uint8_t scan = static_cast<uint8_t>(word >> 8);
    const uint8_t ch = static_cast<uint8_t>(word);
    // Must precede the limit test below, which would discard E0h as a scan code. E02Fh becomes
    // 352Fh, and E00Dh becomes 1C0Dh.
    if (scan == 0xE0) return static_cast<uint16_t>(ch == '/' ? 0x352F : (0x1C00 | ch));
    if (scan > 0x84) return std::nullopt;
    // Scan code 0 marks a composed character, whose F0h or E0h is real data and not a marker.
    if (scan != 0 && ch == 0xF0) return std::nullopt;
    if (scan != 0 && ch == 0xE0) return static_cast<uint16_t>(scan << 8);
    return word;
}

// 01F0h becomes 0100h, while a composed 00F0h stays. Grey keys keep their E0h in this view.
uint16_t extended_key(uint16_t word) {
    const uint8_t scan = static_cast<uint8_t>(word >> 8);
    const uint8_t ch = static_cast<uint8_t>(word);
    if (scan != 0 && ch == 0xF0) return static_cast<uint16_t>(scan << 8);
    return word;
}

}  // namespace pcsim::input
