// A diskette image's side record (side_record.hpp): the tracks not laid out as the plain image is
// (every track of the medium's own rate with IDs C H 1..spt 2). One record per such track:
//   track   key cylinder * 2 + head: formatted (0: no ID on it), the rate it was recorded at
//           (the controller's code: 0 500, 1 300, 2 250, 3 1000 kbps), the ID count, the filler
//           byte it was formatted with and the IDs (C H R N each) in the order they pass the head
//   fault   key n: a medium fault in the words of [[faults.diskette]] (chs or track places), the
//           times it may still fire (0: always) and the text
//   data    key (cylinder * 2 + head) << 32 | C << 24 | H << 16 | R << 8 | N: the 128 << N bytes
//           of a sector whose ID has no place in the plain image; a sector of such an ID without
//           a record holds its track's filler. Recording the track again drops them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/storage/side_record.hpp"

namespace pcsim::storage {

enum class DisketteSideKind : uint16_t { track = 1, fault = 2, data = 3 };

struct [[gnu::packed]] SideTrackHeader {
    uint8_t formatted;
    uint8_t rate;
    uint8_t count;
    uint8_t filler;
};
static_assert(sizeof(SideTrackHeader) == 4);

using DisketteId = std::array<uint8_t, 4>;  // C H R N

struct DisketteTrack {
    bool formatted = false;
    uint8_t rate = 0;
    std::vector<DisketteId> ids;
    uint8_t filler = 0;
};

class DisketteSide {
  public:
    // A damaged side record, or one naming tracks past `cylinders`, throws MachineError with its path.
    DisketteSide(const std::string& image_path, uint16_t cylinders, uint32_t* serial = nullptr);
    // The track's record; nullopt: the plain layout.
    std::optional<DisketteTrack> track(int cylinder, int head);
    // Records a track; nullopt puts it back to the plain layout. Either way its kept sectors go.
    void set_track(int cylinder, int head, const std::optional<DisketteTrack>& t);
    // The kept data of sector `id` on a track; nullopt: none kept.
    std::optional<std::vector<uint8_t>> sector(int cylinder, int head, const DisketteId& id);
    // Keeps a sector's data; empty drops it.
    void set_sector(int cylinder, int head, const DisketteId& id, std::span<const uint8_t> data);
    SideRecord& record() { return side_; }

    // The medium's faults: their text and the operations they may still fail (0: every one).
    struct Fault {
        std::string text;
        uint32_t left = 0;
        bool healed = false;  // had a count and it ran out
    };
    std::vector<Fault> faults();
    void add_fault(const std::string& text, uint32_t times);
    // One more operation failed by fault n.
    void count_fault(size_t n);
    void clear_faults();

  private:
    SideRecord side_;
};

// What `pcsim disk show` prints of a diskette image: its kind and the tracks unlike the plain image.
std::vector<std::string> describe_diskette_side(const std::string& image_path);

// The side record of a new unformatted diskette: every track of `cylinders` without IDs.
void make_unformatted(const std::string& image_path, uint16_t cylinders);

}  // namespace pcsim::storage
