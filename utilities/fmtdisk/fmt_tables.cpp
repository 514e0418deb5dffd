/*
 * Turns plain inputs into the tables, records, lists and texts a disk-format utility works with. A
 * track starts in skew_tables, which makes one sector table per head; mark_bad then flags a slot,
 * remap_to_spare moves the numbers past it, and bfi_sector looks a position up in the result.
 * These four bound the sector count through slot_count, so they agree on where a track ends.
 * Status codes become texts or a media verdict on a separate path. Defect entries link the
 * remainder: bbt_rows parses them, the ESDI and SCSI builders pack them, and defect_line prints
 * them.
 */
#include "utilities/fmtdisk/fmt_tables.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fmt {

namespace {

// Held to 0-99: the 200 bytes make 100 slots, and one is kept back so that the slot just past the
// last sector exists even on the longest track.
int slot_count(int sectors) {
    return std::clamp(sectors, 0, kTableBytes / 2 - 1);
}

}  // namespace

// Walks the slots in steps of the interleave and numbers them as it lands. When interleave and
// sector count share a divisor, the plain walk returns to its start before every slot is filled
// and must be moved on by one; mode and cycle say when. Interleave 3 with 17 sectors shares none,
// so the slots read 1, 7, 13, 2, 8, 14, 3 and so on.
std::array<SectorTable, kHeadTables> skew_tables(int interleave, int sectors, int head_skew) {
    const int s = slot_count(sectors);
    const int i = std::clamp(interleave, 1, std::max(s, 1));
    int mode = 0, cycle = 0;  // 0: no correction
    if (i > 1) {
        // Here each trip round the track ends on the slot it began with, so every wrap moves on by
        // one. With 18 sectors at interleave 2, sector 9 lies in slot 16; the step gives 18, the
        // wrap 0 and the correction slot 1 for sector 10.
        if (s % i == 0) {
            mode = 1;
            cycle = s / i;
        } else {
            // Counting down finds the greatest common divisor first. The walk closes after s / n
            // sectors, and only that wrap needs the correction: 18 sectors at interleave 4 give n
            // = 2 and a cycle of 9.
            for (int n = i - 1; n >= 2; --n) {
                if (s % n == 0 && i % n == 0) {
                    mode = 2;
                    cycle = s / n;
                    break;
                }
            }
        }
    }
    SectorTable base;
    std::vector<bool> used(size_t(s), false);
    int p = 0;
    for (int k = 0; k < s; ++k) {
        while (used[size_t(p)]) p = (p + 1) % s;  // never for the modes above; keeps the walk inside
        used[size_t(p)] = true;
        base.bytes[size_t(p) * 2] = 0x00;
        base.bytes[size_t(p) * 2 + 1] = uint8_t(k + 1);
        p += i;
        if (p > s - 1) {
            p -= s;
            if (mode == 1 || (mode == 2 && (k + 1) % cycle == 0)) ++p;
            // With the interleave equal to the sector count, the last correction gives p = s,
            // which the modulo brings back into range.
            p %= std::max(s, 1);
        }
    }
    std::array<SectorTable, kHeadTables> tables;
    for (int h = 0; h < kHeadTables; ++h) {
        SectorTable& t = tables[size_t(h)];
        t = base;
        // An empty track has nothing to rotate, and the modulo below would divide by zero.
        if (s == 0) continue;
        // The product is taken in 64 bits so that a large skew cannot overflow, and a negative
        // skew counts as none. Head 3 with skew 2 and 17 sectors shifts by 6: sector 1 lands in
        // slot 6. Only numbers are moved, because the base table has no flags set.
        int shift = int((int64_t(h) * std::max(head_skew, 0)) % s);
        for (int slot = 0; slot < s; ++slot)
            t.bytes[size_t((slot + shift) % s) * 2 + 1] = base.bytes[size_t(slot) * 2 + 1];
    }
    return tables;
}

