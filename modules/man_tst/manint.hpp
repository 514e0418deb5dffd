#pragma once
// What the system-board module's subtests share: its state, messages, error reports and the
// processor-level routines.

#include <cstdint>
#include <string>

#include "platform/machine/far_ptr.hpp"

// State kept across subtests; the handlers' counters are bumped from interrupt handlers.
struct ManState {
    int16_t interactive = 0;
    int16_t dmafun_declined = 0;
    uint16_t data_seg = 0;  // a DOS block of the module: the event flag byte at offset 0
    bool wait_pending = false;
    uint16_t rtc_count = 0;
    uint16_t nmi_count = 0;
    uint16_t irq13_flag = 0;
};
ManState& man_state();

const char* man_msg(int n);
// tm_report_error with the error number; the go-on answer is not used.
void man_report(int number, const std::string& text);

// The event flag byte that the BIOS event wait sets, cleared; a started wait is noted for cleanup.
pcsim::FarPtr man_event_flag();
// INT 15h AH=83h AL=00h for `us` microseconds on the event flag; returns AX.
uint16_t man_event_start(uint32_t us);
void man_event_cancel();
// Polls the event flag up to `rounds` rounds of 5FFFh polls with IRQ 1 masked; the rounds left
// after the round in which the flag was seen, 0 when it never was (a wait left running is cancelled).
uint16_t man_event_wait(uint16_t rounds);
uint16_t man_speed_measure();
// Rounds of two full periods of the refresh toggle while the event flag stays clear (at most
// 20480), with IRQ 1 masked; 0 when the toggle stopped.
uint32_t man_refresh_count();

// The BIOS tick count (INT 1Ah AH=00h; the midnight flag stays for DOS), and `kept` plus `passed`
// ticks put back, carried past midnight.
uint32_t man_ticks_get();
void man_ticks_put_back(uint32_t kept, uint32_t passed);
// The clock chip's time of day in seconds (INT 1Ah AH=02h), and a number of seconds in ticks.
uint32_t man_rtc_seconds();
uint32_t man_ticks_of_seconds(uint32_t seconds);

void man_mask_set(uint16_t port, uint8_t bits);  // with interrupts disabled around the change
void man_mask_clear(uint16_t port, uint8_t bits);
// Waits for port 61h bit 4 to change from `level`; false after 1 ms of machine time without a change.
bool man_refresh_wait_while(bool level);

// Writes 00h then b and b then 00h for every bit b, two reads each; 0 when the port held, else
// reports `error` with `name` and returns 1.
int man_reg16_test(uint16_t port, int error, const char* name);
// Writes 0 .. n-1 and reads each back; reports error 25 at the first difference.
int man_port_data_path(int n, uint16_t port);

int man_cpu();
int man_rom();
int man_pic();
int man_failsafe();
int man_timer();
int man_dma();
int man_dmafun();
int man_refresh();
int man_cmos();
int man_clockcal();
int man_config();
int man_sram();
int man_ports();
int man_speaker();
int man_cache();
int man_cpr();
