#pragma once
// The 765 diskette controller at 3F0h-3F7h, wired as an AT wires it (IRQ 6, DMA channel 2):
//
//   3F2h  DOR (write): bits 1-0 drive select, bit 2 clear = reset, bit 3 gates IRQ 6 and DRQ 2,
//         bits 7-4 motors of drives 3-0. A drive gets pulses and drives its lines only while it
//         is selected with its motor on.
//   3F4h  MSR (read): RQM, DIO, CB (from a command's first byte to its last result byte), bits
//         3-0 drive n seeking; 80h after a reset.
//   3F5h  data: command bytes in, result bytes out; a byte written while RQM is clear is dropped.
//   3F7h  CCR (write): 0 500, 1 300, 2 250 kbps; 3 (1 Mbps) this part lacks: seeks and data
//         commands stall until a reset. DIR (read): bit 7 the selected drive's change line.
//   65h   the CCR again, on the maker's machines whose BIOS version is 1.04 or 2.05.
//
// Commands: 03h SPECIFY, 04h SENSE DRIVE STATUS, 07h RECALIBRATE (EC after 77 steps), 08h SENSE
// INTERRUPT STATUS, 0Fh SEEK (a pulse per step interval, IRQ 6 one interval after the last), READ
// DATA 06h and WRITE DATA 05h (with MT 80h, MF 40h, SK 20h), READ ID 0Ah, FORMAT 0Dh (IDs by
// DMA). Data pass by DMA channel 2 until terminal count; a data command that reaches EOT without
// it ends with EN. Any other command: one result byte, 80h. Leaving reset raises IRQ 6, and four
// SENSE INTERRUPTs answer C0h-C3h with PCN 0; the heads stay where they were.

#include <cstdint>
#include <memory>

#include "platform/devices/diskette_faults.hpp"
#include "platform/devices/fdc_unit.hpp"
#include "platform/machine/device.hpp"

