#pragma once
// Status reports to a test station: a line on the error stream, the maker's BIOS status-display
// service and, with OPT_BLACK_BOX on, one byte on a printer port.

#include <cstdint>
#include <string>

inline constexpr const char* kTmStatusRun = "RUN";
inline constexpr const char* kTmStatusPass = "PASS";
inline constexpr const char* kTmStatusFail = "FAIL";

// "station program status\n".
std::string tm_status_text(const std::string& station, const char* program, const char* status);
// The report as the BIOS service takes it: underscores before the last character turned into
// hyphens, the line end replaced by FFh.
std::string tm_bios_status_text(const std::string& station, const char* program, const char* status);
// The program number in bits 0-5; 80h PASS, 40h RUN, 00h FAIL, C0h any other word.
uint8_t tm_black_box_byte(int16_t prog_num, const char* status);

void tm_status_report(const char* program, int16_t prog_num, const char* status);
void tm_status_to_bios(const std::string& station, const char* program, const char* status);
void tm_black_box_put(int16_t prog_num, const char* status);
// The first of 3BCh, 378h, 278h that the BIOS data area's printer-port words hold; 0 for none.
uint16_t tm_black_box_port();