// Flags the first match only, and changes nothing when no slot holds the number.
void mark_bad(SectorTable& t, int sector, int sectors) {
    // With 99 sectors the + 2 would run past slot 99, so the second bound stops the scan at the
    // table's end.
    const int limit = std::min(slot_count(sectors) + 2, kTableBytes / 2);
    for (int slot = 0; slot < limit; ++slot) {
        if (t.sector(slot) == sector) {
            t.bytes[size_t(slot) * 2] = kBadFlag;
            return;
        }
    }
}

// Looks for a flag among the track's own slots, not in the spare's. Flags stay with their physical
// slot while the numbers travel. The bad slot remains flagged, so call this once per table: a
// second call would find it again and overwrite the number already in the spare's slot.
bool remap_to_spare(SectorTable& t, int sectors) {
    const int s = slot_count(sectors);
    int bad = -1;
    for (int slot = 0; slot < s; ++slot) {
        if (t.flag(slot) == kBadFlag) {
            bad = slot;
            break;
        }
    }
    if (bad < 0) return false;
    // Runs downward so that each number is read before it is overwritten. With 17 sectors and slot
    // 4 bad, sector 17 goes to slot 17 and sector 5 to slot 5.
    for (int slot = s; slot > bad; --slot) t.bytes[size_t(slot) * 2 + 1] = t.bytes[size_t(slot - 1) * 2 + 1];
    // The spare now carries a real sector, so its flag has to read good.
    t.bytes[size_t(s) * 2] = 0x00;
    t.bytes[size_t(bad) * 2 + 1] = 0;
    return true;
}

// Slots are counted from 1 here and from 0 in the table. With 596 raw bytes a sector, position 597
// gives 597 / 596 + 1 = slot 2. A slot emptied by remap_to_spare also yields 0, so 0 means no
// sector there, not just the end of the track.
int bfi_sector(int32_t bfi, int raw_sector_bytes, const SectorTable& t, int sectors) {
    int slot = 1;
    if (raw_sector_bytes > 0 && bfi > raw_sector_bytes) slot = bfi / raw_sector_bytes + 1;
    if (bfi < 0 || slot > slot_count(sectors)) return 0;
    return t.sector(slot - 1);
}

// Digits are counted through the whole buffer and wrapped at the pattern's length, so an odd
// length runs on across bytes: 6DB gives 6D, B6, DB, then 6D again. The caller must pass
// hexadecimal digits, since other characters are converted without a check.
void fill_pattern(std::string_view pattern, std::span<uint8_t> buffer) {
    // The buffer stays untouched; the modulo by the pattern's size would divide by zero.
    if (pattern.empty()) return;
    auto digit = [&](size_t n) {
        char c = pattern[n % pattern.size()];
        // The casts keep negative char values away from isdigit and toupper, for which they are
        // undefined.
        return uint8_t(std::isdigit(uint8_t(c)) ? c - '0' : std::toupper(uint8_t(c)) - 'A' + 10);
    };
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = uint8_t(digit(2 * i) << 4 | digit(2 * i + 1));
}

// The type is stored twice: the text shows it modulo 1000 and the type byte keeps its low eight
// bits, so the two agree up to 255.
DriveTypeRecord drive_type_record(uint16_t cmos_type, const Fdpt& fdpt) {
    DriveTypeRecord r{};
    r.length = sizeof(DriveTypeRecord);
    char text[32];
    // The modulo holds the number to three digits, which fixes the text at 21 characters; type 3
    // prints as 003.
    std::snprintf(text, sizeof text, "KESTRANA HDU TYPE %03u", unsigned(cmos_type % 1000));
    // Copies by the field's size, not up to a terminating zero, so the local buffer must stay at
    // least as long as the field.
    std::memcpy(r.text, text, sizeof r.text);
    r.blank = 0x20;
    r.type = uint8_t(cmos_type);
    r.cylinders = fdpt.cylinders;
    r.heads = fdpt.heads;
    r.precomp = fdpt.precomp;
    r.control = fdpt.control;
    r.landing = fdpt.landing;
    r.sectors = fdpt.sectors;
    return r;
}

