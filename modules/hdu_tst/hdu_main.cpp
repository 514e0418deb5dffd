// HDU_TST.EXE: the hard-disk test module's entry, subtest and parameter tables, /c and /m, the
// drive preparation of a run and the cleanup on every way out.

#include <cstring>
#include <string>

#include "console/clcmos.hpp"
#include "modules/hdu_tst/hdu_msgs.hpp"
#include "modules/hdu_tst/hdu_tables.hpp"
#include "modules/hdu_tst/hdu_tst.hpp"
#include "platform/doscall/memory.hpp"
#include "testfw/testfw.hpp"
#include "testfw/tmout.hpp"
#include "window/tmlang.hpp"

namespace {

// Starts the module, works out which drives are there and carries one run from preparation to
// cleanup. program_main saves the port values and hands the tables to the framework, whose mode
// then picks the configuration line, the registration or a test run. Each of these asks for the
// adapter first and falls back to the task file only when the scan finds none. A test run prepares
// the drive, lets the framework call the subtests and writes the tables. State is shared through
// hdu() and cur_drive(), so the drive number has to be set before a drive's record is used.
const char* const* g_msgs = nullptr;

// The names stay empty until hdu_run fills them from the message numbers. hdu_destructive_selected
// finds entries by position, so subtest n has to stand at index n - 1.
tm_subtest subtests[] = {
    {"", 55, "HDU_SUBTEST_DISP_DRV_INFO", 1, hdu_disp_drv_info, 1, 0},
    {"", 56, "HDU_SUBTEST_CONTROLLER_CHECK", 2, hdu_controller_check, 1, 1},
    {"", 57, "HDU_SUBTEST_DIAG_WRITE_READ", 3, hdu_test_cyl_write_read, 1, 0},
    {"", 62, "HDU_SUBTEST_SEQ_SEEK_VERIFY", 4, hdu_seq_seek_verify, 1, 1},
    {"", 58, "HDU_SUBTEST_SURFACE_WRITE_READ", 5, hdu_surface_write_read, 1, 0},
    {"", 59, "HDU_SUBTEST_SEQ_WRITE_READ", 6, hdu_seq_write_read, 1, 0},
    {"", 60, "HDU_SUBTEST_RANDOM_READ", 7, hdu_random_read, 1, 0},
    {"", 61, "HDU_SUBTEST_FUNNEL_SEEK", 8, hdu_funnel_seek, 1, 0},
    {"", 63, "HDU_SUBTEST_MEMORY", 9, hdu_memory, 1, 0},
};

tm_number_value write_retries{0, 10, 5}, read_retries{0, 10, 5}, max_bad{0, 500, 80}, max_new_bad{0, 500, 20},
    error_free{1, 5, 1}, max_soft{0, 500, 20}, seq_writes{0, 20, 1}, random_writes{0, 20, 1}, reads{0, 20, 1};
// The five patterns are rotations of the same digits: 39CE7 moved by one is 9CE73. Run together,
// they bring each digit to each place in the cycle.
tm_multi_item pattern_list_items[] = {{"39CE7", 0, 1, 1, "39CE7"},
                                      {"9CE73", 1, 0, 1, "9CE73"},
                                      {"CE739", 2, 0, 1, "CE739"},
                                      {"E739C", 3, 0, 1, "E739C"},
                                      {"739CE", 4, 0, 1, "739CE"}};
tm_multi_value pattern_list{pattern_list_items, 5};
tm_choice_item pattern_items[] = {{"39CE7", 0, "39CE7"},
                                  {"9CE73", 1, "9CE73"},
                                  {"CE739", 2, "CE739"},
                                  {"E739C", 3, "E739C"},
                                  {"739CE", 4, "739CE"}};
tm_choice_value pattern{pattern_items, 5, 0};
int16_t report_media = 0, write_bbt = 1;
tm_choice_item access_items[] = {{"Full SCSI", 0, "SCSI"}, {"AT Compatible", 1, "AT"}};
tm_choice_value access_choice{access_items, 2, 0};

}  // namespace

uint16_t hdu_access_mode() {
    if (hdu().access_mode == kAccessTaskFile) return kAccessTaskFile;
    // An index outside the two items falls back to AT. The first test wins over the parameter: a
    // drive on the task file alone cannot be switched to SCSI.
    return uint16_t(access_items[access_choice.selected < 2 ? access_choice.selected : 1].value);
}

