#pragma once
// The format utility's drive records and program state, and the routines the Parts of the
// utility call on one another.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/far_ptr.hpp"
#include "utilities/fmtdisk/fmt_records.hpp"
#include "utilities/fmtdisk/fmt_tables.hpp"

namespace fmt {

struct DriveRec {
    uint32_t param_vec = 0;  // vector 41h or 46h as found (far pointer, segment high)
    uint16_t cmos_type = 0;
    int16_t defect_count = 0;
    int16_t iface = kSt506;
    int16_t interleave = 1;
    int16_t head_skew = 0;
    int16_t cyl_skew = 0;
    int16_t raw_sector_bytes = 596;
    uint16_t raw_track_bytes = 0;
    Fdpt fdpt{};
};

struct EsdiBlocks {
    std::array<uint8_t, 14> status{};  // 08h: command-complete status
    std::array<uint8_t, 12> config{};  // 0Ah: device configuration
    std::array<uint8_t, 12> rba{};     // 0Eh: RBA to ABA
};

struct Progress {
    uint8_t phase = 2;
    uint16_t phase_count = 1;
    uint16_t calls = 0;
    int row_offset = 0, col_offset = 0;
};

struct State {
    std::array<DriveRec, 2> drive;
    std::array<EsdiBlocks, 2> esdi;
    int cur_drive = 0;
    int hd_count = 0;
    bool is_mca = false;
    bool interactive = true;
    uint8_t opt_bits = 0;
    uint16_t buffer_seg = 0;  // the 5120-byte read/write buffer
    uint16_t defect_seg = 0;  // the 4064-byte defect table
    int current_defect = 0;
    std::array<SectorTable, kHeadTables> tables{};
    Progress progress;
    // What start-up changed, each put back by the restore only when it was changed.
    bool handlers_set = false;
    uint32_t old_int13 = 0, old_int1b = 0, old_int23 = 0, old_int24 = 0;
    bool int13_taken = false;
    bool tf_installed = false;
    uint32_t tf_prev = 0;
    bool param_vec_changed = false;
    bool scsi_feature_off = false;
    uint8_t scsi_feature = 0;
    bool feature_from_ebda = false;

    DriveRec& cur() { return drive[size_t(cur_drive)]; }
    uint8_t bios_drive() const { return uint8_t(0x80 + cur_drive); }
    pcsim::FarPtr buffer() const { return {buffer_seg, 0}; }
};

State& st();

// The defect table in its DOS block.
DefectEntry defect_at(int i);
void defect_put(int i, const DefectEntry& e);
std::vector<DefectEntry> defect_list();

// Start-up, fatal path and restore (fmtdisk.cpp).
[[noreturn]] void fmt_fatal(int code);
// The batch run's failure: cursor to row 20, column 0, "FAIL", exit 1.
[[noreturn]] void fmt_batch_fail();
// Lets go of the current drive: the task-file service and the drive's table, the SCSI feature.
void fmt_release_drive();
// A text on a DOS handle in text mode.
void fmt_print(uint16_t handle, const std::string& text);
[[noreturn]] void fmt_window_fail();
void fmt_restore();
void fmt_drive_setup();
// Opens a window, or ends the program through fmt_window_fail.
int fmt_open_or_die(int row, int col, int width, int height, int colour);
std::string drive_text();  // "%d (%xh)." of the current drive
// The destructive-action warning in an open window and the 1234 field: true for 1234, the window
// then cleared.
bool fmt_guard(int w, int drive_row, int drive_col, int field_row, int field_col);
void fmt_wait_esc();
void fmt_wait_any_key();

// Discovery and the task-file disk service (fmt_discovery.cpp).
bool fmt_mca_check();
bool fmt_pos_scan(std::array<uint16_t, 4>& ids);
void fmt_mca_classify(const std::array<uint16_t, 4>& ids);
bool fmt_eisa_scan();
void fmt_rom_int13();
void tf_install();
void tf_remove();

// The disk work (fmt_engine.cpp).
struct Request {
    bool carry = false;
    uint8_t status = 0;
    uint16_t cx = 0, dx = 0;
};
Request fmt_request(uint8_t function, int cylinder, int head, int sector, int count, pcsim::FarPtr buffer);
bool fmt_reset();
bool fmt_recal();
bool fmt_init_params();
bool fmt_esdi_query(uint8_t al, int cylinder, int head, int sector);
void fmt_drive_params();
void fmt_skew_tables();
bool fmt_format_tracks();
bool fmt_format_track(int cylinder, int head, const SectorTable& table);
bool fmt_spare_remap(int cylinder, int head, SectorTable& table);
void fmt_type_rec_write();
bool fmt_esdi_format(int count, const std::array<uint8_t, 1024>& map);
void fmt_esdi_analysis(int count, const std::array<uint8_t, 1024>& map);
bool fmt_scsi_format(int count, pcsim::FarPtr list);
bool fmt_surface_scan();
uint32_t fmt_scsi_lba(int cylinder, int head, int sector);
void fmt_disk_error(uint8_t status);
bool fmt_scsi_feature_restore();
int max_cylinder_shown();
// Marks the entry's sector bad in its head's table, remaps or marks the track, formats it again.
bool fmt_reformat_entry(const DefectEntry& e, bool all_sectors);

// Defect lists (fmt_defects.cpp).
void fmt_defect_menu();
int fmt_defect_add(int cylinder, int head, int sector);
void fmt_bbt_load();
bool fmt_bbt_delete();
void fmt_defects_save();
void fmt_mfr_list_read();
bool fmt_esdi_map_format();
bool fmt_scsi_reassign_all();
std::string defect_file_name(const char* stem);

}  // namespace fmt
