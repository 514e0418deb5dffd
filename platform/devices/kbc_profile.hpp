#pragma once
// What the profile says about the keyboard controller, the keyboard and the aux device:
//
//   [keyboard] device = "present" (default), "absent" (no reply) or "loopback" (a plug: the reset
//              answers FCh, every other byte comes back)
//   [mouse]    aux = "ps2" (default), "none" or "loopback" (every byte sent comes back once)
//   [faults]   kbc_self_test = "silent" | 0xNN (the answer to AAh in place of 55h)
//              kbc_input_stuck = true       status bit 1 stays set
//              kbc_aux_test = 0xNN          the answer to A9h
//              kbc_irq1 = "never"; kbc_irq12 = "always" | "never"
//              keyboard_reset_reply = 0xNN  FFh answers this in place of FAh AAh
//              keyboard_bat = "none"        no AAh after the reset's FAh
//              keyboard_echo_reply = 0xNN   EEh answers this
//              keyboard_nak = "ED" | "ED_value" | "F4" | "F3" | "F3_rate"   answered FEh
//              keyboard_rate_cps = N        a held key repeats at N a second whatever was set
//              mouse_reset_replies = [0xFA, 0xAA]   FFh answers these in place of FAh AAh 00h
//              mouse_scaling = "stuck"      E6h acknowledged, not taken
//              mouse_rate = "stuck"         F3h's rate acknowledged, not taken
// A value outside its words or a byte outside 00h-FFh is refused with file, line and key.

#include <cstdint>
#include <optional>
#include <vector>

namespace pcsim {

class ProfileTable;

enum class KeyboardDevice : uint8_t { present, absent, loopback };
enum class AuxDevice : uint8_t { ps2, none, loopback };
enum class IrqFault : uint8_t { none, never, always };

struct KeyboardConfig {
    KeyboardDevice device = KeyboardDevice::present;
    std::optional<uint8_t> reset_reply, echo_reply;
    bool no_bat = false;
    uint8_t nak_command = 0;    // EDh, F4h or F3h answered FEh
    uint8_t nak_parameter = 0;  // EDh or F3h whose value byte is answered FEh
    int rate_cps = 0;           // 0: as programmed
};

struct MouseConfig {
    AuxDevice device = AuxDevice::ps2;
    std::optional<std::vector<uint8_t>> reset_replies;
    bool scaling_stuck = false, rate_stuck = false;
};

struct KbcFaults {
    bool self_test_silent = false;
    std::optional<uint8_t> self_test_reply, aux_test_reply;
    bool input_stuck = false;
    IrqFault irq1 = IrqFault::none, irq12 = IrqFault::none;
};

KeyboardConfig read_keyboard_config(const ProfileTable& root);
MouseConfig read_mouse_config(const ProfileTable& root);
KbcFaults read_kbc_faults(const ProfileTable& root);
// The profile's [mouse] aux is a PS/2 mouse (the power-on check's equipment bit 2).
bool ps2_mouse_configured(const ProfileTable& root);

}  // namespace pcsim
