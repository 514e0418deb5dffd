#pragma once
// batchaid's switches. Each takes the arguments after the program's name (the switch first, every
// argument upper-cased) and ends the program: through its exit code or batchaid_fatal.

#include <span>
#include <string>

using BaArgs = std::span<const std::string>;

[[noreturn]] void ba_boot(BaArgs args);
[[noreturn]] void ba_cfgcmp(BaArgs args);
[[noreturn]] void ba_chkpod(BaArgs args);
[[noreturn]] void ba_chkpos(BaArgs args);
[[noreturn]] void ba_chkpt(BaArgs args);
[[noreturn]] void ba_chkrun(BaArgs args);
[[noreturn]] void ba_errlevel(BaArgs args);
[[noreturn]] void ba_log(BaArgs args);
[[noreturn]] void ba_station(BaArgs args);
[[noreturn]] void ba_status(BaArgs args);

// Puts OPT_STATION_NAME=text into batchaid's environment, for the status report that follows;
// "Out of environment space." when it does not fit.
void station_name_put(const std::string& text);

// The first printer port of the BIOS data area (0040:0008); 0 for none.
uint16_t lpt1_base();
