// Until the 8042 model is part of the devices, the key script is not released.

#include "platform/bios/key_script_feed.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

input::KeyScriptStore& key_script_store(Machine& m) {
    return m.state().area<input::KeyScriptStore>(Area::input);
}

void keyboard_found_key(Machine&) {}
void keyboard_found_empty(Machine&, InputWait) {}
void release_device_event(Machine&, const input::KeyScriptEvent&) {}

}  // namespace pcsim
