#pragma once
// The streaming-tape module's own driver of the SCSI host adapter: the slot scan, the semaphore, the
// polled and interrupt-driven mailbox exchanges timed on the BIOS tick count, the level-triggered
// interrupt it hooks, the 6-byte commands of a sequential-access device, the tape list, the
// selection of a tape (profile, test buffer) and the module's teardown and fatal exit.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/far_ptr.hpp"

// An exchange's result: done, the semaphore not obtained, no completion within the time limit.
enum StuExchange : int { kStuDone = 0, kStuNoSemaphore = 1, kStuNoCompletion = 2 };

inline constexpr int kStuProfile5525 = 5525;
inline constexpr int kStuProfile5150 = 5150;

// SPACE codes.
enum StuSpace : uint8_t {
    kStuSpaceBlocks = 0,
    kStuSpaceFilemarks = 1,
    kStuSpaceSequential = 2,
    kStuSpaceEnd = 3
};

struct StuAdapter {
    uint8_t slot;
    uint8_t irq;
};

struct StuTape {
    uint16_t adapter;  // index into the adapter list
    uint8_t target;
    char model[7];
};

// What an exchange hands back: the result and the status word (high byte the adapter's status, low
// byte the target's SCSI status).
struct StuStatus {
    int result = kStuDone;
    uint16_t word = 0;
    bool ok() const { return result == kStuDone && word == 0; }
};

// --- Rules without the machine -------------------------------------------------------------------

// Seconds from `start` to `now` on the BIOS tick count, across one midnight.
uint32_t stu_elapsed_seconds(uint32_t start, uint32_t now);
// The computed time limit of a data command: count x length x 2 / rate + 20 s (32-bit).
uint32_t stu_time_limit(uint32_t count, uint32_t block_length, uint32_t rate);
// The test buffer for a largest free block of `largest` bytes; 0 when it is below 64 KB.
uint32_t stu_buffer_size(uint32_t largest);
// The IRQ of the adapter's interrupt index (configuration reply byte 4 AND 3).
uint8_t stu_irq_of_index(uint8_t index);
// The profile a tape's model text selects.
int stu_profile_of(const char* model);

// --- The driver ------------------------------------------------------------------------------------

int stu_scan();
const std::vector<StuAdapter>& stu_adapters();
const std::vector<StuTape>& stu_tapes();
void stu_select(int tape);
int stu_adapter_match(uint8_t slot);
int stu_semaphore();
int stu_firmware(uint8_t* major, uint8_t* minor);
int stu_block_length(uint32_t* length, StuStatus* status);
bool stu_timed_out(uint32_t start, uint32_t limit_seconds);
uint32_t stu_ticks();
void stu_irq_install(uint8_t irq);
void stu_irq_remove();
void stu_reset();
[[noreturn]] void stu_exit(int code);
[[noreturn]] void stu_fatal(const char* text);

// The selected tape: profile (0 before a selection), slot, IRQ, target.
int stu_profile();
uint8_t stu_slot();
uint8_t stu_irq();
uint8_t stu_target();
// The test buffer: its address and size in bytes.
pcsim::FarPtr stu_buffer();
uint32_t stu_buffer_bytes();
// The driver's buffers in simulated memory: INQUIRY data, mode data (two), sense (two).
enum class StuArea : uint16_t {
    inquiry = 0,
    mode_check = 48,
    mode_buffered = 64,
    sense = 80,
    ready_sense = 144
};
pcsim::FarPtr stu_area(StuArea which);
uint32_t stu_phys(pcsim::FarPtr p);

// SCSI commands: each returns the exchange result and the status word.
StuStatus stu_test_unit_ready();
StuStatus stu_request_sense(pcsim::FarPtr buffer);
StuStatus stu_read(pcsim::FarPtr buffer, uint32_t count);
StuStatus stu_write(pcsim::FarPtr buffer, uint32_t count);
StuStatus stu_write_filemarks(uint32_t count);
StuStatus stu_space(uint8_t code, uint32_t count);
StuStatus stu_inquiry(pcsim::FarPtr buffer);
StuStatus stu_verify(uint32_t count);
StuStatus stu_mode_select(pcsim::FarPtr buffer);
StuStatus stu_mode_sense(pcsim::FarPtr buffer);
StuStatus stu_erase();
StuStatus stu_load_unload(bool load, bool retension, bool end);
// The lengths of REQUEST SENSE and INQUIRY by the profile.
uint8_t stu_sense_length();
uint8_t stu_inquiry_length();
