#pragma once
// A tape drive on the diskette cable, on the controller unit the profile names:
//
//   [floppy_tape]
//   unit = 3              # the controller's drive select
//   model_code = 6        # report 12 bits 0-4
//   extended = true       # command 18 acknowledged (28 and 4 + t seek)
//   reports = true        # query 12 and reports 12, 13, 15; else the answers of queries 5 and 6:
//   queries = [5, 6]      #   the ones a drive without reports acknowledges
//   high_rate = false     # query 10, and the switch up by 30, 11, 7
//   servo_write_s = 400   # a servo write's length; report 13 bit 7 set from 500 s on
//   cartridge = "ft0.tap" # the cartridge's image, relative to the machine directory
//
// Commands are counts of step pulses, a command ended by 10 ms without a pulse. The answer is timed
// from the last pulse: an acknowledgement sets TRACK 0 from 12.5 to 14 ms, and the new level holds
// from 14 ms. TRACK 0 is set while the drive is busy (moving, loading, servo writing) and clear when
// it is ready; after 19 a report holds it set (its start marker) and each command 3 shows the next
// bit (least significant first, set = 1) until command 2.
//
// The tape moves in segment units, half a segment of lead at each end before a track's segment 0:
// even tracks from BOT towards EOT, odd ones back; a pause stops and backs up to just before the
// segment ahead of the one under the head; a sector slot
// lasts 1.1 × 8192 / rate ms, winding 4 × faster. IDs (C = segment bits 0-7, H = bits 8-15, R 1..
// sectors, N = 3) and data pass only while streaming in the track's direction at the cartridge's
// rate over formatted segments; over servo else, READ ID ends with MA after two index pulses, and
// without servo it never ends. In format mode FORMAT writes the next segment from its index and ends
// one slot before the next.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/devices/fdc_unit.hpp"
#include "platform/devices/tape_faults.hpp"

namespace pcsim {

class Machine;
class Profile;
class Fdc765;

// The cartridge in the drive, as the storage layer keeps it.
class CartridgeMedium {
  public:
    enum class SectorFault : uint8_t { none, crc, idcrc, nodata, nodam, noid };
    virtual ~CartridgeMedium() = default;
    virtual bool present() = 0;
    virtual bool write_protected() = 0;
    virtual bool read_only() = 0;
    virtual uint8_t profile_code() = 0;
    virtual uint16_t tracks() = 0;
    virtual uint16_t segments() = 0;
    virtual uint16_t sectors() = 0;
    virtual uint16_t rate_kbps() = 0;
    // Bumped by each insertion, removal and bulk erase.
    virtual uint32_t changes() = 0;
    virtual bool servo(int track) = 0;
    virtual bool formatted(int track, int segment) = 0;
    virtual SectorFault fault(int track, int segment, int sector) = 0;
    virtual bool read(int track, int segment, int sector, std::span<uint8_t> out) = 0;
    virtual bool write(int track, int segment, int sector, std::span<const uint8_t> in) = 0;
    virtual void format(int track, int segment) = 0;
    // Servo-writes the whole tape (formats and data go).
    virtual void write_servo() = 0;
};

// The drive's own faults: the floppy rows of [[faults.tape]], each counted against its `times N` in
// `counters` (the shared state) by what it acts on: busy by power-ons and insertions, mute by
// commands, eot_dead and bot_dead by commands 9 and 10, refuse by its command, servo by servo
// writes, profile31 by reports 12 before command 4.
struct FloppyTapeFaults {
    std::vector<TapeFault> rows;
    TapeFaultCounters* counters = nullptr;  // none: every fault stays
};

struct FloppyTapeSpec {
    int unit = 3;
    uint8_t model_code = 6;
    bool extended = true;
    bool reports = true;
    std::vector<int> queries;  // acknowledged by a drive without reports (5, 6)
    bool high_rate = false;
    uint32_t servo_write_s = 400;
    std::string cartridge;
    FloppyTapeFaults faults;
};

// The [floppy_tape] section; nullopt when the machine has none. A bad key throws MachineError
// naming it.
std::optional<FloppyTapeSpec> read_floppy_tape(const Profile& profile);

struct [[gnu::packed]] FloppyTapeState {
    uint64_t last_pulse;  // the last step pulse of the command being given
    uint64_t answer_at;   // the last decoded command's last pulse
    uint64_t t0;          // the motion's start
    uint64_t busy_until;  // loading, aborting, identifying, servo writing
    int64_t p0;           // the head's place at t0, in millionths of a segment from BOT
    int64_t target;       // where the motion ends
    int32_t speed;        // segments per segment time: ±1 streaming, ±4 winding, 0 stopped
    uint8_t pulses;       // of the command being given
    uint8_t track;
    uint8_t acked;         // the last decoded command was acknowledged
    uint8_t old_level;     // TRACK 0 before it
    uint8_t expect;        // 19 query or report, 28 track, 30 then 11, 31 the parameter
    uint8_t report_len;    // bits of the report being read (0: none)
    uint8_t report_next;   // the next bit to show
    uint8_t report_shown;  // 0 the start marker, 1 a bit, 2 past the last
    uint16_t report_value;
    uint8_t format_mode;
    uint8_t last_ok;    // the last wind or servo write ended well
    uint8_t following;  // on a servo track after streaming
    uint8_t switched_up;
    uint8_t identified;  // command 4 has re-read the cartridge since its insertion
    uint8_t servo_writing;
    uint8_t changed;  // a cartridge change command 13 has not reported
    uint8_t muted;    // a mute fault took the last command's answer
    uint8_t reserved[2];
    uint32_t changes_seen;
    uint32_t side_serial;  // the cartridge image's side record, bumped by each write
};
static_assert(sizeof(FloppyTapeState) == 80);
static_assert(offsetof(FloppyTapeState, side_serial) == 76);

inline uint32_t* floppy_tape_side_serial(FloppyTapeState& s) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(&s) +
                                       offsetof(FloppyTapeState, side_serial));
}

