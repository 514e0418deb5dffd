#pragma once
// FDU_TST.EXE, the diskette module: its state and the routines its files share.

#include <cstdint>
#include <string>

#include "modules/fdu_tst/fdu_logic.hpp"
#include "platform/machine/far_ptr.hpp"

struct cl_win;

inline constexpr int kFduTrackBytes = 9216;

struct FduState {
    int16_t mode = 0;
    uint16_t unit = 1;
    int16_t test_drive = 0;
    int16_t program_drive = 0;
    std::string argv0;
    int16_t cmos_type = 0;
    FduGeometry geometry{0, 9, 40, 80, 6};
    int32_t retries = 5;
    uint8_t last_status = 0;
    uint16_t failure_number = 0;
    std::string failure_text;
    pcsim::FarPtr track{};  // the BIOS transfer buffer
    pcsim::FarPtr save{};   // the last track's copy in subtest 10
    uint8_t expected[32] = {};
    pcsim::FarPtr table{};  // the diskette parameter table (vector 1Eh)
    uint8_t saved_table[11] = {};
    uint8_t work_table[11] = {};
    cl_win* window = nullptr;
    int16_t title = 0;
    int16_t progress_length = -1;  // the length of the progress line on row 4 (-1: none there)
    bool timeout = false;
    bool last_track_saved = false;  // subtest 10 holds a track not yet written back
    int16_t last_track_head = 0;
    FduRandom random;
};

FduState& fdu();
const char* fdu_msg(int n);

// One INT 13h call on the test drive with ES:BX at the track buffer; 0 or the status.
uint16_t fdu_int13(uint8_t function, uint8_t count, int cylinder, int sector, int head);
// Reads cylinder 0, head 0, sector 1 (status 06h: a reset and once more); the buffer is cleared first.
uint16_t fdu_read_boot();
bool fdu_boot_signature();
bool fdu_program_found();
FduBootRead fdu_boot_read();

void fdu_subtest_setup(int16_t title, bool no_window);
void fdu_close_window();
void fdu_status_line(int cylinder, int head);
void fdu_window_row(int row, const char* text);

uint8_t* fdu_track_bytes();
uint8_t* fdu_save_bytes();
void fdu_pattern_fill();
void fdu_stamp_track(int cylinder, int head);
void fdu_take_expected();

int fdu_track_retry(uint8_t function, int cylinder, int head);
int fdu_track_io(uint8_t function, int cylinder, int head, bool compare);
int fdu_track_compare(int cylinder, int head);
int fdu_format_track(int cylinder, int head);

int fdu_scratch_prompt();
void fdu_user_disk_back();
void fdu_prompt(const char* text);
void fdu_write_back_last_track();

int fdu_prepare_disk();
int fdu_seq_write();
int fdu_seq_read();
int fdu_funnel_seek();
int fdu_verify_disk();
int fdu_random_read();
int fdu_write_protect();
int fdu_disk_change();
int fdu_system_disk();
int fdu_format_last();

void fdu_cleanup();

// The whole program (its exit code when it returns): argv[0] names the program file, whose drive
// is the program drive.
int fdu_run(int argc, char** argv);
