#pragma once
// The floppy-tape driver: the diskette controller and its DMA channel driven directly, past the
// BIOS. It identifies the machine and controller, calibrates its delay loops against the timer tick,
// sends the tape drive's numbered commands as step pulses, reads the drive's one status line
// (TRACK 0 through SENSE DRIVE STATUS) and starts and completes segment reads, writes and formats.
// While a unit is selected it holds the controller's interrupt, the timer tick and the BIOS's
// diskette services (INT 13h and 40h refuse diskette calls); between operations they are the
// machine's again.
//
// Result codes: 0 success; 1 equipment check; 2 no result byte offered; 3 a command byte not taken;
// 4 not ready, an undecoded abnormal end, or the wrong cylinder after a step command; 7 overrun;
// 8 not writable; 9 missing address mark; 10 timeout; 11 a DMA transfer across 64 KB; 12 data CRC;
// 13 ID CRC; 14 no data; 15 no data, wrong cylinder; 16 missing data address mark; 17 end of
// cylinder. Codes 2, 3, 4 and 10 reset the controller before they are returned.

#include <cstdint>

#include "platform/machine/far_ptr.hpp"

namespace ftu_code {
inline constexpr uint16_t kOk = 0, kEquipCheck = 1, kNoResult = 2, kNotTaken = 3, kNotReady = 4, kOverrun = 7,
                          kNotWritable = 8, kMissingAm = 9, kTimeout = 10, kBoundary = 11, kDataCrc = 12,
                          kIdCrc = 13, kNoData = 14, kWrongCylinder = 15, kNoDam = 16, kEndOfCylinder = 17;
}

// What initialisation found; tests read it.
struct FtuControllerInfo {
    uint16_t dor, msr, data, ccr;
    uint8_t dma_channel;
    uint8_t page_port;
    uint8_t irq;
    bool ext_dma, enhanced, version_ok, version_refused, mbps, board370, second_dor, compaq, hp, force500,
        ccr65, no_rate_switch, mca, index_sync;
    uint32_t per_ms, per_byte;
    uint16_t segment_timeout;
};

void ftu_drv_init(uint8_t reserved_byte, uint16_t reserved_word, uint16_t step_pause_ms, uint16_t gap);
uint16_t ftu_drv_close();
uint16_t ftu_drv_reset_unit(int unit);
uint16_t ftu_drv_release_unit(int unit);
uint16_t ftu_drv_command(int unit, int n);
uint16_t ftu_drv_status(int unit);
uint16_t ftu_drv_write_protect(int unit, uint8_t* out);
void ftu_drv_set_rate(int unit, uint16_t kbps, uint16_t factor);
uint16_t ftu_drv_unset_rate(int unit);
uint16_t ftu_drv_read_id(int unit, uint16_t* c, uint16_t* r);
uint16_t ftu_drv_pass_segments(int unit, int n, uint16_t time);
uint16_t ftu_drv_check_format_buffer(pcsim::FarPtr buffer, uint16_t sectors, uint8_t filler);
uint16_t ftu_drv_format_start(int unit, pcsim::FarPtr buffer, uint16_t segment, uint16_t first,
                              uint16_t sectors, uint8_t gap, uint16_t* out);
uint16_t ftu_drv_read_start(int unit, pcsim::FarPtr buffer, uint16_t segment, uint16_t first,
                            uint16_t sectors, uint16_t* out);
uint16_t ftu_drv_write_start(int unit, pcsim::FarPtr buffer, uint16_t segment, uint16_t first,
                             uint16_t sectors, uint16_t* out);
uint16_t ftu_drv_read(int unit, pcsim::FarPtr buffer, uint16_t segment, uint16_t first, uint16_t sectors,
                      uint16_t* out);
uint16_t ftu_drv_write(int unit, pcsim::FarPtr buffer, uint16_t segment, uint16_t first, uint16_t sectors,
                       uint16_t* out);
uint16_t ftu_drv_wait_end(int unit, uint16_t* sectors_done);

// The operations the module does not call. Set the DMA channel (0-3; 1 on an MCA machine, which
// keeps its own) or the controller's base (ports base, +2, +3, +5, the board and 1 Mbps detection
// again; 1 on an MCA machine); recalibrate (RECALIBRATE with the recalibrate timeout, its result
// ignored, then 30 ms); 0 when `unit` lies from the BIOS's diskette drives (INT 11h) to 3, else 1;
// the unit's motor pulsed with drive 0's; a format waited for.
uint16_t ftu_drv_set_dma_channel(int channel);
uint16_t ftu_drv_set_base(uint16_t base);
uint16_t ftu_drv_recalibrate(int unit);
uint16_t ftu_drv_check_unit(int unit);
void ftu_drv_pulse_motor(int unit);
uint16_t ftu_drv_format(int unit, pcsim::FarPtr buffer, uint16_t segment, uint16_t first, uint16_t sectors,
                        uint8_t gap, uint16_t* out);

// True when the 1 Mbps probe found the controller capable.
bool ftu_drv_mbps_capable();
const FtuControllerInfo& ftu_drv_info();
