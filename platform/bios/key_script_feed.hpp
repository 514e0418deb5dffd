#pragma once
// Feeding the key script to a headless run (run flag kRunHeadless): the keyboard BIOS releases the
// script's next item only when it sees the program wait for input, into the 8042 as the keyboard's
// scan bytes.
//
// The program waits when
//   - a blocking read (INT 16h AH=00h, 10h; the Pause key's hold) finds the buffer empty: the next
//     key is released at once;
//   - it polls an empty buffer (AH=01h, 11h) at least kWaitingPolls times in a row and at least
//     kWaitingPollSpan of machine time has passed since the first of those polls. A read, or a poll
//     that finds a key, ends the run of polls. A single empty peek (the flush that programs make
//     before they read) never releases anything.
// Nothing is released while scan bytes of an earlier key are still in the 8042.
//
// A pause item starts when the program is first seen waiting at it and holds the next item until
// its time has passed; each waiting call meanwhile lets machine time move on (in virtual time to
// the next event), so a polling program gets there without busy work.
// Media and mouse items go to their consumers (release_device_event); keys only to the 8042.
// When the program waits and the script has nothing left, the run ends at once with
// TermType::script_exhausted and the screen left as it is.
// On a terminal nothing here acts: the terminal's front-end types its keys through an idle hook.

#include <cstdint>

#include "platform/input/key_script.hpp"

namespace pcsim {

class Machine;

inline constexpr uint32_t kWaitingPolls = 2;
inline constexpr uint64_t kWaitingPollSpan = 1'000'000;  // 1 ms

enum class InputWait : uint8_t { blocking, poll };

// The key script's store in the input area; bound by install_keyboard_bios.
input::KeyScriptStore& key_script_store(Machine& m);

// The keyboard BIOS found no key while the program reads (blocking) or polls.
void keyboard_found_empty(Machine& m, InputWait kind);
// The program got a key: the run of empty polls ends.
void keyboard_found_key(Machine& m);

// An item of the script that is no key, at the moment it is released.
void release_device_event(Machine& m, const input::KeyScriptEvent& event);

}  // namespace pcsim