// The order of the tests decides when several conditions hold. Status 50h passes them all and
// gives 0, while 00h lacks both 10h and 40h and comes out as a seek failure, because that test
// stands before the ready test.
uint8_t tf_status_decode(uint8_t st, const std::function<uint8_t()>& error) {
    // While busy is set the other bits carry no meaning. A result of 0 therefore covers busy as
    // well as success.
    if (st & 0x80) return 0;
    if (st & 0x01) {
        // The error register is read only on this path. A bit maps to its own code only when it
        // stands alone: 10h becomes 04h, sector not found, but 14h matches no case and gives BBh.
        switch (error()) {
            case 0x01:
                return 0x02;
            case 0x02:
                return 0x40;
            case 0x04:
                return 0x01;
            case 0x10:
                return 0x04;
            case 0x40:
                return 0x10;
            case 0x80:
                return 0x0A;
            case 0x00:
                return 0xE0;  // an error bit without an error: never success
            default:
                return 0xBB;
        }
    }
    if (st & 0x04) return 0x11;
    if (!(st & 0x10)) return 0x40;
    if (st & 0x20) return 0xCC;
    if (!(st & 0x40)) return 0xAA;
    return 0;
}

// Status 0 has no text of its own and falls into the default, as does the BBh of tf_status_decode,
// so ask only about failures.
const char* bios_status_text(uint8_t status) {
    switch (status) {
        case 0x01:
            return " BAD COMMAND TO BIOS ";
        case 0x02:
            return " ADDRESS MARK NOT FOUND ";
        case 0x04:
            return " REQUESTED SECTOR NOT FOUND ";
        case 0x05:
            return " RESET FAILED ";
        case 0x07:
            return " DRIVE PARAMETER ACTIVITY FAILED ";
        case 0x09:
            return " DMA BOUNDARY ERROR ";
        case 0x0A:
            return " BAD SECTOR FLAG ";
        case 0x0D:
            return " INVALID NUMBER OF SEC ON FORMAT ";
        case 0x0E:
            return " CONTROL DATA ADDRESS MARK ERROR ";
        case 0x0F:
            return " DMA ARBITRATION LEVEL RANGE ERROR ";
        case 0x10:
            return " BAD ECC ON DISK READ ";
        case 0x11:
            return " ECC CORRECTED DATA ERROR ";
        case 0x20:
            return " CONTROLLER HAS FAILED ";
        case 0x40:
            return " SEEK OPERATION FAILED ";
        case 0x80:
            return " CONTROLLER TIME OUT ";
        case 0xAA:
            return " DRIVE NOT READY ";
        case 0xCC:
            return " WRITE FAULT ON SELECTED DRIVE ";
        case 0xE0:
            return " STATUS ERROR REG=0 ";
        case 0xFF:
            return " SENSE OPERATION FAILED ";
        default:
            return " UNDEFINED ERROR OCCURRED ";
    }
}

// The code is the index, so the null entries must stay: they hold the places of codes 2 and 5 and
// send them to the reserved text.
const char* esdi_command_error_text(int code) {
    static const char* const kTexts[] = {"NO ERROR",
                                         "INVALID PARAMETER",
                                         nullptr,
                                         "COMMAND NOT SUPPORTED",
                                         "COMMAND CANCELLED (By System)",
                                         nullptr,
                                         "COMMAND REJECTED -- ADAPTER DIAGNOSTIC FAILED",
                                         "FORMAT REJECTED -- FORMAT PREPARE REQUIRED",
                                         "FORMAT ERROR -- PRIMARY DEFECT MAP UNUSABLE or DEFECTIVE",
                                         "FORMAT ERROR -- SECONDARY DEFECT MAP UNUSABLE or DEFECTIVE",
                                         "FORMAT ERROR -- DIAGNOSE FAILURE",
                                         "FORMAT WARNING -- SECONDARY DEFECT MAP OVERFLOW",
                                         "FORMAT WARNING -- NON-ZERO DEFECT",
                                         "FORMAT ERROR -- SYSTEM CHECKSUM ERROR",
                                         "FORMAT WARNING -- DEVICE INCOMPATIBILITY",
                                         "FORMAT WARNING -- PUSH TABLE OVERFLOW",
                                         "FORMAT WARNING -- MORE THAN 15 PUSHES IN A CYLINDER",
                                         "INTERNAL HARDWARE ERROR",
                                         "FORMAT WARNING -- VERIFY ERRORS FOUND",
                                         "INVALID DEVICE for COMMAND"};
    if (code == 255) return "DEVICE ERROR";
    // 19 is the table's last index; the two must change together.
    if (code >= 0 && code <= 19 && kTexts[code]) return kTexts[code];
    return "ESDI RESERVED CODE";
}

