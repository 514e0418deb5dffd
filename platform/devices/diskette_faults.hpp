#pragma once
// Faults of the diskette stack, from the profile's [[faults.diskette]] tables:
//
//   [[faults.diskette]]
//   unit = 0                              # the controller's drive 0-3 (A: 0, B: 1)
//   fault = "chs 5 1 3 read unc times 2"
//
// fault = "<where> <ops> <effect> [times N]":
//   where    chs C H S | track C H (the medium) | drive | controller | dma | bios F (INT 13h AH)
//   ops      read write verify seek format any
//   effects  medium: unc (a data CRC error), corrupt OFF XOR (byte OFF read back XORed, CRC good),
//            idnf (the sector's ID missing), amnf (the track unformatted);
//            drive: wp_stuck 0|1, change_stuck 0|1, head_stuck C (no step past cylinder C),
//            noindex; controller: norqm, noirq, seek_wrong C (a seek ends on cylinder C),
//            seek_ec (a seek or recalibrate ends with an equipment check),
//            status ST0 ST1 ST2 (a data or format command ends at once with these results,
//            the unit and head bits of ST0 its own); dma: unserved (channel 2 never served),
//            stuck PORT BIT VALUE (a bit of an address, count or page register reads VALUE),
//            corrupt OFF XOR (the transfer's byte OFF XORed on its way);
//            bios: cf SS (the call answers status SS with the carry)
// `times N`: the first N matching operations fail, then the fault heals (counted from power-on).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pcsim {

class Profile;

enum class DisketteWhere : uint8_t { chs, track, drive, controller, dma, bios };
enum class DisketteEffect : uint8_t {
    unc,
    corrupt,  // arg0 offset, arg1 XOR
    idnf,
    amnf,
    wp_stuck,      // arg0 the line's value
    change_stuck,  // arg0 the line's value
    head_stuck,    // arg0 the last cylinder the head reaches
    noindex,
    norqm,
    noirq,
    seek_wrong,  // arg0 the cylinder the seek reports
    seek_ec,
    status,  // arg0 ST0, arg1 ST1 << 8 | ST2
    unserved,
    stuck,  // arg0 port, arg1 bit << 8 | value
    cf,     // arg0 the status
};

enum DisketteOp : uint8_t {
    kDisketteRead = 1,
    kDisketteWrite = 2,
    kDisketteVerify = 4,
    kDisketteSeek = 8,
    kDisketteFormat = 16,
    kDisketteAny = 31,
};

struct DisketteFault {
    int unit = 0;
    DisketteWhere where = DisketteWhere::drive;
    uint32_t place[3] = {0, 0, 0};  // C H S; C H; F
    uint8_t ops = kDisketteAny;
    DisketteEffect effect = DisketteEffect::unc;
    uint32_t arg[2] = {0, 0};
    uint32_t times = 0;
    int index = 0;
};

inline constexpr int kMaxDisketteFaults = 32;

struct [[gnu::packed]] DisketteFaultCounters {
    uint32_t hits[kMaxDisketteFaults];
};

std::optional<DisketteFault> parse_diskette_fault_text(const std::string& text, std::string* error);
// Every [[faults.diskette]] of the profile; a bad one throws MachineError with file, line and key.
std::vector<DisketteFault> parse_diskette_faults(const Profile& profile);

// The faults in force, with their counters.
class DisketteFaults {
  public:
    DisketteFaults() = default;
    DisketteFaults(std::vector<DisketteFault> faults, DisketteFaultCounters* counters)
        : faults_(std::move(faults)), counters_(counters) {}
    // The first fault of `unit` at `where` with `effect` for an operation of `op` that fires (and
    // counts); nullptr when none does. `match` narrows it by place.
    template <typename Match>
    const DisketteFault* fire(int unit, DisketteWhere where, DisketteEffect effect, uint8_t op, Match match) {
        for (const DisketteFault& f : faults_) {
            if (f.unit != unit || f.where != where || f.effect != effect || !(f.ops & op) || !match(f))
                continue;
            if (fires(f)) return &f;
        }
        return nullptr;
    }
    const DisketteFault* fire(int unit, DisketteWhere where, DisketteEffect effect,
                              uint8_t op = kDisketteAny) {
        return fire(unit, where, effect, op, [](const DisketteFault&) { return true; });
    }
    // The same for a fault of any unit (the DMA's, which serves them all).
    template <typename Match>
    const DisketteFault* fire_any(DisketteWhere where, DisketteEffect effect, Match match) {
        for (int u = 0; u < 4; ++u)
            if (const DisketteFault* f = fire(u, where, effect, kDisketteAny, match)) return f;
        return nullptr;
    }
    bool empty() const { return faults_.empty(); }

  private:
    bool fires(const DisketteFault& f);
    std::vector<DisketteFault> faults_;
    DisketteFaultCounters* counters_ = nullptr;
};

}  // namespace pcsim
