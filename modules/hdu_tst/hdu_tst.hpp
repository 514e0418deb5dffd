#pragma once
// The hard-disk test module: its state, the drive record and the routines its parts share.

#include <cstdint>
#include <string>

#include "platform/machine/far_ptr.hpp"
#include "platform/machine/program_io.hpp"

// Access modes: the mailbox, the task file on the adapter's drive, a task-file controller.
enum : uint16_t { kAccessScsi = 0, kAccessAt = 1, kAccessTaskFile = 2 };

// Disk status codes the drivers return.
inline constexpr uint8_t kDiskOk = 0x00;
inline constexpr uint8_t kDiskBadCommand = 0x01;
inline constexpr uint8_t kDiskAddressMark = 0x02;
inline constexpr uint8_t kDiskSectorNotFound = 0x04;
inline constexpr uint8_t kDiskResetFailed = 0x05;
inline constexpr uint8_t kDiskBadSector = 0x0A;
inline constexpr uint8_t kDiskUncorrectable = 0x10;
inline constexpr uint8_t kDiskCorrected = 0x11;
inline constexpr uint8_t kDiskControllerFailure = 0x20;
inline constexpr uint8_t kDiskSeekFailed = 0x40;
inline constexpr uint8_t kDiskTimeout = 0x80;
inline constexpr uint8_t kDiskTimeoutBusy = 0x8F;
inline constexpr uint8_t kDiskNotReady = 0xAA;
inline constexpr uint8_t kDiskUndefined = 0xBB;
inline constexpr uint8_t kDiskWriteFault = 0xCC;
inline constexpr uint8_t kDiskStatusError = 0xE0;

// Operation types as the reports carry them.
inline constexpr uint8_t kOpRead = 2, kOpWrite = 3, kOpVerify = 4, kOpControllerCheck = 0x10;

inline constexpr int kTableEntries = 500;

struct [[gnu::packed]] bad_block_entry {
    int16_t cylinder;
    int16_t head;
    int16_t sector;
    int32_t lba;
    int16_t error_code;
};
static_assert(sizeof(bad_block_entry) == 12);

struct [[gnu::packed]] soft_error_entry {
    int16_t cylinder;
    int16_t head;
    int16_t sector;
    int32_t lba;
    int16_t error_code;
    int16_t retry_count;
};
static_assert(sizeof(soft_error_entry) == 14);

// The 16-byte fixed-disk parameter table image kept in the drive record.
struct [[gnu::packed]] hd_geometry {
    uint16_t cylinders;
    uint8_t heads;
    uint16_t reduced_write;
    uint16_t precomp;
    uint8_t ecc_burst;
    uint8_t control;
    uint8_t reserved[3];
    uint16_t landing;
    uint8_t sectors;
    uint8_t reserved2;
};
static_assert(sizeof(hd_geometry) == 16);
static_assert(offsetof(hd_geometry, heads) == 2);
static_assert(offsetof(hd_geometry, precomp) == 5);
static_assert(offsetof(hd_geometry, sectors) == 14);

struct hd_drive_rec {
    uint8_t scsi_id = 0;
    uint8_t slot = 0;
    int16_t bad_total = 0;
    int16_t bad_entries = 0;
    int16_t soft_total = 0;
    int16_t soft_entries = 0;
    int16_t capacity = 0;
    hd_geometry geometry{};
    bad_block_entry* bad = nullptr;  // in a DOS memory block
    soft_error_entry* soft = nullptr;
};

struct HduState {
    int drive_count = 0;
    int drive = 0;                       // unit - 1
    uint16_t access_mode = kAccessScsi;  // kAccessTaskFile without an adapter; else see hdu_access_mode
    uint8_t slot = 0;                    // the addressed adapter's slot
    int16_t interactive = 0;
    bool warning_given = false;
    int32_t existing_defects = 0;
    bool quit_at_defect = false;
    uint8_t pic_master = 0, pic_slave = 0, port92 = 0;
    pcsim::FarPtr saved_int76{};
    bool int76_hooked = false;
    pcsim::Hook int76_hook{};
    volatile uint8_t irq14_flag = 0;
    pcsim::FarPtr saved_qba_vector{};
    bool qba_hooked = false;
    pcsim::Hook qba_hook{};
    int qba_irq_index = 0;
    volatile uint8_t qba_complete = 0;
    pcsim::FarPtr buffer{};  // one track + 4 bytes, a DOS memory block
    uint8_t reference[550] = {};
    hd_drive_rec drives[2];
    std::string bbt_path, set_path;
    bool paths_built = false;
    int pattern_length = 5;
    // The drive list of the adapter scan: (SCSI ID, slot).
    struct ListedDrive {
        uint8_t id;
        uint8_t slot;
    };
    ListedDrive list[16];
    int listed = 0;
};