// Known codes form two runs with a table each. The second is indexed from 129, so 131 reads entry
// 2. The limits are plain numbers and must follow the tables' lengths.
const char* esdi_device_error_text(int code) {
    static const char* const kLow[] = {"NO ERROR",
                                       "SEEK FAULT (Device Detected)",
                                       "INTERFACE FAULT (Parity, Attention, or Command Complete Error)",
                                       "BLOCK NOT FOUND (Couldn't Locate ID)",
                                       "AM NOT FOUND (Not Formatted)",
                                       "DATA ECC ERROR (Hard Error)",
                                       "ID ECC ERROR",
                                       "RELATIVE BYTE ADDRESS OUT OF RANGE",
                                       "TIME OUT ERROR",
                                       "DEFECTIVE BLOCK",
                                       "DISK CHANGED",
                                       "SELECTION ERROR",
                                       "REMOVABLE MEDIA WRITE PROTECTED",
                                       "WRITE FAULT",
                                       "READ FAULT",
                                       "NO INDEX or SECTOR PULSE",
                                       "DEVICE NOT READY",
                                       "SEEK ERROR (Adapter Detected)",
                                       "BAD FORMAT",
                                       "VOLUME OVERFLOW",
                                       "NO DATA AM FOUND",
                                       "NO ID AM and ID ECC ERROR OCCURRED (Block not Found)",
                                       "NO DEVICE CONFIGURATION INFORMATION (Error Reading info)",
                                       "MISSING FIRST and LAST RBA FLAGS",
                                       "NO IDs FOUND ON TRACK"};
    static const char* const kHigh[] = {"TIME OUT WAITING for SERDES to STOP",
                                        "TIME OUT WAITING for DATA TRANSFER TO END",
                                        "TIME OUT WAITING for FIFO REQUEST TO GO INACTIVE",
                                        "SERDES has STOPPED WHILE WAITING FOR DATA-XFER DURING FORMAT",
                                        "TIME OUT WAITING for HEAD SWITCH",
                                        "TIME OUT WAITING for DMA COMPLETE"};
    if (code >= 0 && code <= 24) return kLow[code];
    if (code >= 129 && code <= 134) return kHigh[code - 129];
    return "ESDI RESERVED CODE";
}

// Counts missing marks or sectors, bad-sector flags and ECC trouble, even 11h, where the data was
// corrected. Time-outs, seek failures and unknown codes stay out, as they do not point at a
// particular sector's surface.
bool is_media_status(uint8_t status) {
    switch (status) {
        case 0x02:
        case 0x04:
        case 0x0A:
        case 0x0E:
        case 0x10:
        case 0x11:
            return true;
        default:
            return false;
    }
}

