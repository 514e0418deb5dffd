// The defect list of the current drive: the defect list menu and its eight actions, the bad-block
// file it reads and deletes, the defect files it writes, the printer, the manufacturer's list, the
// ESDI defect map and the SCSI reassign.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/doscall/console.hpp"
#include "platform/doscall/far_memory.hpp"
#include "platform/doscall/files.hpp"
#include "platform/doscall/memory.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/tmout.hpp"
#include "utilities/fmtdisk/fmt_report.hpp"
#include "utilities/fmtdisk/fmt_state.hpp"
#include "utilities/fmtdisk/fmt_window.hpp"
#include "utilities/nvload/util_build.hpp"
#include "window/clcons.hpp"

namespace fmt {

namespace {

namespace dc = pcsim::doscall;

constexpr uint8_t kF2 = 0x3C, kF3 = 0x3D;
// Largest multiple of 8 that a 16-bit byte count can hold. It covers the 4-byte header and 8190
// whole entries of 8 bytes.
constexpr uint32_t kMaxDefectData = 65528;

// DOS function 19h counts drives from 0, so a result of 2 gives 'C'.
char current_drive_letter() {
    pcsim::Regs r;
    r.set_ah(0x19);
    pcsim::intr(0x21, r);
    return char('A' + r.al());
}

// The number used in the BBT and DEFECTS file names and in the saved heading. The first drive is 1
// on an MCA system and 0 otherwise.
int file_number() {
    return st().is_mca ? st().cur_drive + 1 : st().cur_drive;
}

std::string letter_text() {
    return std::string(1, current_drive_letter()) + ":";
}

// Writes entry `index` (from 0, shown from 1) into the value column beside kViewLines. The
// trailing spaces wipe what a longer number left behind: 7 written over 1023 would otherwise read
// 7023.
void fmt_defect_show(int index) {
    DefectEntry e = defect_at(index);
    char buf[24];
    std::snprintf(buf, sizeof buf, "%d      ", e.cylinder);
    fmt_put_at(13, 44, buf);
    std::snprintf(buf, sizeof buf, "%d      ", e.head);
    fmt_put_at(14, 44, buf);
    std::snprintf(buf, sizeof buf, "%d      ", e.sector);
    fmt_put_at(15, 44, buf);
    std::snprintf(buf, sizeof buf, "%d      ", index + 1);
    fmt_put_at(16, 44, buf);
    std::snprintf(buf, sizeof buf, "%d      ", st().cur().defect_count);
    fmt_put_at(17, 44, buf);
}

void show_count_only() {
    fmt_put_at(13, 44, "        ");
    char buf[24];
    std::snprintf(buf, sizeof buf, "%d      ", st().cur().defect_count);
    fmt_put_at(17, 44, buf);
}

// Entry values are fetched only when the list has some; an empty list gets just its count.
void show_current() {
    if (st().cur().defect_count > 0)
        fmt_defect_show(st().current_defect);
    else
        show_count_only();
}

// The order is tied to fixed screen rows: the first line falls on row 10, so Cylinder is on row 13
// and Count on row 17, where fmt_defect_show writes the values.
const std::vector<const char*> kViewLines = {"Defect Processing:",
                                             "  ",
                                             "  ",
                                             "      Cylinder: ",
                                             "          Head: ",
                                             "        Sector: ",
                                             "Current Defect: ",
                                             "         Count: "};

// Cylinders and heads count from 0 and sectors from 1. With 615 cylinders and 17 sectors, cylinder
// 614 and sector 17 pass, while cylinder 615 and sector 0 do not. The two interfaces that use the
// per-head sector tables are also held to the number of those tables.
bool valid_place(const DefectEntry& e) {
    const DriveRec& d = st().cur();
    if (e.cylinder < 0 || e.head < 0 || e.sector < 1) return false;
    if ((d.iface == kSt506 || d.iface == kTaskFileEsdi) && e.head >= kHeadTables) return false;
    return e.cylinder < d.fdpt.cylinders && e.head < d.fdpt.heads && e.sector <= d.fdpt.sectors;
}

// Compares the place alone; two entries that differ in error code or block address still count as
// the same defect.
bool listed(const DefectEntry& e) {
    for (int i = 0; i < st().cur().defect_count; ++i) {
        DefectEntry o = defect_at(i);
        if (o.cylinder == e.cylinder && o.head == e.head && o.sector == e.sector) return true;
    }
    return false;
}

// A bad-block place of interface 4 in the BIOS's geometry (the table found at start-up) turned into
// the drive's own.
DefectEntry native_place(DefectEntry e) {
    const DriveRec& d = st().cur();
    pcsim::FarPtr t = pcsim::FarPtr::from_packed(d.param_vec);
    // In the fixed disk parameter table the head count is the byte at offset 2 and the sectors per
    // track the byte at offset 14.
    uint32_t heads = pcsim::peekb(t + 2), spt = pcsim::peekb(t + 14);
    // Goes through a block number counted from 0. With 16 heads and 63 sectors in the BIOS table,
    // cylinder 2, head 3, sector 4 is (2 * 16 + 3) * 63 + 3 = 2208. On a drive of 15 heads and 36
    // sectors, 540 a cylinder, that becomes cylinder 4, head 1, sector 13.
    uint32_t b = (uint32_t(uint16_t(e.cylinder)) * heads + uint32_t(uint16_t(e.head))) * spt +
                 uint32_t(uint16_t(e.sector)) - 1;
    uint32_t per_cyl = uint32_t(d.fdpt.heads) * d.fdpt.sectors;
    // A drive record without a geometry would divide by zero below; the place then comes back as
    // it was.
    if (per_cyl == 0 || d.fdpt.sectors == 0) return e;
    e.cylinder = int16_t(b / per_cyl);
    e.head = int16_t((b % per_cyl) / d.fdpt.sectors);
    e.sector = int16_t((b % per_cyl) % d.fdpt.sectors + 1);
    return e;
}

// Reads up to `limit` bytes of a file.
bool read_file(const std::string& path, std::string* out, size_t limit) {
    dc::Result<uint16_t> h = dc::open(path, dc::open_mode::read);
    if (!h.ok()) return false;
    std::vector<uint8_t> chunk(4096);
    // The limit is tested between chunks, so the text can run past it by up to 4095 bytes.
    while (out->size() < limit) {
        dc::Result<uint16_t> n = dc::read(h.value, chunk);
        // A read error ends the loop just as the end of the file does, and the caller gets what
        // was read so far.
        if (!n.ok() || n.value == 0) break;
        out->append(reinterpret_cast<const char*>(chunk.data()), n.value);
    }
    (void)dc::close(h.value);
    return true;
}

void write_text(uint16_t handle, const std::string& text) {
    (void)dc::write(handle, tm_text_mode(text));
}

// Closes the gap by moving the later entries down one and blanks the slot that falls free. The
// list must not be empty, which browse checks first. Deleting index 4 of five entries leaves four
// and moves the current one back to 3.
void delete_entry() {
    State& s = st();
    DriveRec& d = s.cur();
    for (int i = s.current_defect; i + 1 < d.defect_count; ++i) defect_put(i, defect_at(i + 1));
    defect_put(d.defect_count - 1, DefectEntry{});
    --d.defect_count;
    if (s.current_defect >= d.defect_count && s.current_defect > 0) --s.current_defect;
}

// The view and delete screens: F2 and F3 (or '<' and '=') step, Enter deletes when allowed.
void browse(const char* title, const char* footer, bool deleting) {
    State& s = st();
    int w = fmt_open_or_die(8, 25, 45, 15, kNormal);
    fmt_win_text(w, kTop, kCentre, title);
    fmt_win_text(w, kBottom, kLeft, footer);
    fmt_win_lines(w, kViewLines);
    fmt_cursor_off();
    show_current();
    for (;;) {
        // An extended key comes as 0 followed by its scan code. The second read must not flush, or
        // it would throw that code away.
        uint8_t k = fmt_key_flush_get();
        if (k == 0) k = fmt_key_get();
        int n = s.cur().defect_count;
        if (k == 0x1B) break;
        if (k == kF2 || k == kF3) {
            if (n > 0) {
                // Both directions wrap: F2 on the first entry goes to the last, F3 on the last
                // goes to the first.
                s.current_defect = k == kF2 ? (s.current_defect <= 0 ? n - 1 : s.current_defect - 1)
                                            : (s.current_defect >= n - 1 ? 0 : s.current_defect + 1);
                fmt_defect_show(s.current_defect);
            }
        } else if (k == 0x0D && deleting && n > 0) {
            delete_entry();
            show_current();
        } else {
            fmt_beep();
        }
    }
    fmt_win_close(w);
}

void add_dialog() {
    State& s = st();
    DriveRec& d = s.cur();
    // For these interfaces the third field is a byte offset from the index mark, which is turned
    // into a sector number before it is stored; the others take the sector directly.
    const bool by_bfi = d.iface == kSt506 || d.iface == kTaskFileEsdi;
    int w = fmt_open_or_die(8, 25, 52, 15, kNormal);
    fmt_win_text(w, kTop, kCentre, " A D D   D E F E C T S ");
    fmt_win_text(w, kBottom, kLeft, "ENTER = Accept Input   ESC = Exit");
    if (by_bfi) {
        fmt_win_lines(w, {"Defect Processing:", "  ", "  ", "      Cylinder:          Max Cylinder: ",
                          "          Head:              Max Head: ",
                          "Bytes From Idx:               Max BFI: ", "Current Defect: ", "         Count: "});
    } else {
        fmt_win_lines(w,
                      {"Defect Processing:", "  ", "Values must be Relative Block Address (RBA)",
                       "      Cylinder:          Max Cylinder: ", "          Head:              Max Head: ",
                       "        Sector:            Max Sector: ", "Current Defect: ", "         Count: "});
    }
    int limits[3];
    if (d.iface == kSt506) {
        limits[0] = d.fdpt.cylinders - 2;
        limits[1] = d.fdpt.heads - 1;
        // The last byte of the track, counted from 0: 17 sectors of 574 raw bytes give 17 * 574 -
        // 1 = 9757.
        limits[2] = d.fdpt.sectors * d.raw_sector_bytes - 1;
    } else if (d.iface == kTaskFileEsdi) {
        limits[0] = d.fdpt.cylinders - 1;
        limits[1] = d.fdpt.heads - 1;
        limits[2] = d.raw_track_bytes - 1;
    } else {
        limits[0] = d.fdpt.cylinders;
        limits[1] = d.fdpt.heads;
        limits[2] = d.fdpt.sectors;
    }
    for (int i = 0; i < 3; ++i) fmt_put_at(13 + i, 67, "<" + std::to_string(limits[i]) + ">");
    show_current();
    for (;;) {
        for (int i = 0; i < 3; ++i) fmt_put_at(13 + i, 44, "      ");
        // A negative result from any of the three fields leaves the dialog, and the values typed
        // so far for that defect are dropped.
        int c = fmt_num_field(13, 44, 0, limits[0], 1, true, false);
        if (c < 0) break;
        int h = fmt_num_field(14, 44, 0, limits[1], 1, true, false);
        if (h < 0) break;
        int third = fmt_num_field(15, 44, 1, limits[2], 1, true, false);
        if (third < 0) break;
        // The first track of the drive holds the partition table, so it is refused whatever the
        // third value is.
        if (c == 0 && h == 0) {
            fmt_beep();
            continue;
        }
        int sector = third;
        if (by_bfi) {
            // Each head has its own sector table, since the order of sectors on the track decides
            // which one lies at a byte offset. The mask keeps the table index below 16, and a
            // result of 0 or less is taken as no sector there.
            sector = bfi_sector(third, d.raw_sector_bytes, s.tables[size_t(h & 0x0F)], d.fdpt.sectors);
            if (sector <= 0) {
                fmt_beep();
                continue;
            }
        }
        // A duplicate or a full list adds nothing, so the numbers written below then stay the
        // same.
        fmt_defect_add(c, h, sector);
        char buf[24];
        std::snprintf(buf, sizeof buf, "%d      ", s.current_defect + 1);
        fmt_put_at(16, 44, buf);
        std::snprintf(buf, sizeof buf, "%d      ", d.defect_count);
        fmt_put_at(17, 44, buf);
    }
    fmt_win_close(w);
}

// Setting the count to 0 is what empties the list; the slots keep their old values. The BBT file
// is not touched, so opening the defect menu again loads its rows once more.
void clear_list() {
    st().cur().defect_count = 0;
    st().current_defect = 0;
    int w = fmt_open_or_die(8, 25, 45, 15, kNormal);
    fmt_win_text(w, kTop, kCentre, " C L E A R   D E F E C T S ");
    fmt_win_text(w, kBottom, kLeft, "ESC = Exit");
    fmt_win_lines(w, {"Clear Defect List for Drive", "  ", "  ", "The defect list for the current drive",
                      "has been cleared."});
    fmt_put_at(10, 56, drive_text());
    fmt_cursor_off();
    fmt_wait_esc();
    fmt_win_close(w);
}

// Three ways by interface: MCA ESDI formats with a defect map, SCSI has the drive reassign the
// blocks, and the rest reformat entry by entry here. An empty list returns before any window
// opens.
void deallocate() {
    State& s = st();
    DriveRec& d = s.cur();
    if (d.defect_count == 0) return;
    if (d.iface == kMcaEsdi) {
        fmt_esdi_map_format();
        return;
    }
    if (d.iface == kScsi) {
        fmt_scsi_reassign_all();
        return;
    }
    int w = fmt_open_or_die(8, 25, 45, 15, kNormal);
    fmt_win_text(w, kTop, kCentre, " F O R M A T   D E F E C T S ");
    fmt_win_text(w, kBottom, kLeft, "ESC = Exit");
    if (!fmt_guard(w, 13, 52, 19, 28)) {
        fmt_win_close(w);
        return;
    }
    fmt_win_lines(w, kViewLines);
    bool ok = true;
    for (int i = 0; i < d.defect_count && ok; ++i) {
        DefectEntry e = defect_at(i);
        // Such entries are not reformatted, yet they leave the list with the others when the run
        // succeeds.
        if (e.error == kSkipErrorCode) continue;
        fmt_defect_show(i);
        ok = fmt_reformat_entry(e, false);
    }
    // The file and the list go only after every reformat has worked. A failure stops the loop and
    // keeps both, so the action can be run again.
    if (ok) {
        fmt_bbt_delete();
        d.defect_count = 0;
        s.current_defect = 0;
    }
    // The slots outlive the count, so after a success this shows the old first entry with a count
    // of 0.
    fmt_defect_show(0);
    fmt_wait_any_key();
    fmt_win_close(w);
}

// A text field of the print action: DOS 0Ch with 01h reads each key with echo.
int text_field(int row, int col, std::string* out) {
    out->clear();
    fmt_cursor_put(row, col);
    fmt_cursor_on();
    for (;;) {
        pcsim::Regs r;
        // Function 0Ch empties the type-ahead buffer before it runs 01h, so keys typed early do
        // not land in the field.
        r.set_ax(0x0C01);
        pcsim::intr(0x21, r);
        uint8_t k = r.al();
        if (k == 0x0D) return 1;
        if (k == 0x1B) return -1;
        if (k == 0x08) {
            if (out->empty())
                fmt_beep();
            else
                out->pop_back();
            continue;
        }
        // Fifteen characters fit. The sixteenth is already echoed when it is refused, so the field
        // is wiped on the screen as well and typing starts over.
        if (out->size() >= 16 - 1) {
            fmt_beep();
            out->clear();
            fmt_put_at(row, col, std::string(17, ' '));
            fmt_cursor_put(row, col);
            continue;
        }
        out->push_back(char(k));
    }
}

// Checks the printer before asking for the drive type and serial number, then prints a heading,
// one line for each entry and a form feed. The entry being printed is shown in the window as it
// goes. Esc in either field prints nothing.
void print_list() {
    State& s = st();
    DriveRec& d = s.cur();
    if (d.defect_count == 0) return;
    int w = fmt_open_or_die(8, 25, 45, 15, kNormal);
    fmt_win_text(w, kTop, kCentre, " P R I N T   D E F E C T S ");
    fmt_win_text(w, kBottom, kLeft, "ESC = Exit");
    pcsim::Regs p;
    p.set_ah(0x02);
    p.set_dx(0);
    pcsim::intr(0x17, p);
    // INT 17h function 02h returns the status of the first printer in AH; bit 5 is the
    // out-of-paper signal.
    if (p.ah() & 0x20) {
        int e = fmt_open_or_die(0, 5, 45, 10, kError);
        fmt_win_text(e, kTop, kCentre, " G E N E R A L   E R R O R ");
        fmt_win_text(e, kBottom, kLeft, "ESC = Exit");
        fmt_put_at(3, 10, "PRINTER NOT READY OR NOT ATTACHED");
        fmt_wait_esc();
        fmt_win_close(e);
        fmt_win_close(w);
        return;
    }
    fmt_win_lines(w, {"Defect Processing:", "  ", "  ", "   Enter Drive type: ", "Enter Serial number: "});
    std::string type, serial;
    if (text_field(13, 50, &type) < 0 || text_field(14, 50, &serial) < 0) {
        fmt_win_close(w);
        return;
    }
    fmt_win_clear(w);
    fmt_win_lines(w, kViewLines);
    // DOS opens handle 4 on the standard printer for the program, so there is no open or close
    // here.
    constexpr uint16_t kPrinter = 4;
    char head[96];
    // Both typed fields end at 15 characters, so the line is 11 + 20 + 2 + 14 + 20 + 2 = 69
    // characters and fits the buffer.
    std::snprintf(head, sizeof head, "%s%-20s  %s%-20s\n\n", "DRIVE TYPE:", type.c_str(),
                  "SERIAL NUMBER:", serial.c_str());
    write_text(kPrinter, head);
    write_text(kPrinter, defect_header(d.iface) + "\n\n");
    for (int i = 0; i < d.defect_count; ++i) {
        fmt_defect_show(i);
        write_text(kPrinter, defect_line(d.iface, defect_at(i), true) + "\n");
    }
    write_text(kPrinter, "\f");
    fmt_defect_show(0);
    fmt_wait_esc();
    fmt_win_close(w);
}

// Big-endian value of n bytes from `at`: 00 01 2C gives 300. The caller makes sure that the bytes
// are there.
uint32_t be(const std::vector<uint8_t>& b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | b[at + size_t(i)];
    return v;
}

// READ DEFECT DATA into a buffer of `bytes`; false (and the error window) on a carry.
bool read_defect_data(uint16_t seg, uint16_t bytes) {
    pcsim::Regs r;
    r.set_ah(0xD0);
    r.set_al(0x0E);
    r.set_dh(0x1C);
    r.set_dl(st().bios_drive());
    r.set_cx(bytes);
    r.es = seg;
    r.set_bx(0);
    pcsim::intr(0x13, r);
    if (r.cf()) fmt_disk_error(r.ah());
    return !r.cf();
}

// Saves the drive's own defect lists to PGLIST.DRn on the current drive. It asks the drive twice:
// once for the 4-byte header, which tells the length, then for header and entries together in a
// block of that size. The file is created first, so an unwritable disk is reported before the
// drive is asked for data.
void primary_grown_list() {
    State& s = st();
    int w = fmt_open_or_die(8, 25, 45, 15, kNormal);
    fmt_win_text(w, kTop, kCentre, " S A V E   D E F E C T S ");
    const char* first = "Save Primary and Grow List to Drive";
    fmt_win_lines(w, {first, "  ", "  ", "Please wait ..... "});
    fmt_put_at(10, 64, letter_text());
    char name[16];
    std::snprintf(name, sizeof name, "PGLIST.DR%d", s.cur_drive);
    dc::Result<uint16_t> f = dc::create(letter_text() + name);
    if (!f.ok()) {
        fmt_win_clear(w);
        fmt_win_lines(w, {first, "  ", "ERROR - Unable to open the file", "        save the Defect List.",
                          "        Please check the current", "        drive to insure it's non-write",
                          "        protected."});
        fmt_put_at(10, 64, letter_text());
        fmt_wait_esc();
        fmt_win_close(w);
        return;
    }
    // Stays 0 when the header cannot be read, and the second request then asks for 4 bytes.
    uint32_t length = 0;
    if (read_defect_data(s.buffer_seg, 4)) {
        std::vector<uint8_t> h(4);
        dc::copy_from_far(s.buffer(), h);
        // Bytes 2 and 3 hold the length of the entries without the header: 00 18 is 24 bytes, so
        // 28 are requested and three entries follow.
        length = be(h, 2, 2);
    }
    uint32_t bytes = std::min<uint32_t>(length + 4, kMaxDefectData);
    dc::Allocation block = dc::allocate(dc::paragraphs_for(bytes));
    if (!block.ok()) fmt_fatal(14);
    // Left empty by a failed read; the file then gets its headings and no rows.
    std::vector<uint8_t> data;
    if (read_defect_data(block.segment, uint16_t(bytes))) {
        data.resize(bytes);
        dc::copy_from_far({block.segment, 0}, data);
        uint32_t said = be(data, 2, 2) + 4;  // a reply shorter than the first header said
        data.resize(std::min<size_t>(data.size(), said));
    }
    char line[96];
    std::snprintf(line, sizeof line, "DRIVE %d (%xh).\n", s.cur_drive, 0x80 + s.cur_drive);
    write_text(f.value, line);
    write_text(f.value, "                   Primary and Grow Defect List \n");
    std::snprintf(line, sizeof line, "%10s%8s%21s\n", "CYLINDER", "HEAD", "BYTES FROM INDEX");
    write_text(f.value, line);
    // An entry is 3 bytes of cylinder, 1 of head and 4 of bytes from index, high byte first: 00 01
    // 2C 03 00 00 10 00 is cylinder 300, head 3, offset 4096. A tail shorter than 8 bytes is left
    // out.
    for (size_t at = 4; at + 8 <= data.size(); at += 8) {
        std::snprintf(line, sizeof line, "%10ld%8d%21ld\n", long(be(data, at, 3)), int(data[at + 3]),
                      long(be(data, at + 4, 4)));
        write_text(f.value, line);
    }
    (void)dc::close(f.value);
    (void)dc::free_block(block.segment);
    fmt_win_clear(w);
    fmt_win_lines(w, {first, "  ", "  ", "Completed....Press Any Key to Continue"});
    fmt_put_at(10, 64, letter_text());
    fmt_wait_any_key();
    fmt_win_close(w);
}

}  // namespace

// Builds a name such as A:BBT.DR1. With no backslash after the colon DOS looks in the current
// directory of that drive, so the result changes when the current drive or directory does.
std::string defect_file_name(const char* stem) {
    char name[20];
    std::snprintf(name, sizeof name, "%c:%s.DR%d", current_drive_letter(), stem, file_number());
    return name;
}

// Appends one defect, makes it the current one and returns the new count. A place already listed,
// or a full list, leaves everything alone and returns the old count.
int fmt_defect_add(int cylinder, int head, int sector) {
    State& s = st();
    DriveRec& d = s.cur();
    DefectEntry e{};
    e.cylinder = int16_t(cylinder);
    e.head = int16_t(head);
    e.sector = int16_t(sector);
    if (listed(e) || d.defect_count >= kDefectSlots) return d.defect_count;
    if (d.iface == kScsi) e.lba = fmt_scsi_lba(cylinder, head, sector);
    defect_put(d.defect_count, e);
    // Set before the count goes up: the old count is the index of the new entry.
    s.current_defect = d.defect_count;
    return ++d.defect_count;
}

// Adds the rows of the BBT file to the list and leaves it as it is when the file cannot be opened.
// Places already listed are skipped, so loading the same file again does not double them.
void fmt_bbt_load() {
    State& s = st();
    DriveRec& d = s.cur();
    std::string text;
    if (!read_file(defect_file_name("BBT"), &text, 256 * 1024)) return;
    for (DefectEntry e : bbt_rows(text, d.iface, kDefectSlots)) {
        if (d.defect_count >= kDefectSlots) break;
        if (d.iface == kTaskFileEsdi) {
            if (e.head >= kHeadTables) continue;
            // Has to come before the two tests below, because they work in the drive's own
            // geometry.
            e = native_place(e);
        }
        if (!valid_place(e) || listed(e)) continue;
        if (d.iface == kSt506 || d.iface == kMcaEsdi) e.lba = 0;
        defect_put(d.defect_count++, e);
    }
}

// False when there is no such file as well as when DOS refuses to delete it.
bool fmt_bbt_delete() {
    std::string path = defect_file_name("BBT");
    if (!dc::get_attributes(path).ok()) return false;
    return dc::delete_file(path) == dc::Error::none;
}

// Appends the list, under a drive heading, to the DEFECTS file on the current drive, creating it
// if needed. In batch mode no window opens, `w` stays 0, and both success and failure pass without
// a message or a wait for a key.
void fmt_defects_save() {
    State& s = st();
    DriveRec& d = s.cur();
    int w = 0;
    const char* first = "Save Defect List to Drive";
    if (s.interactive) {
        w = fmt_open_or_die(8, 25, 45, 15, kNormal);
        fmt_win_text(w, kTop, kCentre, " S A V E   D E F E C T S ");
        fmt_win_lines(w, {first, "  ", "  ", "Updating Defect File on Disk..."});
        fmt_put_at(10, 54, letter_text());
    }
    dc::Result<uint16_t> f = dc::open(defect_file_name("DEFECTS"), dc::open_mode::write);
    // Creating would cut an existing file to nothing, so it is tried only when DOS says that the
    // file is not there.
    if (!f.ok() && f.error == dc::Error::file_not_found) f = dc::create(defect_file_name("DEFECTS"));
    // Earlier saves are kept by writing at the end. A failed seek closes the handle and is passed
    // on as an open error, so the test below handles both.
    if (f.ok() && !dc::seek(f.value, 0, dc::SeekFrom::end).ok()) {
        (void)dc::close(f.value);
        f.error = dc::Error::access_denied;
    }
    if (!f.ok()) {
        if (w) {
            fmt_win_clear(w);
            fmt_win_lines(w, {first, "  ", "ERROR - Unable to open the file",
                              "        to save the Defect List.", "        Please check the current",
                              "        drive to insure it's non-write", "        protected."});
            fmt_put_at(10, 54, letter_text());
            fmt_wait_esc();
            fmt_win_close(w);
        }
        return;
    }
    char line[40];
    // The two numbers are counted differently: the first drive of an MCA system prints as DRIVE 1
    // (80h).
    std::snprintf(line, sizeof line, "DRIVE %d (%xh)\n", file_number(), 0x80 + s.cur_drive);
    std::string out = line + defect_header(d.iface) + "\n\n";
    for (int i = 0; i < d.defect_count; ++i) out += defect_line(d.iface, defect_at(i), false) + "\n";
    out += "\n";
    write_text(f.value, out);
    (void)dc::close(f.value);
    if (w) {
        fmt_win_clear(w);
        fmt_win_lines(w, {first, "  ", "  ", "Completed....Press Any Key to Continue"});
        fmt_put_at(10, 54, letter_text());
        fmt_wait_any_key();
        fmt_win_close(w);
    }
}

// Reads the manufacturer's list head by head straight from the controller's ports and adds each
// place to the defect list. The sector tables must be set up beforehand, since the list gives byte
// offsets from the index. A head that cannot be read gets a warning, after which the user may go
// on with the next head or stop; batch mode goes on by itself.
void fmt_mfr_list_read() {
    State& s = st();
    DriveRec& d = s.cur();
    int words = 256;
    for (int h = 0; h < d.fdpt.heads && h < kHeadTables; ++h) {
        // Drive and head select: A0h is the first drive and B0h the second, with the head in the
        // low four bits. It is written before the command, since the command byte starts the
        // drive.
        pcsim::outb(0x1F6, uint8_t(h + (s.cur_drive == 0 ? 0xA0 : 0xB0)));
        pcsim::outb(0x1F7, 0xA0);
        uint8_t status = 0;
        // Polls at most ten times while the busy bit is set, so a drive that never answers ends in
        // the warning below.
        for (int i = 0; i < 10; ++i) {
            status = pcsim::inb(0x1F7);
            if (!(status & 0x80)) break;
            cl_delay(1500);
        }
        // Data may be taken only when the drive is not busy, has data waiting (08h) and reports no
        // error (01h).
        if ((status & 0x80) || !(status & 0x08) || (status & 0x01)) {
            int w = fmt_open_or_die(8, 25, 47, 15, kError);
            fmt_win_text(w, kTop, kCentre, " D E F E C T   H A N D L I N G   E R R O R ");
            fmt_win_text(w, kBottom, kLeft, "ENTER = Continue   ESC = Exit");
            fmt_win_lines(
                w, {"  ", "W A R N I N G  -  Unable to read the  ", "                  manufacturer's defect",
                    "                  list for head", "  ", "   Please enter the defects using the",
                    "   Defect List Processing option.", "  ", "  "});
            fmt_put_at(13, 60, std::to_string(h) + ".");
            char text[48];
            std::snprintf(text, sizeof text, "ERROR READING DEFECT LIST ON HEAD %d", h);
            fmt_log(13, text);
            fmt_cursor_off();
            bool go_on = true;
            if (s.interactive)
                go_on = fmt_enter_or_esc();
            else
                cl_wait_seconds(1);
            fmt_win_close(w);
            // The failed command's error stays in the status register, where the next request's
            // status check would take it for its own (the spare remap's read among them).
            fmt_reset();
            // Defects added from the heads before this one stay in the list.
            if (!go_on) return;
            continue;
        }
        // The size bits are looked at for head 0 only, and the word count found there serves the
        // heads after it.
        if (h == 0) {
            uint8_t bits = pcsim::inb(0x1F6) & 0x60;
            words = bits == 0x40 ? 512 : bits == 0x60 ? 1024 : 256;
        }
        // Words still to be taken for this head. The loop at the end brings it to 0, so that no
        // data is left waiting when the next command is sent.
        int left = words;
        auto word = [&]() {
            --left;
            return pcsim::inw(0x1F0);
        };
        // Three words come before the entries. With 256 words that leaves 253: 50 groups of five
        // words, or 100 entries, and 3 words to drain.
        for (int i = 0; i < 3 && left > 0; ++i) word();
        bool ended = false;
        while (!ended && left >= 5) {
            // Five words carry two entries of five bytes, the low byte of each word first.
            uint8_t b[10];
            for (int i = 0; i < 5; ++i) {
                uint16_t v = word();
                b[2 * i] = uint8_t(v);
                b[2 * i + 1] = uint8_t(v >> 8);
            }
            auto all_ff = [&](int at) {
                return std::all_of(b + at, b + at + 5, [](uint8_t x) { return x == 0xFF; });
            };
            auto add = [&](int at) {
                // Cylinder and offset are high byte first: 01 2C 10 00 is cylinder 300, byte 4096.
                // The fifth byte of the entry is not used.
                int cyl = b[at] << 8 | b[at + 1], bfi = b[at + 2] << 8 | b[at + 3];
                int sector = bfi_sector(bfi, d.raw_sector_bytes, s.tables[size_t(h)], d.fdpt.sectors);
                if (sector > 0) fmt_defect_add(cyl, h, sector);
            };
            // Five FFh bytes end the list. When they fill the second half of a group, the first
            // half is still a defect and is added.
            if (all_ff(0)) {
                ended = true;
            } else if (all_ff(5)) {
                add(0);
                ended = true;
            } else {
                add(0);
                add(5);
            }
        }
        while (left > 0) word();
    }
}

// Has the drive translate each listed place into an ABA, builds a defect map from the results and
// low-level formats the drive with it. Returns true only when the format worked; a refusal at the
// guard or a failed translation returns before the format starts.
bool fmt_esdi_map_format() {
    State& s = st();
    DriveRec& d = s.cur();
    int w = fmt_open_or_die(8, 25, 45, 15, kNormal);
    fmt_win_text(w, kTop, kCentre, " F O R M A T   D E F E C T S ");
    fmt_win_text(w, kBottom, kLeft, "ESC = Exit");
    if (!fmt_guard(w, 13, 52, 19, 28)) {
        fmt_win_close(w);
        return false;
    }
    // Ten double-line border characters cover the ten of "ESC = Exit", as no key is offered while
    // the work runs.
    fmt_win_text(w, kBottom, kLeft, "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD");
    fmt_win_lines(w, {"Translating Defects into ABA list", "Please wait....", "  ", "  "});
    for (int i = 0; i < d.defect_count; ++i) {
        DefectEntry e = defect_at(i);
        fmt_reset();
        if (!fmt_esdi_query(0x0E, e.cylinder, e.head, e.sector)) {
            fmt_win_clear(w);
            fmt_win_lines(w, {"Cannot Translate RBA to ABA. Please", "check drive and cables and then retry",
                              "the operation."});
            fmt_win_text(w, kBottom, kLeft, "ESC = Exit");
            fmt_wait_esc();
            fmt_win_close(w);
            return false;
        }
        // The reply holds the address low byte first in bytes 8 to 11: 34 12 01 00 gives a low
        // word of 1234h and a high word of 0001h.
        const auto& rba = s.esdi[size_t(s.cur_drive)].rba;
        e.aba_low = uint16_t(rba[8] | rba[9] << 8);
        e.aba_high = uint16_t(rba[10] | rba[11] << 8);
        // The map is built from the stored list, so the translated entry has to be put back before
        // esdi_defect_map runs.
        defect_put(i, e);
    }
    std::array<uint8_t, 1024> map = esdi_defect_map(defect_list());
    fmt_win_clear(w);
    fmt_win_lines(w, {"Low Level Formatting Drive ", "  ", "  ", "   Phase: ", "  ", "Cylinder: ", "  "});
    fmt_put_at(10, 55, drive_text());
    // Moves the format's progress display to fit this window. The offsets are shared state and are
    // zeroed again after the format, or a later one would draw in the shifted place.
    s.progress.row_offset = 3;
    s.progress.col_offset = 5;
    bool ok = fmt_esdi_format(1, map);
    // After a failed format the file stays, so its defects can be loaded again.
    if (ok) fmt_bbt_delete();
    s.progress.row_offset = s.progress.col_offset = 0;
    fmt_win_close(w);
    return ok;
}

// Hands the whole list to the drive in one BIOS request. It also runs in batch mode, where the
// guard and the final key wait are skipped. A carry shows the disk error and returns false with
// the BBT file still there.
bool fmt_scsi_reassign_all() {
    State& s = st();
    int w = fmt_win_open(8, 25, 45, 15, 0, fmt_colour(kNormal));
    if (!w) {
        write_text(dc::handle::standard_output, "\nCANNOT OPEN FORMAT DEFECT WINDOW");
        fmt_window_fail();
    }
    fmt_win_text(w, kTop, kCentre, " F O R M A T   D E F E C T S ");
    fmt_win_text(w, kBottom, kLeft, "ESC = Exit");
    if (s.interactive && !fmt_guard(w, 13, 52, 19, 28)) {
        fmt_win_close(w);
        return false;
    }
    uint16_t used = 0;
    // `used` receives the length of the filled part, which becomes the byte count in CX.
    std::array<uint8_t, 1028> list = scsi_reassign_list(defect_list(), &used);
    // The whole 1028-byte array is copied, whatever `used` says, so the shared buffer must reach
    // at least 2048 + 1028 = 3076 bytes.
    pcsim::FarPtr at = s.buffer() + 2048;
    dc::copy_to_far(at, list);
    const char* first = "Reassign Defect Blocks on Drive ";
    fmt_win_lines(w, {first, "  ", "  ", "Please wait..................", "  ", "  ", "  "});
    fmt_put_at(10, 60, drive_text());
    fmt_reset();
    pcsim::Regs r;
    r.set_ah(0xD0);
    r.set_al(0x07);
    r.set_cx(used);
    r.set_dl(s.bios_drive());
    r.es = at.seg;
    r.set_bx(at.off);
    pcsim::intr(0x13, r);
    if (r.cf()) {
        fmt_disk_error(r.ah());
        fmt_win_close(w);
        return false;
    }
    fmt_win_clear(w);
    fmt_win_lines(w, {first, "  ", "  ", "Reassign Completed ..........", "Please Press Any Key to Continue.",
                      "  ", "  "});
    fmt_put_at(10, 60, drive_text());
    fmt_cursor_off();
    if (s.interactive) fmt_wait_any_key();
    // Deleted only once the drive has accepted the list; the entries in memory stay.
    fmt_bbt_delete();
    fmt_win_close(w);
    return true;
}

// Loads the BBT file, then runs the chosen actions until Esc. The actions work on the list and the
// current entry in the shared state, so what one adds or deletes is what the next one sees.
void fmt_defect_menu() {
    State& s = st();
    const bool scsi = s.cur().iface == kScsi;
    int w = fmt_open_or_die(5, 20, 45, 15, kNormal);
    fmt_win_text(w, kTop, kCentre, " D E F E C T   L I S T   M E N U ");
    fmt_win_text(w, kBottom, kLeft, "ENTER = Select   ESC = Exit");
    fmt_cursor_off();
    fmt_bbt_load();
    const std::vector<const char*> items = {
        " 1. Add Defects To List ",         " 2. Delete Defects from List ",
        " 3. View Defects in List ",        " 4. Clear Defects in List ",
        " 5. De-allocate Defects in List ", " 6. Print Defects in List ",
        " 7. Save Defect List to Disk ",    " 8. Write Primary and Grow Defect List to Floppy"};
    int current = 0;
    for (;;) {
        int help = 0;
        // The last item is offered for SCSI alone, because primary_grown_list relies on READ
        // DEFECT DATA. The cases below follow the order of `items`, so both change together.
        int chosen = fmt_menu_select(w, current, scsi ? 7 : 6, &help, items);
        if (chosen == kMenuEsc) break;
        // Kept so that the menu comes back with the bar on the action just run.
        current = chosen;
        switch (chosen) {
            case 0:
                add_dialog();
                break;
            case 1:
                browse(" D E L E T E   D E F E C T S ", "ENTER=Delete  F2=Prev  F3=Next  ESC=Exit", true);
                break;
            case 2:
                browse(" V I E W   D E F E C T S ", "F2 = Prev   F3 = Next   ESC = Exit", false);
                break;
            case 3:
                clear_list();
                break;
            case 4:
                deallocate();
                break;
            case 5:
                print_list();
                break;
            case 6:
                fmt_defects_save();
                break;
            case 7:
                primary_grown_list();
                break;
            default:
                break;
        }
    }
    fmt_win_close(w);
}

}  // namespace fmt
