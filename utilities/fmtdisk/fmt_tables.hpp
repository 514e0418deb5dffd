#pragma once
// The format utility's pure pieces: the per-head sector tables, bytes-from-index to sector, the
// surface patterns, the drive-type record, the status and ESDI texts, the ESDI defect map, the
// SCSI reassign list, the bad-block file's rows and the defect file's lines.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "utilities/fmtdisk/fmt_records.hpp"

namespace fmt {

inline constexpr int kTableBytes = 200;
inline constexpr int kHeadTables = 16;

// Two bytes per slot, flag (00h good, 80h bad) and sector number, in the order the sectors pass the
// head; two zero bytes after the last slot (on a task-file ESDI track they are the spare's slot).
struct SectorTable {
    std::array<uint8_t, kTableBytes> bytes{};
    uint8_t flag(int slot) const { return bytes[size_t(slot) * 2]; }
    uint8_t sector(int slot) const { return bytes[size_t(slot) * 2 + 1]; }
};
inline constexpr uint8_t kBadFlag = 0x80;

// The base table from the interleave with its wrap correction, rotated h x skew slots for head h.
std::array<SectorTable, kHeadTables> skew_tables(int interleave, int sectors, int head_skew);
// Flags the slot holding `sector` bad, over at most sectors + 2 slots (0 finds the spare's slot).
void mark_bad(SectorTable& t, int sector, int sectors);
// Moves the numbers from the first bad slot onward one slot later, into the spare's slot, and gives
// the bad slot number 0; false when no slot is flagged.
bool remap_to_spare(SectorTable& t, int sectors);
// The sector of the slot that a bytes-from-index position falls in, 0 when it lies beyond the track.
int bfi_sector(int32_t bfi, int raw_sector_bytes, const SectorTable& t, int sectors);

// The buffer filled with the pattern's hexadecimal digits, two a byte, high nibble first.
void fill_pattern(std::string_view pattern, std::span<uint8_t> buffer);

DriveTypeRecord drive_type_record(uint16_t cmos_type, const Fdpt& fdpt);

// The disk-error window's texts.
const char* bios_status_text(uint8_t status);
// The task file's status register (the error register read through `error` when the error bit is
// set) to a disk status: 0 go on, 11h corrected, else the failure code.
uint8_t tf_status_decode(uint8_t status, const std::function<uint8_t()>& error);
const char* esdi_command_error_text(int code);
const char* esdi_device_error_text(int code);
// A failed surface-analysis read with one of these statuses is a media defect.
bool is_media_status(uint8_t status);

// Two 512-byte sectors of ABA pairs (entries 0-126, then 127 on), each sorted and checksummed; the
// second is plain FFh unless more than 127 entries went in.
std::array<uint8_t, 1024> esdi_defect_map(std::span<const DefectEntry> entries);
// The 4-byte header and the sorted big-endian LBAs in a 1028-byte buffer of FFh; the list's length
// (header included) in *used.
std::array<uint8_t, 1028> scsi_reassign_list(std::span<const DefectEntry> entries, uint16_t* used);

// The rows of a bad-block file after its header line, read as the interface reads them (a header
// naming the LBA column: five decimal columns on every interface); at most `limit` rows, ending at
// the first that does not give all its numbers.
std::vector<DefectEntry> bbt_rows(std::string_view file, int iface, size_t limit);

// The defect file's and the printer's header and entry lines (without line ends).
std::string defect_header(int iface);
std::string defect_line(int iface, const DefectEntry& e, bool printer);

}  // namespace fmt