// The input is cut into blocks of 127 before sorting, so order holds within a sector but not
// across the two. Entries past the 254th are dropped. An empty list leaves FFh throughout, with no
// checksum.
std::array<uint8_t, 1024> esdi_defect_map(std::span<const DefectEntry> entries) {
    std::array<uint8_t, 1024> map;
    map.fill(0xFF);
    // 127 pairs take 508 bytes, so bytes 508-510 keep their FFh and byte 511 is free for the
    // checksum.
    constexpr size_t kPerSector = 127;
    for (size_t sector = 0; sector < 2; ++sector) {
        size_t from = sector * kPerSector;
        if (from >= entries.size()) break;
        size_t n = std::min(kPerSector, entries.size() - from);
        std::vector<uint32_t> abas;
        for (size_t i = 0; i < n; ++i)
            abas.push_back(uint32_t(entries[from + i].aba_high) << 16 | entries[from + i].aba_low);
        std::sort(abas.begin(), abas.end());
        uint8_t* s = map.data() + sector * 512;
        for (size_t i = 0; i < n; ++i) {
            // The low word goes first, each word low byte first: high 1 and low 0203h become 03 02
            // 01 00.
            uint16_t low = uint16_t(abas[i]), high = uint16_t(abas[i] >> 16);
            s[i * 4] = uint8_t(low);
            s[i * 4 + 1] = uint8_t(low >> 8);
            s[i * 4 + 2] = uint8_t(high);
            s[i * 4 + 3] = uint8_t(high >> 8);
        }
        // The fill bytes count too, so the sum comes after the pairs are stored. The negated sum
        // in byte 511 makes all 512 bytes add up to 0 modulo 256.
        uint8_t sum = 0;
        for (size_t b = 0; b < 511; ++b) sum = uint8_t(sum + s[b]);
        s[511] = uint8_t(-sum);
    }
    return map;
}

std::array<uint8_t, 1028> scsi_reassign_list(std::span<const DefectEntry> entries, uint16_t* used) {
    std::array<uint8_t, 1028> list;
    list.fill(0xFF);
    std::vector<uint32_t> lbas;
    for (const DefectEntry& e : entries) lbas.push_back(e.lba);
    // Sorting before the cut means that the lowest 256 LBAs are kept. Repeated LBAs stay repeated.
    std::sort(lbas.begin(), lbas.end());
    // 256 LBAs of four bytes and the header fill the 1028 bytes exactly.
    lbas.resize(std::min<size_t>(lbas.size(), 256));
    // Counts the LBAs without the header: two entries give 8 here and 12 in *used.
    uint16_t bytes = uint16_t(lbas.size() * 4);
    list[0] = list[1] = 0;
    list[2] = uint8_t(bytes >> 8);
    list[3] = uint8_t(bytes);
    for (size_t i = 0; i < lbas.size(); ++i) {
        for (int b = 0; b < 4; ++b) list[4 + i * 4 + size_t(b)] = uint8_t(lbas[i] >> (24 - 8 * b));
    }
    // A null pointer means the caller does not want the length.
    if (used) *used = uint16_t(bytes + 4);
    return list;
}

namespace {

// Whitespace-separated words of the text after the header, as fscanf takes them.
class Words {
  public:
    explicit Words(std::string_view text) : text_(text) {}
    // The next word as a number of the base; false at the end or on a word that is none.
    bool number(int base, long* out) {
        while (pos_ < text_.size() && std::isspace(uint8_t(text_[pos_]))) ++pos_;
        if (pos_ >= text_.size()) return false;
        size_t end = pos_;
        while (end < text_.size() && !std::isspace(uint8_t(text_[end]))) ++end;
        // strtol needs a terminating zero, which a string_view does not promise.
        std::string word(text_.substr(pos_, end - pos_));
        char* stop = nullptr;
        long v = std::strtol(word.c_str(), &stop, base);
        if (stop == word.c_str()) return false;
        // Moves past the digits taken, not the whole word: decimal 12abc yields 12 and leaves abc
        // for the next call.
        pos_ += size_t(stop - word.c_str());
        *out = v;
        return true;
    }

  private:
    std::string_view text_;
    size_t pos_ = 0;
};

// Values outside 16 bits stick at the nearest limit instead of wrapping: 40000 becomes 32767.
int16_t to16(long v) {
    return int16_t(std::clamp<long>(v, INT16_MIN, INT16_MAX));
}

}  // namespace

