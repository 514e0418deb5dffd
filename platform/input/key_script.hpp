// Key scripts: the keys and events that feed a headless run.
//
// Syntax (the full description with examples is in KEYSCRIPT.md beside this file). Items are
// separated by white space or new lines; "#" starts a comment that runs to the end of the line.
// Names and keywords are matched without regard to case.
//
//   Enter  Esc  F1  Up  a  1  ;       a key pressed and released (key names as in scancodes.hpp;
//                                     character keys by their unshifted US character)
//   Ctrl+C  Alt+X  Shift+Tab          a key with modifiers Ctrl, Alt and Shift, pressed in the
//   Ctrl+Alt+Del  Ctrl+Break          order written and released in reverse
//   "typed text"                      each character's key, with Shift where it needs it; the
//                                     escapes \" and \\ are the only ones; a character without
//                                     a US key is an error
//   pause 500ms  pause 2s             machine time that passes before the next item is released
//   insert A: disks/util.img          media events, executed by the diskette model; a path with
//   eject A:  protect A: on|off       blanks is written in quotes
//   insert STAPE1:  eject FTAPE:      tape cartridges (FTAPE: the floppy tape, STAPE1: to STAPE7:
//   protect STAPE1: on|off            the SCSI tapes in profile order): a cartridge goes back in
//   erase STAPE1:                     without a path; erase bulk-erases it (out, erased, in)
//   mouse move X Y                    mouse events in text cells, executed by the mouse model
//   mouse press|release|click|dblclick left|right
//   cib press|release|click RESET|VOLUME|F1|F2, cib ups N   the console board's buttons, UPS reading
//   press KEY  release KEY            a key's make alone (held: the keyboard repeats it), its break
//   hold KEY 2s                       the make, held for that machine time (pause's syntax), the break
//   scan E0 2A E0 37                  1-12 raw bytes as the keyboard sends them
//   mouse by DX DY                    the PS/2 mouse moved by counts, -255 to 255, Y up positive
//
// "pause" followed by a word that starts with a digit is a wait and the word must be a duration;
// otherwise "pause" is the Pause key.
//
// A parse error (the first one in the text) names the source, the line and the column (counted in bytes from
// 1) and the offending word, e.g. `keys:3:7: unknown key name "Entr"`, and the whole parse fails.
//
// A parsed script is loaded into a KeyScriptStore, a fixed-layout record that lives in the machine's
// shared state so that a program and the programs it starts consume one script in turn. Its integers
// are in host byte order: every process of a machine runs on the same host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/input/scancodes.hpp"

