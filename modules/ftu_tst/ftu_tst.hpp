#pragma once
// FTU_TST.EXE, the floppy-tape module: its state and the routines its files share.

#include <cstdint>

#include "modules/ftu_tst/ftu_logic.hpp"
#include "platform/machine/far_ptr.hpp"
#include "testfw/tmtypes.hpp"

struct FtuState {
    int16_t mode = 0;
    uint16_t unit_arg = 1;
    int unit = 3;  // the controller's drive select
    bool found = false;
    bool long_probe[4] = {};
    bool extended = false;
    bool wide = false;
    int model_code = -1;
    FtuProfile profile = ftu_profile(0);
    uint16_t servo_time = 360;
    uint16_t segment_time = 0;
    uint16_t rate = 0;
    uint16_t factor = 0;
    bool rate_set = false;
    int track = 0;
    bool header_read = false;
    uint8_t byte56 = 0;
    bool ids_readable = false;
    bool interactive = false;
    bool double_buffered = false;
    bool compare = false;  // the track read compares each segment with the data pattern
    bool buffers = false;
    pcsim::FarPtr table{};   // a result flag per segment
    pcsim::FarPtr header{};  // the header's copy
    pcsim::FarPtr a{}, b{};  // one segment each, neither across 64 KB
    uint32_t block_bytes = 0;
    uint16_t block_seg = 0;
    const char* const* msgs = nullptr;
    const tm_choice_value* pattern = nullptr;      // FTU_PARAM_DATA_PATTERN
    const tm_number_value* track_param = nullptr;  // FTU_PARAM_TRACK_NUMBER
};

FtuState& ftu();
const char* ftu_msg(int n);

// The command layer.
uint16_t ftu_cmd(int n);
bool ftu_wait_ready();
void ftu_stop();
void ftu_pause();
bool ftu_query(int q);
uint16_t ftu_report(int r, int bits);
bool ftu_parameter(int p);
uint16_t ftu_seek(int t);
uint16_t ftu_settled_seek(int t);
void ftu_rewind();
bool ftu_cartridge_present();
bool ftu_write_protected();
bool ftu_tape_writable();
void ftu_release();
bool ftu_allocate();
void ftu_configure();
bool ftu_detect();
int ftu_status_bit();
uint16_t ftu_passing_time();

// The tape layer.
int ftu_tape_status();
int ftu_read_header(bool force);
uint16_t ftu_position(int t, int s);
int ftu_write_test(int t, int s);
int ftu_format_track(int t, bool write_test);
int ftu_write_track(int t, const char* pattern);
int ftu_read_track(int t);
void ftu_restore_header();
int ftu_servo_write();
void ftu_flush_keys();

int ftu_online();
int ftu_cartridge();
int ftu_format_check();
int ftu_head_motion();
int ftu_last_tracks();
int ftu_eot_sensor();
int ftu_bot_sensor();
int ftu_header_test();
int ftu_protect_switch();
int ftu_servo_write_check();
int ftu_tape_write();
int ftu_write_read_track();
int ftu_format_read_track();
int ftu_servo_track0();

// The report: `msg` with `number`, no continuation.
void ftu_fail(int msg, uint16_t number);
const char* ftu_pattern();
int ftu_track_number();

void ftu_cleanup();