// Finds the header, then takes numbers word by word. Line ends are plain white space in that
// second stage, so a row may spread over lines. A row cut short is not added.
std::vector<DefectEntry> bbt_rows(std::string_view file, int iface, size_t limit) {
    std::vector<DefectEntry> rows;
    // The header: the first line (of at most 80 characters a piece) beginning with CYL or "  CYL".
    size_t pos = 0;
    bool lba_header = false, found = false;
    while (pos < file.size()) {
        size_t nl = file.find('\n', pos);
        // A piece holds up to 79 characters. A longer line is examined in several, and a later
        // piece beginning with CYL counts as a header too.
        size_t end = std::min({nl == std::string_view::npos ? file.size() : nl, pos + 79});
        std::string_view line = file.substr(pos, end - pos);
        // Steps over the line end only if the piece reached it; otherwise the next piece goes on
        // within the same line.
        pos = (nl != std::string_view::npos && end == nl) ? nl + 1 : end;
        if (line.starts_with("CYL") || line.starts_with("  CYL")) {
            found = true;
            lba_header = line.find("LBA") != std::string_view::npos;
            if (nl != std::string_view::npos && end != nl) pos = nl + 1;  // the rest of a long header
            break;
        }
    }
    if (!found) return rows;
    Words words(file.substr(pos));
    // This layout puts the LBA before a decimal error code; the others have a hexadecimal error
    // code straight after the sector.
    const bool decimal = lba_header || iface == kScsi || iface == kTaskFileEsdi;
    while (rows.size() < limit) {
        long v[6] = {};
        DefectEntry e{};
        if (!words.number(10, &v[0]) || !words.number(10, &v[1]) || !words.number(10, &v[2])) break;
        e.cylinder = to16(v[0]);
        e.head = to16(v[1]);
        e.sector = to16(v[2]);
        if (decimal) {
            if (!words.number(10, &v[3]) || !words.number(10, &v[4])) break;
            e.lba = uint32_t(v[3]);
            e.error = uint16_t(v[4]);
        } else if (iface == kMcaEsdi) {
            // Error code, then the high and low halves of the ABA, the same order in which
            // defect_line writes them.
            if (!words.number(16, &v[3]) || !words.number(16, &v[4]) || !words.number(16, &v[5])) break;
            e.error = uint16_t(v[3]);
            e.aba_high = uint16_t(v[4]);
            e.aba_low = uint16_t(v[5]);
        } else {
            if (!words.number(16, &v[3])) break;
            e.error = uint16_t(v[3]);
        }
        rows.push_back(e);
    }
    return rows;
}

// The widths match those in defect_line so that titles stand over their values; change both
// together. Padding leaves trailing blanks: 36 characters, or 51 with the address column.
std::string defect_header(int iface) {
    char line[80];
    if (iface == kMcaEsdi || iface == kScsi) {
        std::snprintf(line, sizeof line, "%-9s%-9s%-9s%-9s%-15s", "CYL", "HD", "SEC", "ERR(h)",
                      iface == kMcaEsdi ? "ABA(h)" : "LBA(h)");
    } else {
        std::snprintf(line, sizeof line, "%-9s%-9s%-9s%-9s", "CYL", "HD", "SEC", "ERR(h)");
    }
    return line;
}

// For MCA ESDI the file form packs both ABA halves into one 15-wide column, while the printer form
// pads the high half alone to 15 and adds the low half after it. High 1 and low 2Ah read 1 002A in
// the file.
std::string defect_line(int iface, const DefectEntry& e, bool printer) {
    char line[96];
    if (iface == kMcaEsdi) {
        if (printer) {
            std::snprintf(line, sizeof line, "%-9d%-9d%-9d%-9X%-15X %04X", e.cylinder, e.head, e.sector,
                          unsigned(e.error), unsigned(e.aba_high), unsigned(e.aba_low));
        } else {
            char aba[24];
            std::snprintf(aba, sizeof aba, "%X %04X", unsigned(e.aba_high), unsigned(e.aba_low));
            std::snprintf(line, sizeof line, "%-9d%-9d%-9d%-9X%-15s", e.cylinder, e.head, e.sector,
                          unsigned(e.error), aba);
        }
    } else if (iface == kScsi) {
        std::snprintf(line, sizeof line, "%-9d%-9d%-9d%-9X%-15ld", e.cylinder, e.head, e.sector,
                      unsigned(e.error), long(int32_t(e.lba)));
    } else {
        std::snprintf(line, sizeof line, "%-9d%-9d%-9d%-9X", e.cylinder, e.head, e.sector, unsigned(e.error));
    }
    return line;
}

}  // namespace fmt