namespace {

tm_param params[] = {
    {"", 64, "HDU_PARAM_WRITE_RETRIES", 1, &tm_number_type, &write_retries},
    {"", 65, "HDU_PARAM_READ_RETRIES", 1, &tm_number_type, &read_retries},
    {"", 66, "HDU_PARAM_DATA_PATTERN_LIST", 1, &tm_multi_type, &pattern_list},
    {"", 67, "HDU_PARAM_DATA_PATTERN", 1, &tm_choice_type, &pattern},
    {"", 68, "HDU_PARAM_MAX_BAD_BLOCKS", 1, &tm_number_type, &max_bad},
    {"", 69, "HDU_PARAM_NEW_BAD_BLOCKS", 1, &tm_number_type, &max_new_bad},
    {"", 70, "HDU_PARAM_ERROR_FREE_CYLS", 1, &tm_number_type, &error_free},
    {"", 71, "HDU_PARAM_MAX_SOFT_ERRORS", 1, &tm_number_type, &max_soft},
    {"", 72, "HDU_PARAM_NUMBER_OF_WRITES_FOR_SEQ_WRITE_READ", 1, &tm_number_type, &seq_writes},
    {"", 73, "HDU_PARAM_NUMBER_OF_WRITES_FOR_RANDOM_READ", 1, &tm_number_type, &random_writes},
    {"", 74, "HDU_PARAM_NUMBER_OF_READS", 1, &tm_number_type, &reads},
    {"", 75, "HDU_PARAM_REPORT_MEDIA_ERRORS", 1, &tm_yesno_type, &report_media},
    {"", 76, "HDU_PARAM_WRITE_BBT_TO_FDU", 1, &tm_yesno_type, &write_bbt},
    {"", 77, "HDU_PARAM_QBA_ACCESS_MODE", 1, &tm_choice_type, &access_choice},
};
// Index of the access mode in params; it has to follow if entries are added or moved before it.
constexpr int kAccessParam = 13;

void address_drive(int n) {
    HduState& s = hdu();
    // Set first, because cur_drive() below picks the record by this number.
    s.drive = n;
    s.slot = s.list[n].slot;
    cur_drive().scsi_id = s.list[n].id;
    cur_drive().slot = s.list[n].slot;
}

void allocate_buffer() {
    HduState& s = hdu();
    // One track and its 4 bytes, and the block move's table beside the 16 KB the memory test moves.
    size_t bytes = std::max<size_t>(size_t(cur_drive().geometry.sectors) * 512 + 4, 16384 + 48);
    // Needs the geometry already read. With 17 sectors a track takes 8708 bytes, so the memory
    // test's 16432 decide; with 63 the track's 32260 do.
    pcsim::doscall::Allocation a = pcsim::doscall::allocate(pcsim::doscall::paragraphs_for(bytes));
    if (!a.ok()) hdu_fatal(38);
    s.buffer = {a.segment, 0};
    std::memset(pcsim::far_bytes(s.buffer, uint32_t(bytes)), 0, bytes);
}

// Each task-file drive that answers IDENTIFY, its geometry read, with the controller's interrupt
// hooked for the walk and everything put back after it.
template <class Found>
void for_each_task_file_drive(Found found) {
    HduState& s = hdu();
    // Set before the drives are touched, so that hdu_access_mode reports the task file whatever
    // the parameter says.
    s.access_mode = kAccessTaskFile;
    at_irq_enable();
    at_irq_hook();
    for (int drive = 0; drive < 2; ++drive) {
        s.drive = drive;
        at_wait_ready();
        if (at_select() == 0 && at_identify() == 0) {
            at_geometry();
            found(drive);
        }
    }
    hdu_cleanup();
}

void hdu_register_drives() {
    HduState& s = hdu();
    if (qba_scan()) {
        for (int n = 0; n < s.listed; ++n) {
            // There are only two drive records, so listed drives past the second borrow record 1,
            // with slot and ID taken from their own list entry. Each drive is registered and
            // cleaned up before the next one, so the sharing does no harm.
            address_drive(n < 2 ? n : 1);
            s.drive = n < 2 ? n : 1;
            s.slot = s.list[n].slot;
            cur_drive().scsi_id = s.list[n].id;
            qba_init();
            if (!qba_irq_setup()) hdu_fatal(35);
            if (qba_geometry()) {
                std::string text = hdu_format(hdu_msg(1), n + 1, cur_drive().capacity, hdu_msg(3));
                tm_register_device(uint16_t(n + 1), 1, text.c_str());
            } else {
                qba_rezero();
                qba_seek(0);
                // A drive that gives no geometry is still registered, with 0 in place of 1 and a
                // text without capacity, so the numbering of the others holds.
                tm_register_device(uint16_t(n + 1), 0, hdu_format(hdu_msg(0), n + 1).c_str());
            }
            hdu_cleanup();
        }
        return;
    }
    if (at_present()) {
        for_each_task_file_drive([](int drive) {
            std::string text = hdu_format(hdu_msg(2), drive + 1, cur_drive().capacity, hdu_msg(3));
            tm_register_device(uint16_t(drive + 1), 1, text.c_str());
        });
        return;
    }
    tm_register_device(1, 0, hdu_msg(54));
}

void hdu_print_config() {
    HduState& s = hdu();
    if (qba_scan()) {
        for (int n = 0; n < s.listed && n < 2; ++n) {
            address_drive(n);
            qba_init();
            if (!qba_irq_setup()) hdu_fatal(35);
            if (!qba_geometry()) {
                qba_rezero();
                qba_seek(0);
                // Unlike the registration, this listing ends the program when a drive gives no
                // geometry.
                hdu_fatal(52);
            }
            tm_stdout(hdu_format("HDU %d %s %s %dMB\n", n + 1, "Y", "QBA", cur_drive().capacity));
            hdu_cleanup();
        }
        return;
    }
    if (at_present()) {
        for_each_task_file_drive([](int drive) {
            tm_stdout(hdu_format("HDU %d %s %s %dMB\n", drive + 1, "Y", "ESDI", cur_drive().capacity));
        });
        return;
    }
    tm_stdout("HDU N \n");
}

void hdu_drive_prepare() {
    HduState& s = hdu();
    uint8_t status = cl_cmos_get(0x0E);
    // The top two bits of CMOS register 0Eh report lost power and a bad checksum. With either set
    // the drive types stored there mean nothing, so the run stops.
    if (status & 0xC0) hdu_fatal(30);
    int unit_index = s.drive;
    if (qba_scan()) {
        if (s.listed == 0) hdu_fatal(31);
        if (unit_index >= s.listed || unit_index > 1) hdu_fatal(s.listed == 1 && unit_index == 1 ? 32 : 32);
        address_drive(unit_index);
        qba_init();
        if (!qba_irq_setup()) hdu_fatal(35);
        uint16_t mode = uint16_t(access_choice.selected);
        // mode carries the chosen access mode to the adapter and brings its reply back, which then
        // replaces the choice. The mailbox is used only after the interrupt setup has succeeded.
        if (!qba_mailbox(s.slot, 0x41, 3, 0, &mode)) hdu_fatal(35);
        // A reply other than 0 or 1 is taken as AT Compatible: it drives the task file.
        access_choice.selected = mode == 0 ? 0 : 1;
        if (!qba_geometry()) {
            qba_rezero();
            hdu_fatal(52);
        }
    } else {
        if (!at_present()) hdu_fatal(33);
        if (unit_index > 1) hdu_fatal(32);
        esdi_board_scan();
        s.access_mode = kAccessTaskFile;
        at_irq_enable();
        at_irq_hook();
        if (at_select() != 0) hdu_fatal(33);
        at_geometry();
    }
    hd_drive_rec& d = cur_drive();
    // The counts start from zero before the existing defects are added, or a second preparation
    // would count them twice.
    d.bad_total = d.bad_entries = d.soft_total = d.soft_entries = 0;
    int32_t defects = 0;
    if (s.access_mode == kAccessTaskFile) {
        at_defect_count(&defects);
    } else {
        qba_defect_count(&defects);
    }
    s.existing_defects = defects;
    d.bad_total = int16_t(d.bad_total + defects);
    hdu_tables_alloc();
    hdu_tables_load();
    allocate_buffer();
    // An adapter drive can also be driven through the task file routines, in AT Compatible mode,
    // so their interrupt is hooked here too. The task file branch has already done this above.
    if (s.access_mode != kAccessTaskFile) {
        at_irq_enable();
        at_irq_hook();
        at_reset();
    }
}

void hdu_run(uint16_t unit) {
    HduState& s = hdu();
    s.drive = int(unit) - 1;
    // Units past the two records are absent.
    if (unit > 2) {
        if (!qba_scan() && !at_present()) hdu_fatal(33);
        hdu_fatal(32);
    }
    hdu_drive_prepare();
    // Only now are the tables given their texts, since the messages are chosen at run time.
    for (tm_subtest& t : subtests) t.name = hdu_msg(t.msg);
    for (tm_param& p : params) p.name = hdu_msg(p.msg);
    s.warning_given = false;
    // The access mode offers no choice when there is no adapter.
    if (s.access_mode == kAccessTaskFile) params[kAccessParam].active = 0;
    int result = tm_run();
    // Has to come before tm_exit, which ends the program. The setting is read after the run, so a
    // change made during it counts.
    if (write_bbt) hdu_tables_write();
    tm_exit(result);
}

}  // namespace

