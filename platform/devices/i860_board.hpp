#pragma once
// The i860 applications-processor board: an i860 that starts from the shadow at FF700h and shares a
// mailbox at 0000:0200h with the system.
//
//   C02h  bit 5 clear holds the i860 in reset; a rise restarts it; the other bits are stored
//   C04h  a write with bit 7 set is an attention, counted only while C06h bit 6 is clear; reads 00h
//   C05h  a write drops the board's interrupt line; reads 00h
//   C06h  bit 6 masks the attention (read/write, set at power-on); the other bits read 0
// Without the board these ports read FFh. The system board's C00h bits 2-3 alone pick the line the
// board raises (0 IRQ 15, 1 IRQ 11, 2 IRQ 10, 3 IRQ 5), and its C01h bit 7 passes each of the RTC's
// periodic interrupts (PF with PIE) to the i860; the PC still takes IRQ 8.
//
// A restart runs the programs only when the shadow holds the reset program's text (its address
// bytes 10h, 11h, 14h and 15h aside) and the address P they give holds the main program's text.
// The main program reads t = word [200h], writes F0F0h + 0101h x t there, does command t and
// writes F0h + t when it passed, FFF0h + t when it found a failure (FFF4h for 5); results at 204h
// and 206h:
//   0 ADD       word k at 100000h + 4096k for k below [204h]
//   1 INT860    204h = 0, +1 and the status per counted attention
//   2 RTC       204h = 0, +1 and the status per routed period
//   3 INT486    asserts its line until C05h is written, then the status
//   4 PORTTEST  reads the port [204h]: 55h passes, else 204h = the value, 206h = 55h
//   5 MEMTEST   4096 bytes from the first 16-aligned address at or above [206h]:[204h], each filled
//               and compared with 00h, FFh, 55h, AAh and the address's low byte; a mismatch leaves
//               the byte found at 204h and the one expected at 206h
// A hold freezes it and drops its line.
//
// Profile: [i860] present = true (CMOS 34h bit 1 in the power-on image). Faults in [faults]:
// i860 = "no_answer" (no restart does anything), "hang" (only FnFnh), "reports_failure",
// "add_wrong" (page 1 gets 2), "attention_masked" (counted while masked), "attention_dead",
// "rtc_unrouted" (counted while C01h bit 7 is clear), "rtc_half" (every other period),
// "no_irq" (the line stays low; the i860 takes its request as served), "c03_wrong" (C03h reads
// with bit 0 flipped), "memtest_byte" (the buffer's byte 0 reads 00h), "bad_status" (the status
// word EEEEh).

#include <cstdint>
#include <string>

#include "platform/devices/i860_board_state.hpp"
#include "platform/machine/device.hpp"

namespace pcsim {

class Machine;
class Profile;

namespace i860 {
inline constexpr uint16_t kC02 = 0xC02, kC04 = 0xC04, kC05 = 0xC05, kC06 = 0xC06;
inline constexpr uint8_t kC02Run = 0x20, kC04Attention = 0x80, kC06AttentionMask = 0x40;
inline constexpr uint8_t kC00IrqShift = 2, kC00IrqMask = 0x0C, kC01RtcToI860 = 0x80;
inline constexpr int kIrqOfSelection[4] = {15, 11, 10, 5};
inline constexpr uint32_t kMailbox = 0x200;   // command and status; 204h and 206h the values
inline constexpr uint32_t kShadow = 0xFF700;  // the i860's FFFFFF00h-FFFFFFFFh
inline constexpr uint32_t kAddBase = 0x100000, kAddStride = 4096;
inline constexpr uint32_t kMemtestBytes = 4096;
inline constexpr uint16_t kFailed = 0xFFF0, kMemtestFailed = 0xFFF4, kBadStatus = 0xEEEE;
inline constexpr uint64_t kStartNs = 20000;  // from the rise of C02h bit 5 to the mailbox read
}  // namespace i860

class I860Board : public Device {
  public:
    enum class Fault : uint8_t {
        none,
        no_answer,
        hang,
        reports_failure,
        add_wrong,
        attention_masked,
        attention_dead,
        rtc_unrouted,
        rtc_half,
        no_irq,
        c03_wrong,
        memtest_byte,
        bad_status
    };
    // Whether the profile has the board; refuses an unknown key in [i860] or an unknown fault.
    static bool present(const Profile& p);

    I860Board(Machine& m, I860BoardState* s);
    const char* name() const override { return "i860 board"; }
    void claim(Machine& m) override;
    void power_on() override;

    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t v) override;
    uint64_t next_event() const override { return s_->start_ns; }
    void on_event(uint64_t t) override;
    std::string state_damage() const override;

    // The RTC had `n` periodic interrupts.
    void rtc_periods(uint64_t n);

  private:
    static Fault fault_of(const Profile& p);
    uint16_t word(uint32_t at) const;
    void put_word(uint32_t at, uint16_t v);
    bool programs_loaded() const;
    void start();
    void finish(bool passed);
    void count();
    void porttest();
    void memtest();
    void hold();
    void set_line(bool high);

    Machine& m_;
    I860BoardState* s_;
    Fault fault_;
};

}  // namespace pcsim