class FloppyTape : public FdcUnit {
  public:
    FloppyTape(Machine& m, FloppyTapeSpec spec, FloppyTapeState* s, std::unique_ptr<CartridgeMedium> medium);

    const FloppyTapeSpec& spec() const { return spec_; }
    // The head's place in segments from BOT (the lead included), and the track.
    double position();
    int track() const { return s_->track; }

    void power_on() override;
    void step(bool outward) override;
    bool track0() override;
    bool write_protected() override;
    bool two_sided() override { return false; }
    bool change_line() override { return false; }
    uint64_t turn_ns() override;
    std::vector<FdcId> track_ids(int head, FdcRate rate) override;
    FdcData read(int head, FdcRate rate, const FdcId& id, std::span<uint8_t> out) override;
    FdcData write(int head, FdcRate rate, const FdcId& id, std::span<const uint8_t> in) override;
    FdcData format(int head, FdcRate rate, const std::vector<FdcId>& ids, uint8_t filler) override;
    std::optional<uint64_t> execution_ns(std::span<const uint8_t> command, FdcRate rate) override;

  private:
    void advance(uint64_t now);
    void decode(uint64_t at);
    bool execute(int n, uint64_t at);
    bool report(int n);
    bool level(uint64_t now);
    bool busy(uint64_t now);
    void follow_cartridge(uint64_t now);
    // The head's place at `t` (motion ended at its target).
    int64_t place(uint64_t t) const;
    void move(uint64_t at, int64_t target, int32_t speed);
    void stop(uint64_t at);
    void stream(uint64_t at);
    int64_t length() const;  // the tape's length in millionths of a segment
    bool cartridge();
    uint32_t rate_kbps();
    uint64_t slot_ns();
    uint64_t segment_ns() { return slot_ns() * medium_->sectors(); }
    // Streaming in the track's direction: the place along the track from its segment 0's index.
    std::optional<int64_t> along(uint64_t t);
    int64_t along_track(int64_t place) const;
    int64_t place_of(int64_t along) const;
    bool readable(FdcRate rate);
    bool over_servo();
    // The fault of `effect` (a refusal: of command `command`) that acts now, counted; nullptr when none.
    const TapeFault* fault(TapeFaultEffect effect, uint32_t command = 0);
    // A fault of `effect` that has not healed, left uncounted.
    bool has_fault(TapeFaultEffect effect) const;

    Machine& m_;
    FloppyTapeSpec spec_;
    FloppyTapeState* s_;
    std::unique_ptr<CartridgeMedium> medium_;
};

}  // namespace pcsim

namespace pcsim {

// The [floppy_tape] drive on its unit of `fdc`, with the cartridge that `medium(path)` opens and its
// faults counted in `fault_counters`; nullptr when the machine has none.
FloppyTape* install_floppy_tape(
    Machine& m, Fdc765& fdc, FloppyTapeState* state, TapeFaultCounters* fault_counters,
    const std::function<std::unique_ptr<CartridgeMedium>(const std::string&)>& medium);

}  // namespace pcsim
