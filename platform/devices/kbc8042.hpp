#pragma once
// The 8042 keyboard controller at 60h (data) and 64h (status and command).
//
//   64h read   status: bit 0 output buffer full, 1 input buffer full (always 0: bytes are taken at
//              once), 2 system flag, 3 last write was a command, 4 keyboard not inhibited,
//              5 the output byte came from the auxiliary device
//   60h read   the output buffer; read again while empty it gives the last byte once more
//   60h write  the data byte of a controller command that takes one, else a byte to the keyboard
//              (it gets through even while the keyboard interface is disabled)
//   64h write  commands: 20h-3Fh read RAM (20h the command byte), 60h-7Fh write RAM, A7h/A8h aux
//              interface off/on, A9h aux interface test → 00h, AAh self test → 55h, ABh keyboard
//              interface test → 00h, ADh/AEh keyboard interface off/on, C0h input port, D0h/D1h
//              read/write output port (bit 0 = 0 resets the machine, bit 1 A20), D4h next byte to
//              the aux device, DDh/DFh A20 off/on, F0h-FFh pulse output bits (bit 0 clear: reset);
//              on the maker's machines (machine.maker set) CFh then 83h asks for the aux port's
//              plug: 00h a loop-back plug, 01h none (another maker's controller gives no answer)
//
// Command byte: bit 0 keyboard interrupt, 1 aux interrupt, 2 system flag, 4 keyboard interface off,
// 5 aux interface off, 6 translate. IRQ 1 is high while a keyboard byte waits in the output buffer
// and bit 0 allows it (IRQ 12 likewise for aux bytes with bit 1); controller answers raise none.
// Bytes the keyboard and the aux device send enter the one output buffer one at a time when it is
// empty (status bit 5 marks the aux device's), waiting in their device meanwhile: answers to
// commands at any time, keys only while the keyboard interface is enabled. The aux device (the PS/2
// mouse) sends only answers.
//
// Password and security: A4h answers FAh with a password installed, F1h without; A5h takes the data
// bytes up to a 00h as the new password (an unfinished load leaves the old one); A6h with a password
// turns security on. While it is on the keyboard's bytes are withheld from the host (no IRQ 1) and
// matched against the password: make codes only, passing over break codes, E0h/E1h prefixes and
// the codes in RAM 16h and 17h; a wrong code starts the match again (and may begin it). The whole
// password typed turns security off. RAM 13h and 14h: a byte the host gets when security goes on
// and off (00h and FFh: none). The password and security survive a reset, not a power-on. The bytes
// of a load and the keyboard's bytes while security is on are secrets: the trace never keeps them.
//
// Fault `faults.kbc_dead = true`: the controller answers nothing (ports read FFh, writes are lost);
// the others are listed in kbc_profile.hpp.

#include <cstdint>
#include <span>

#include "platform/devices/kbc_profile.hpp"
#include "platform/devices/kbc_state.hpp"
#include "platform/devices/ps2_keyboard.hpp"
#include "platform/devices/ps2_mouse.hpp"
#include "platform/machine/device.hpp"
#include "platform/machine/irq_line.hpp"