namespace pcsim {

class Machine;
class Dma8237;

namespace fdc {
inline constexpr uint16_t kDorPort = 0x3F2;
inline constexpr uint16_t kMsrPort = 0x3F4;
inline constexpr uint16_t kDataPort = 0x3F5;
inline constexpr uint16_t kCcrPort = 0x3F7;  // DIR on read
inline constexpr uint16_t kAltCcrPort = 0x65;
inline constexpr int kIrq = 6;
inline constexpr int kDmaChannel = 2;

inline constexpr uint8_t kDorSelect = 0x03, kDorNotReset = 0x04, kDorGate = 0x08;
inline constexpr uint8_t kMsrRqm = 0x80, kMsrDio = 0x40, kMsrBusy = 0x10;
inline constexpr uint8_t kDirChange = 0x80;

inline constexpr uint8_t kCmdSpecify = 0x03, kCmdSenseDrive = 0x04, kCmdRecalibrate = 0x07,
                         kCmdSenseInterrupt = 0x08, kCmdSeek = 0x0F, kCmdRead = 0x06, kCmdWrite = 0x05,
                         kCmdReadId = 0x0A, kCmdFormat = 0x0D;
inline constexpr uint8_t kCmdMt = 0x80, kCmdMf = 0x40, kCmdSk = 0x20;

// ST0
inline constexpr uint8_t kSt0Abnormal = 0x40, kSt0Invalid = 0x80, kSt0ReadyChange = 0xC0, kSt0SeekEnd = 0x20,
                         kSt0EquipCheck = 0x10;
// ST1
inline constexpr uint8_t kSt1EndOfCylinder = 0x80, kSt1DataError = 0x20, kSt1Overrun = 0x10,
                         kSt1NoData = 0x04, kSt1NotWritable = 0x02, kSt1MissingAm = 0x01;
// ST2
inline constexpr uint8_t kSt2DataCrc = 0x20, kSt2WrongCylinder = 0x10, kSt2BadCylinder = 0x02,
                         kSt2MissingDam = 0x01;
// ST3
inline constexpr uint8_t kSt3Protected = 0x40, kSt3Ready = 0x20, kSt3Track0 = 0x10, kSt3TwoSided = 0x08;
}  // namespace fdc

struct [[gnu::packed]] FdcUnitState {
    uint8_t pcn;
    uint8_t target;
    uint8_t seeking;  // 0 no, 1 seek, 2 recalibrate
    uint8_t steps;    // pulses given by the running recalibrate
    uint8_t sense_pending;
    uint8_t st0;  // what SENSE INTERRUPT reports for the unit
    uint8_t reserved[2];
    uint64_t next_ns;  // the unit's next step (or its seek end)
};
static_assert(sizeof(FdcUnitState) == 16);

struct [[gnu::packed]] FdcState {
    uint8_t dor;
    uint8_t ccr;
    uint8_t specify[2];
    uint8_t phase;  // FdcPhase
    uint8_t command_length;
    uint8_t command_count;
    uint8_t result_length;
    uint8_t result_pos;
    uint8_t irq;           // the controller's interrupt output
    uint8_t reset_senses;  // SENSE INTERRUPTs still owed to the last reset
    uint8_t reserved0;
    uint8_t command[9];
    uint8_t result[7];
    uint64_t done_ns;  // end of the execution phase, kNever while it waits for ever
    FdcUnitState unit[4];
};
static_assert(sizeof(FdcState) == 36 + 64);
static_assert(offsetof(FdcState, done_ns) == 28);

enum class FdcPhase : uint8_t { reset = 0, command = 1, execution = 2, result = 3 };

class Fdc765 : public Device {
  public:
    Fdc765(Machine& m, FdcState* s, bool ccr_at_65h) : m_(m), s_(s), ccr_at_65h_(ccr_at_65h) {}
    const char* name() const override { return "765 diskette controller"; }
    void claim(Machine& m) override;
    void power_on() override;
    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t v) override;
    uint64_t next_event() const override;
    void on_event(uint64_t t) override;
    std::string state_damage() const override;

    void attach(int unit, std::unique_ptr<FdcUnit> u) { units_[unit] = std::move(u); }
    FdcUnit* unit(int n) const { return units_[n].get(); }
    DisketteFaults& faults() { return faults_; }

  private:
    FdcUnit* active();  // the drive selected with its motor on
    FdcRate rate() const { return FdcRate(s_->ccr & 3); }
    uint64_t step_interval() const;
    void write_dor(uint8_t v);
    void write_data(uint8_t v);
    uint8_t read_data();
    void set_irq(bool on);
    void start_command();
    void start_seek(int unit, int kind, uint8_t target);
    void step_unit(int unit, uint64_t t);
    void schedule_execution(uint64_t ns);
    void finish_execution();
    void result7(uint8_t st0, uint8_t st1, uint8_t st2, const FdcId& at);
    void data_command();
    // Ends the command for a sector the drive could not read or write; false: the sector was fine.
    bool sector_fault(FdcData d, bool writing, uint8_t st0, const FdcId& id);
    void read_id();
    void format_track();
    void invalid();
    bool dma_cycle(uint8_t& byte, bool* terminal);  // false: the channel was not served
    // The sector's bytes by DMA: the cycles served (fewer than the sector: an overrun unless TC).
    size_t dma_sector(std::span<uint8_t> data, bool* terminal);
    bool fault(DisketteWhere where, DisketteEffect effect);
    // The controller fault of `unit` with `effect` for an operation of `op` that fires, or nullptr.
    const DisketteFault* fired(int unit, DisketteEffect effect, uint8_t op);

    Machine& m_;
    FdcState* s_;
    bool ccr_at_65h_;
    std::unique_ptr<FdcUnit> units_[4];
    Dma8237* dma_ = nullptr;
    DisketteFaults faults_;
};

}  // namespace pcsim