HduState& hdu() {
    static HduState s;
    return s;
}

hd_drive_rec& cur_drive() {
    // The mask keeps the index within the two records.
    return hdu().drives[hdu().drive & 1];
}

const char* hdu_msg(int n) {
    return g_msgs ? g_msgs[n] : "";
}

void hdu_fatal(int message) {
    hdu_report_text(hdu_msg(message), message);
    tm_exit(1);
}

// Returns a copy, so a subtest that keeps it works with the values from its start. The order here
// must match the fields of HduParams.
HduParams hdu_params() {
    return {write_retries.value, read_retries.value, max_bad.value,    max_new_bad.value,
            error_free.value,    max_soft.value,     seq_writes.value, random_writes.value,
            reads.value,         report_media,       write_bbt};
}

const char* hdu_pattern_text() {
    return pattern_items[pattern.selected].env;
}

int hdu_pattern_list_count() {
    int n = 0;
    for (const tm_multi_item& i : pattern_list_items) n += i.selected ? 1 : 0;
    return n;
}

const char* hdu_pattern_list_item(int j) {
    for (const tm_multi_item& i : pattern_list_items) {
        // j counts down over selected items only: with the first and fourth selected, 1 gives
        // E739C.
        if (i.selected && j-- == 0) return i.env;
    }
    return "39CE7";
}

