// The bad-block and soft-error tables of the tested drive and their files BBT.DR<n> and SET.DR<n>.

#include "modules/hdu_tst/hdu_tables.hpp"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "modules/hdu_tst/hdu_tst.hpp"
#include "platform/doscall/directories.hpp"
#include "platform/doscall/files.hpp"
#include "platform/doscall/memory.hpp"

namespace dc = pcsim::doscall;

namespace {

// The tables' entries (the DOS blocks are held for the allocation's sake; the module alone reads
// the entries).
struct Tables {
    // Rows stand in the order they came, those loaded from the files first. An entry carries no
    // drive number, so the tables hold one drive's rows at a time.
    std::vector<bad_block_entry> bad;
    std::vector<soft_error_entry> soft;
};
Tables& tables() {
    static Tables t;
    return t;
}

// Without an adapter the row's LBA column is simply 0. Otherwise the address is computed, e.g.
// cylinder 1, head 2, sector 5 at 16 heads and 63 sectors gives (16 + 2) * 63 + 4 = 1138.
int32_t lba_of(int cyl, int head, int sector) {
    return hdu_access_mode() == kAccessTaskFile
               ? 0
               : int32_t(hdu_chs_to_lba(uint16_t(cyl), uint8_t(head), uint8_t(sector)));
}

// Returns an empty string when the current directory cannot be read; the loader then skips the
// file and the writer reports message 51.
std::string build_path(const char* name) {
    uint8_t drive = dc::current_drive();
    dc::Result<std::string> dir = dc::current_directory(0);
    if (!dir.ok()) return "";
    std::string path = std::string(1, char('A' + drive)) + ":\\" + dir.value;
    if (path.size() > 99) path.resize(99);
    // A root directory already ends in a backslash ("B:\"), a deeper one does not.
    if (path.back() != '\\') path += '\\';
    return path + name + std::to_string(hdu().drive);
}

// DOS reports a full disk as a successful write with a short count, so the count is compared too.
bool write_all(uint16_t handle, const std::string& text) {
    dc::Result<uint16_t> w = dc::write(handle, text);
    return w.ok() && w.value == text.size();
}

// Writes one file; on a failure reports message 51 with the path and removes what was written.
bool write_table_file(const std::string& path, const std::string& text) {
    if (path.empty()) {
        hdu_report_text(hdu_format(hdu_msg(51), path.c_str()), 51);
        return false;
    }
    dc::Result<uint16_t> h = dc::create(path);
    if (!h.ok()) {
        hdu_report_text(hdu_format(hdu_msg(51), path.c_str()), 51);
        return false;
    }
    bool ok = write_all(h.value, text);
    // The close comes first in the expression so that the handle is released even after a failed
    // write.
    ok = dc::close(h.value) == dc::Error::none && ok;
    if (!ok) {
        (void)dc::delete_file(path);
        hdu_report_text(hdu_format(hdu_msg(51), path.c_str()), 51);
    }
    return ok;
}

// Reads the whole file, at most 64 KB: the rows beyond 500 are not read anyway.
bool read_file(const std::string& path, std::string* out) {
    dc::File f(path, 0);
    if (!f.ok()) return false;
    std::vector<uint8_t> buf(4096);
    // The limit is tested before each 4096-byte read, so 16 full reads end the loop. A read error
    // also ends it, and the text read so far is still used.
    while (out->size() < 65536) {
        dc::Result<uint16_t> r = dc::read(f.handle(), buf);
        if (!r.ok() || r.value == 0) break;
        out->append(reinterpret_cast<const char*>(buf.data()), r.value);
    }
    return true;
}

}  // namespace

// The static pointers keep the blocks (6000 and 7000 bytes) between calls, so a repeated call
// allocates nothing new.
void hdu_tables_alloc() {
    static dc::MemoryBlock* bad_block = nullptr;
    static dc::MemoryBlock* soft_block = nullptr;
    if (!bad_block)
        bad_block = new dc::MemoryBlock(dc::paragraphs_for(kTableEntries * sizeof(bad_block_entry)));
    if (!bad_block->ok()) hdu_fatal(48);
    if (!soft_block)
        soft_block = new dc::MemoryBlock(dc::paragraphs_for(kTableEntries * sizeof(soft_error_entry)));
    if (!soft_block->ok()) hdu_fatal(49);
    tables().bad.reserve(kTableEntries);
    tables().soft.reserve(kTableEntries);
}