namespace pcsim::input {

inline constexpr std::size_t kKeyScriptCapacity = 4096;
inline constexpr std::size_t kKeyScriptPoolSize = 4096;
inline constexpr uint32_t kKeyScriptMagic = 0x3143534B;  // "KSC1"

enum class KeyEventKind : uint8_t {
    Invalid = 0,
    Key = 1,                // scan bytes to deliver
    Pause = 2,              // machine time to let pass
    InsertMedia = 3,        // drive, path
    EjectMedia = 4,         // drive
    WriteProtect = 5,       // drive, on (arg 1) or off (arg 0)
    MouseMove = 6,          // x, y
    MousePress = 7,         // button
    MouseRelease = 8,       // button
    MouseClick = 9,         // button
    MouseDoubleClick = 10,  // button
    CibPress = 11,          // console-board buttons (arg: bit 0 RESET, 1 VOLUME, 2 F1, 3 F2)
    CibRelease = 12,
    CibClick = 13,    // pressed until the board has reported it once
    CibUps = 14,      // the board's UPS reading (arg)
    EraseMedia = 15,  // a tape device: bulk erase
    KeyDown = 16,     // a key pressed and held: its make in scan, repeated by the keyboard
    KeyUp = 17,       // a held key released: its break in scan
    KeyHold = 18,     // make, break and duration in hold: held, repeated, then released
    MouseBy = 19,     // the PS/2 mouse moved by counts (counts.dx, counts.dy; Y up positive)
};

// Media events' devices beyond the drive letters: the tapes.
inline constexpr uint8_t kFloppyTapeDevice = 0x80;  // FTAPE:
inline constexpr uint8_t kScsiTapeDevice = 0x81;    // STAPE1: to STAPE7: are 81h-87h
inline constexpr bool is_tape_device(uint8_t device) {
    return device >= kFloppyTapeDevice && device <= 0x87;
}

enum class MouseButton : uint8_t { Left = 0, Right = 1 };

#pragma pack(push, 1)

struct KeyScriptEvent {
    uint8_t kind;    // KeyEventKind
    uint8_t length;  // Key: number of bytes in scan
    uint8_t drive;   // media events: 0 for A:, 1 for B:, ...
    uint8_t arg;     // WriteProtect: 1 on, 0 off; mouse buttons: MouseButton
    union {
        uint8_t scan[kMaxScanBytes];  // Key: makes and breaks in the order the keyboard sends them
        struct {
            uint64_t duration_ns;
            uint8_t reserved[4];
        } pause;
        struct {
            uint16_t offset;  // into the string pool
            uint16_t length;
            uint8_t reserved[8];
        } path;
        struct {
            uint16_t x;  // text column
            uint16_t y;  // text row
            uint8_t reserved[8];
        } mouse;
        struct {
            int16_t dx, dy;
            uint8_t reserved[8];
        } counts;
        struct {
            uint8_t make[4];  // length: its bytes
            uint8_t brk[4];   // arg: its bytes
            uint32_t duration_ms;
        } hold;
    };
};
static_assert(sizeof(KeyScriptEvent) == 16);
static_assert(offsetof(KeyScriptEvent, scan) == 4);

struct KeyScriptHeader {
    uint32_t magic;      // kKeyScriptMagic once loaded
    uint32_t count;      // events in the script
    uint32_t next;       // index of the next event to release
    uint32_t pool_used;  // bytes of the string pool in use
};
static_assert(sizeof(KeyScriptHeader) == 16);

struct KeyScriptStore {
    KeyScriptHeader header;
    KeyScriptEvent events[kKeyScriptCapacity];
    char pool[kKeyScriptPoolSize];  // media paths, not NUL-terminated
};
static_assert(offsetof(KeyScriptStore, events) == 16);
static_assert(offsetof(KeyScriptStore, pool) == 16 + 16 * kKeyScriptCapacity);
static_assert(sizeof(KeyScriptStore) == 16 + 16 * kKeyScriptCapacity + kKeyScriptPoolSize);

#pragma pack(pop)

static_assert(std::is_trivially_copyable_v<KeyScriptStore>);
static_assert(std::is_standard_layout_v<KeyScriptStore>);

// A script as parsed, ready to be loaded into a store.
// Where an InsertMedia path was written: its event, line and column (from 1).
struct MediaPathSite {
    std::size_t event;
    uint32_t line;
    uint32_t column;
};

struct ParsedKeyScript {
    std::vector<KeyScriptEvent> events;
    std::string pool;
    std::vector<MediaPathSite> media_paths;  // for checking the paths against a machine
};

// The outcome of a parse: the script, or the error text.
class KeyScriptParseResult {
  public:
    KeyScriptParseResult(ParsedKeyScript script) : value_(std::move(script)) {}
    static KeyScriptParseResult failure(std::string message) {
        return KeyScriptParseResult(Error{std::move(message)});
    }

    bool ok() const { return std::holds_alternative<ParsedKeyScript>(value_); }
    explicit operator bool() const { return ok(); }
    const ParsedKeyScript& script() const { return std::get<ParsedKeyScript>(value_); }
    const std::string& error() const { return std::get<Error>(value_).message; }

  private:
    struct Error {
        std::string message;
    };
    explicit KeyScriptParseResult(Error e) : value_(std::move(e)) {}
    std::variant<ParsedKeyScript, Error> value_;
};

// Parses a whole script; `source_name` starts every error message.
KeyScriptParseResult parse_key_script(std::string_view text, std::string_view source_name);

// Replaces the store's contents with the script, the next event being its first.
void load_into(KeyScriptStore& store, const ParsedKeyScript& script);

// The next event to release, or nothing when the script is used up or the store holds none.
std::optional<KeyScriptEvent> next_event(const KeyScriptStore& store);

// Moves past the next event; does nothing when none is left.
void advance(KeyScriptStore& store);

// Events not yet released.
std::size_t remaining(const KeyScriptStore& store);

// What of a loaded store is out of range (counts, lengths, drives); empty when it is sound.
std::string store_damage(const KeyScriptStore& store);

// The path of an InsertMedia event; empty when it lies outside the store's pool.
std::string_view media_path(const KeyScriptStore& store, const KeyScriptEvent& event);

}  // namespace pcsim::input
