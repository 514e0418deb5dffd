#pragma once
// Feeding the key script to a headless run (run flag kRunHeadless): the keyboard BIOS releases the
// script's next item only when it sees the program wait for input, into the 8042 as the keyboard's
// scan bytes. A poll is not a wait:
//
//   - A blocking read (INT 16h AH=00h, 10h, which DOS's console reads come to; the Pause key's
//     hold) that finds the buffer empty releases the next item at once.
//   - A poll (INT 16h AH=01h, 11h, which DOS's 06h and 0Bh come to; a read of port 64h that
//     finds nothing, reported by the 8042 through the machine) counts as waiting only once the
//     program has polled for kPollWaitSpan of machine time in which it showed no progress: no
//     change of the text screen, no file or disk work and no port work with a device other than
//     the keyboard, timer, interrupt and clock chips (Machine::mark_progress). A flush between a
//     module's subtests therefore takes no key, and a working program that looks for Esc now and
//     then runs on when the script is dry. After kPollsBeforeIdle polls in a row without progress,
//     each further one in a BIOS call lets machine time move on (in virtual time to the next
//     event); polls of the controller's ports move it by their own cost, so a counted wait there
//     (65536 reads, 10 x 65536 for the aux device) runs out on time without a release. These
//     polls make a run of their own, beside that of the keyboard calls, which a read of port 60h
//     that takes no key (an answer, or nothing) and a timed wait (INT 15h AH=86h) end: both are
//     steps of the program's exchange with the chip, not a wait for a key. A read of
//     port 64h counts only while the status shows the controller idle (bits 0 and 1 clear) and
//     neither device has a byte on its way (queued keys, a timed hold, the mouse's answers).
//   - A read of port 60h that takes a key's byte ends the run of polls, as a key found does (the
//     answers to the program's own commands do not).
//   - A poll that finds nothing followed by the program's own pause in its busy-wait loop
//     (pcsim::idle), with no progress between them, is a wait too: an event loop waits.
//   - A read or a poll that finds a key ends the run of polls.
// Nothing is released while scan bytes of an earlier key are still in the 8042.
//
// A pause item runs by time alone: it starts at the program's first poll or read once it is the
// next item (waiting or not) and holds the next item until its time has passed; that item goes at
// the first poll or read after. Each waiting BIOS call meanwhile lets machine time move on.
// Items that are no keys (media, mouse) go to the sinks the runtime registers (add_script_item_sink):
// the feed itself knows keys only.
// When the program waits and the script has nothing left, the run ends at once with
// TermType::script_exhausted and the screen left as it is.
// On a terminal nothing here acts: the terminal's front-end types its keys through an idle hook.

#include <cstdint>
#include <functional>

#include "platform/input/key_script.hpp"
#include "platform/machine/device.hpp"

namespace pcsim {

class Kbc8042;
class Machine;

inline constexpr uint64_t kPollWaitSpan = 1'000'000'000;  // 1 s of machine time
inline constexpr uint32_t kPollsBeforeIdle = 8;

// The key script's store in the input area; bound by install_keyboard_bios.
input::KeyScriptStore& key_script_store(Machine& m);

// Where the program met the empty keyboard: in a keyboard BIOS call or at the controller's ports.
enum class WaitSource : uint8_t { bios_call, port };

// The program found no key while it reads (blocking) or polls, or paused after a poll; true when
// a key or another item was released.
bool keyboard_found_empty(Machine& m, InputWait kind, WaitSource from);
// The same with the machine's keyboard controller found already (the controller's polls are hot).
bool keyboard_found_empty(Machine& m, Kbc8042* kbc, InputWait kind, WaitSource from);
// The program got a key: the run of empty polls ends.
void keyboard_found_key(Machine& m);
// The program's exchange with the keyboard controller goes on (a read of its data port that took
// no key, a timed wait through the BIOS): the run of polls at the controller's ports ends.
void end_port_poll_run(Machine& m);

// A consumer of the script's items that are no keys; each sink takes the kinds that are its own.
using ScriptItemSink = std::function<void(Machine&, const input::KeyScriptEvent&)>;
// Registers a sink for this process (the runtime does, for media and mouse items).
void add_script_item_sink(Machine& m, ScriptItemSink sink);
// An item of the script that is no key, at the moment it is released: to every sink.
void release_device_event(Machine& m, const input::KeyScriptEvent& event);

}  // namespace pcsim