bool hdu_destructive_selected() {
    for (int n : {3, 5, 6, 7, 9}) {
        if (subtests[n - 1].selected) return true;
    }
    return false;
}

// Leaves the flags set on purpose: hdu_hook_handlers reads them to know which handlers to put
// back.
void hdu_unhook_handlers() {
    HduState& s = hdu();
    pcsim::Machine& m = pcsim::machine();
    if (s.qba_hooked) m.unhook(s.qba_hook);
    if (s.int76_hooked) m.unhook(s.int76_hook);
}

void hdu_hook_handlers() {
    HduState& s = hdu();
    bool qba = s.qba_hooked, at = s.int76_hooked;
    // Both flags are copied and cleared first, so the setup calls start from the unhooked state.
    s.qba_hooked = s.int76_hooked = false;
    if (qba) {
        uint16_t reply = 0;
        (void)reply;
        qba_irq_setup();
    }
    if (at) at_irq_hook();
}

// May run more than once, after each drive of a walk and again on exit: the flags keep a handler
// from being unhooked twice, and the ports get the same saved values each time.
void hdu_cleanup() {
    HduState& s = hdu();
    pcsim::Machine& m = pcsim::machine();
    if (s.int76_hooked) {
        m.unhook(s.int76_hook);
        s.int76_hooked = false;
    }
    if (s.qba_hooked) {
        m.unhook(s.qba_hook);
        s.qba_hooked = false;
    }
    pcsim::outb(0x21, s.pic_master);
    pcsim::outb(0xA1, s.pic_slave);
    pcsim::outb(0x92, s.port92);
}

int program_main(int argc, char** argv) {
    HduState& s = hdu();
    // The ports are saved before the cleanup hook is set, because hdu_cleanup writes these values
    // back. Saved later, zeros could go to the interrupt masks.
    s.pic_master = pcsim::inb(0x21);
    s.pic_slave = pcsim::inb(0xA1);
    s.port92 = pcsim::inb(0x92);
    // Has to precede tm_init, which is passed a message text; until then hdu_msg returns an empty
    // string.
    g_msgs = tm_msg_get(hdu_lng_msg);
    tm_cleanup_hook_set(hdu_cleanup);
    int16_t mode = 0;
    uint16_t unit = 1;
    tm_init(argc, argv, "hdu_tst", 9, hdu_msg(54), 56, "HDU_TST  AT/SCSI  1.18  4/18/91  \n", subtests, 9,
            params, 14, &mode, &unit);
    switch (mode) {
        case kTmConfigLine:
            hdu_print_config();
            // tm_exit does not come back, so the cases need no break.
            tm_exit(0);
        case kTmRegistration:
            hdu_register_drives();
            tm_exit(0);
        default:
            s.interactive = mode == kTmInteractive ? 1 : 0;
            hdu_run(unit);
    }
    return 0;
}