HduState& hdu();
// The access mode every disk operation goes by: the task file without an adapter, else the
// QBA access-mode parameter's value (0 full SCSI, 1 AT compatible).
uint16_t hdu_access_mode();
hd_drive_rec& cur_drive();
const char* hdu_msg(int n);

// Framework glue (hdu_main.cpp)
[[noreturn]] void hdu_fatal(int message);
void hdu_cleanup();
void hdu_hook_handlers();
void hdu_unhook_handlers();
// Parameters read by the engine.
struct HduParams {
    uint32_t write_retries, read_retries, max_bad, max_new_bad, error_free_cyls, max_soft;
    uint32_t seq_writes, random_writes, reads;
    int16_t report_media_errors, write_bbt;
};
HduParams hdu_params();
const char* hdu_pattern_text();
int hdu_pattern_list_count();
const char* hdu_pattern_list_item(int j);  // the j-th selected item (from 0)
bool hdu_destructive_selected();

// AT task-file driver (hdu_at.cpp)
int at_present();
void esdi_board_scan();
int at_geometry();
void at_irq_enable();
void at_irq_hook();
uint8_t at_status();
uint8_t at_select();
uint8_t at_verify(uint16_t cyl, uint8_t head, uint8_t sector, uint16_t count);
uint8_t at_read(uint16_t cyl, uint8_t head, uint8_t sector, uint16_t count, pcsim::FarPtr buffer);
uint8_t at_write(uint16_t cyl, uint8_t head, uint8_t sector, uint16_t count, pcsim::FarPtr buffer);
uint8_t at_self_test();
uint8_t at_reset();
uint8_t at_defect_count(int32_t* count);
uint8_t at_identify();
uint8_t at_wait_ready();

// QBA driver (hdu_qba.cpp)
int qba_scan();
void qba_init();
int qba_mailbox(uint8_t tag, uint8_t command, uint16_t parameter, uint32_t data, uint16_t* reply);
int qba_irq_setup();
uint8_t qba_status_map(uint16_t status);
int qba_geometry();
uint8_t qba_test_unit_ready();
uint8_t qba_rezero();
uint8_t qba_self_test();
uint8_t qba_seek(uint32_t lba);
uint8_t qba_defect_count(int32_t* count);
uint8_t qba_verify(uint16_t cyl, uint8_t head, uint8_t sector, uint16_t count);
uint8_t qba_read(uint16_t cyl, uint8_t head, uint8_t sector, uint16_t count, pcsim::FarPtr buffer);
uint8_t qba_write(uint16_t cyl, uint8_t head, uint8_t sector, uint16_t count, pcsim::FarPtr buffer);
uint8_t qba_xmem(uint8_t opcode, uint32_t lba, uint16_t units, uint32_t address);
uint32_t hdu_chs_to_lba(uint16_t cyl, uint8_t head, uint8_t sector);

// Tables (hdu_tables.cpp)
void hdu_tables_alloc();
void hdu_tables_load();
void hdu_bad_add(int cyl, int head, int sector, int code);
void hdu_soft_add(int cyl, int head, int sector, int code);
void hdu_soft_remove(int cyl, int head, int sector);
int hdu_limits_check();
int hdu_error_free_check(int cyl);
void hdu_tables_write();

// Reports (hdu_report.cpp)
void hdu_error(int message);
void hdu_report_text(const std::string& text, int message);
int hdu_status_report(uint8_t type, int cyl, int head, int sector, uint8_t code);
bool hdu_media_code(uint8_t code);
void hdu_compare_report(const std::string& text);
void hdu_compare_error(int cyl, int head, int sector, int offset, int expected, int found);

// Engine (hdu_engine.cpp)
int hdu_reset();
void hdu_seek_home();
int hdu_disp_drv_info();
int hdu_controller_check();
int hdu_test_cyl_write_read();
int hdu_seq_seek_verify();
int hdu_surface_write_read();
int hdu_seq_write_read();
int hdu_random_read();
int hdu_funnel_seek();
int hdu_memory();