namespace pcsim {

class Machine;

namespace kbc {
inline constexpr uint16_t kDataPort = 0x60, kStatusPort = 0x64, kCommandPort = 0x64;
inline constexpr int kKeyboardIrq = 1, kAuxIrq = 12;

// Status (64h read).
inline constexpr uint8_t kStatusOutputFull = 0x01, kStatusInputFull = 0x02, kStatusSystemFlag = 0x04;
inline constexpr uint8_t kStatusLastWasCommand = 0x08, kStatusNotInhibited = 0x10, kStatusAuxData = 0x20;
// Commands (64h write).
inline constexpr uint8_t kReadRam = 0x20, kWriteRam = 0x60;  // + the RAM address 00h-1Fh
inline constexpr uint8_t kReadCommandByte = kReadRam, kWriteCommandByte = kWriteRam;
inline constexpr uint8_t kAuxDisable = 0xA7, kAuxEnable = 0xA8, kAuxTest = 0xA9, kSelfTest = 0xAA;
inline constexpr uint8_t kKeyboardTest = 0xAB, kKeyboardDisable = 0xAD, kKeyboardEnable = 0xAE;
inline constexpr uint8_t kReadInputPort = 0xC0, kReadOutputPort = 0xD0, kWriteOutputPort = 0xD1;
inline constexpr uint8_t kWriteAux = 0xD4, kA20Off = 0xDD, kA20On = 0xDF;
inline constexpr uint8_t kMakerQuery = 0xCF, kMakerAuxPlug = 0x83;  // the maker's pair: 00h plug, 01h none
inline constexpr uint8_t kPulseOutput = 0xF0;                       // bits 3-0 clear: pulse those output bits
inline constexpr uint8_t kPasswordCheck = 0xA4, kPasswordLoad = 0xA5, kSecurityOn = 0xA6;
// Answers.
inline constexpr uint8_t kSelfTestPassed = 0x55, kInterfaceTestPassed = 0x00;
inline constexpr uint8_t kPasswordInstalled = 0xFA, kNoPassword = 0xF1;
// Controller RAM: the bytes sent when security goes on and off, and two codes the match passes over.
inline constexpr uint8_t kRamSecurityOnByte = 0x13, kRamSecurityOffByte = 0x14;
inline constexpr uint8_t kRamIgnoredCode1 = 0x16, kRamIgnoredCode2 = 0x17;
// The command byte (RAM 00h).
inline constexpr uint8_t kKbdInterrupt = 0x01, kAuxInterrupt = 0x02, kSystemFlag = 0x04;
inline constexpr uint8_t kKbdOff = 0x10, kAuxOff = 0x20, kTranslate = 0x40;
// The output port.
inline constexpr uint8_t kResetLine = 0x01, kA20 = 0x02, kOutputKeyboardFull = 0x10, kOutputAuxFull = 0x20;
}  // namespace kbc

class Kbc8042 : public Device {
  public:
    Kbc8042(Machine& m, KbcState* s);
    const char* name() const override { return "8042 keyboard controller"; }
    // A keyboard chip: reads are polled while programs wait, and commands sent are no work either.
    bool shows_progress(uint16_t /*port*/, bool /*write*/) const override { return false; }
    void claim(Machine& m) override;
    // The data port both ways, and the commands written to 64h.
    bool carries_keys(uint16_t port, bool write) const override {
        return port == kbc::kDataPort || (write && port == kbc::kCommandPort);
    }

    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t v) override;
    void power_on() override;
    void reset() override;
    bool secret_now(uint16_t port, bool write) const override;
    bool may_redact(uint16_t port, bool write) const override {
        return port == kbc::kDataPort || (write && port == kbc::kCommandPort);
    }
    uint64_t next_event() const override;
    std::string state_damage() const override;
    void on_event(uint64_t time_ns) override;

    // Keyboard input (BIOS, front-ends, key scripts): scan bytes the keyboard sends, in order.
    void type_bytes(std::span<const uint8_t> scan_bytes);
    // Keys held down: pressed, released, or held for a time (Ps2Keyboard).
    void key_down(std::span<const uint8_t> make);
    void key_up(std::span<const uint8_t> brk);
    void key_hold(std::span<const uint8_t> make, std::span<const uint8_t> brk, uint64_t duration_ns);
    // No byte on its way from either device (queued, a timed hold, the mouse's answers) and none of
    // theirs waiting in the output buffer.
    bool keyboard_quiet() const;

    // Mouse input: movement in counts (Y up positive), the buttons held (ps2mouse::kLeft ...).
    void mouse_move_by(int dx, int dy) { mouse_.move_by(dx, dy); }
    void mouse_buttons(uint8_t buttons) { mouse_.set_buttons(buttons); }
    uint8_t mouse_buttons() const { return mouse_.buttons(); }
    // Input front-ends that place the pointer on text cells (key script, terminal): the mouse moves
    // by `per_column` and `per_row` counts a cell from the cell of the last such move (the screen's
    // centre, 40, 12, before the first), Y inverted.
    void mouse_move_to_cell(int col, int row, int per_column, int per_row);

    uint8_t command_byte() const { return s_->ram[0]; }
    // What `pcsim kbc` shows: never the password itself.
    bool password_installed() const { return s_->security.length != 0; }
    bool security_on() const { return s_->security.locked != 0; }
    // The password and security go with the power.
    void power_lost() override { s_->security = {}; }

  private:
    uint8_t status() const;
    void command(uint8_t cmd);
    void data(uint8_t v);
    void write_output_port(uint8_t v);
    void reply(uint8_t v);
    void fill_output();
    void password_byte(uint8_t v);
    void set_security(bool on);
    void match_key(uint8_t code);
    void update_irqs();

    Machine& m_;
    KbcState* s_;
    Ps2Keyboard keyboard_;
    Ps2Mouse mouse_;
    KbcFaults faults_;
    bool dead_, maker_, password_silent_;
    uint8_t input_port_;
    IrqLine keyboard_irq_, aux_irq_;
};

}  // namespace pcsim