// Must run before hdu_tables_write, which takes its paths from here. Rows are appended and
// counters raised without clearing either first.
void hdu_tables_load() {
    HduState& s = hdu();
    hd_drive_rec& d = cur_drive();
    s.bbt_path = build_path("BBT.DR");
    s.set_path = build_path("SET.DR");
    std::string text;
    if (!s.bbt_path.empty() && read_file(s.bbt_path, &text)) {
        for (const auto& r : hdu_parse_rows(text, s.drive, 5)) {
            tables().bad.push_back(
                {int16_t(r[0]), int16_t(r[1]), int16_t(r[2]), int32_t(r[3]), int16_t(r[4])});
            ++d.bad_entries;
            ++d.bad_total;
        }
    }
    // read_file appends, so the BBT text has to go before the SET file is read.
    text.clear();
    if (!s.set_path.empty() && read_file(s.set_path, &text)) {
        for (const auto& r : hdu_parse_rows(text, s.drive, 6)) {
            tables().soft.push_back(
                {int16_t(r[0]), int16_t(r[1]), int16_t(r[2]), int32_t(r[3]), int16_t(r[4]), int16_t(r[5])});
            ++d.soft_entries;
            // The total counts retries, not rows: a row with retry count 2 adds 2 here and 1 to
            // soft_entries.
            d.soft_total = int16_t(d.soft_total + r[5]);
        }
    }
}

// A sector already in the table changes nothing, and its first error code stays.
void hdu_bad_add(int cyl, int head, int sector, int code) {
    hd_drive_rec& d = cur_drive();
    for (const bad_block_entry& e : tables().bad) {
        if (e.cylinder == cyl && e.head == head && e.sector == sector) return;
    }
    // A full table stores nothing but still counts, so the next limits check stops the subtest.
    if (tables().bad.size() < size_t(kTableEntries))
        tables().bad.push_back(
            {int16_t(cyl), int16_t(head), int16_t(sector), lba_of(cyl, head, sector), int16_t(code)});
    ++d.bad_total;
    ++d.bad_entries;
}

// Each call raises soft_total, but only a new place raises soft_entries. Two calls for one place
// leave one row with retry_count 2 and the first call's code.
void hdu_soft_add(int cyl, int head, int sector, int code) {
    hd_drive_rec& d = cur_drive();
    ++d.soft_total;
    for (soft_error_entry& e : tables().soft) {
        if (e.cylinder == cyl && e.head == head && e.sector == sector) {
            ++e.retry_count;
            return;
        }
    }
    if (tables().soft.size() < size_t(kTableEntries))
        tables().soft.push_back(
            {int16_t(cyl), int16_t(head), int16_t(sector), lba_of(cyl, head, sector), int16_t(code), 1});
    ++d.soft_entries;
}

// Takes back all that the place's row added to the counters; a place without a row changes
// nothing.
void hdu_soft_remove(int cyl, int head, int sector) {
    hd_drive_rec& d = cur_drive();
    auto& soft = tables().soft;
    for (size_t i = 0; i < soft.size(); ++i) {
        if (soft[i].cylinder == cyl && soft[i].head == head && soft[i].sector == sector) {
            d.soft_total = int16_t(d.soft_total - soft[i].retry_count);
            soft.erase(soft.begin() + long(i));
            --d.soft_entries;
            return;
        }
    }
}

// Returns 1 while the counts are within the limits. A count equal to its limit passes, and when
// several are exceeded only the last one tested is reported.
int hdu_limits_check() {
    const hd_drive_rec& d = cur_drive();
    HduParams p = hdu_params();
    int message = 0;
    // The counts are signed 16-bit and the limits unsigned 32-bit; 64 bits hold both, so a
    // negative count does not turn into a huge one.
    if (int64_t(d.bad_total) > int64_t(p.max_bad)) message = 44;
    if (int64_t(d.bad_entries) > int64_t(p.max_new_bad)) message = 45;
    if (int64_t(d.soft_total) > int64_t(p.max_soft)) message = 46;
    if (!message) return 1;
    hdu_error(message);
    return 0;
}

int hdu_error_free_check(int cyl) {
    // With a limit of 1, cylinder 0 fails and cylinder 1 passes; a limit of 0 lets every cylinder
    // pass.
    if (uint32_t(cyl) >= hdu_params().error_free_cyls) return 1;
    hdu_error(47);
    return 0;
}

void hdu_tables_write() {
    HduState& s = hdu();
    // An empty table leaves its file untouched. If the bad-block file fails, the soft-error file
    // is not tried.
    if (!tables().bad.empty() && !write_table_file(s.bbt_path, hdu_bbt_text(s.drive, tables().bad))) return;
    if (!tables().soft.empty()) write_table_file(s.set_path, hdu_set_text(s.drive, tables().soft));
}
