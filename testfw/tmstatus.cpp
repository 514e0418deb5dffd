/*
 * Sends a test's status to up to three places. One call writes the line to the error stream,
 * passes a reworked copy to the BIOS display service, and adds a printer-port byte if the
 * black-box option says yes. A missing memory block or printer port silently skips that one
 * output, and no failure is reported to the caller.
 */
#include "testfw/tmstatus.hpp"

#include <cstring>

#include "platform/doscall/memory.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/tmopts.hpp"
#include "testfw/tmout.hpp"

std::string tm_status_text(const std::string& station, const char* program, const char* status) {
    return station + " " + program + " " + status + "\n";
}

// The text is as long as its parts make it: a long station name cannot overrun anything.
std::string tm_bios_status_text(const std::string& station, const char* program, const char* status) {
    std::string text = tm_status_text(station, program, status);
    // The loop stops short of the last character, the line end, which becomes FFh below. The text
    // always holds two blanks and a line end, so back() is valid. For example, "ST_1 hdu_tst PASS"
    // becomes "ST-1 hdu-tst PASS" followed by FFh.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '_') text[i] = '-';
    }
    text.back() = char(0xFF);
    return text;
}

// Only the low six bits of the number survive: program 70 (46h) with PASS gives 80h | 06h = 86h,
// the same byte as program 6.
uint8_t tm_black_box_byte(int16_t prog_num, const char* status) {
    uint8_t top = 0xC0;
    if (std::strcmp(status, kTmStatusPass) == 0) top = 0x80;
    if (std::strcmp(status, kTmStatusRun) == 0) top = 0x40;
    if (std::strcmp(status, kTmStatusFail) == 0) top = 0x00;
    return uint8_t(top | (prog_num & 0x3F));
}

void tm_status_report(const char* program, int16_t prog_num, const char* status) {
    std::string station = tm_opt_station_name();
    tm_stderr(tm_status_text(station, program, status));
    tm_status_to_bios(station, program, status);
    if (std::strcmp(tm_opt_black_box(), kTmYesWord) == 0) tm_black_box_put(prog_num, status);
}

// The text goes to the service in a DOS memory block of its own size.
void tm_status_to_bios(const std::string& station, const char* program, const char* status) {
    std::string text = tm_bios_status_text(station, program, status);
    pcsim::doscall::MemoryBlock block(pcsim::doscall::paragraphs_for(text.size()));
    if (!block.ok()) return;
    for (size_t i = 0; i < text.size(); ++i) pcsim::pokeb(block.base() + uint16_t(i), uint8_t(text[i]));

    pcsim::Regs r;
    r.set_ax(0xAA0E);
    pcsim::intr(0x10, r);
    // Clears what the first call left in the registers, so the second gets only its function
    // number and the text's address in ES:DI.
    r = {};
    r.set_ax(0xAA0F);
    r.es = block.segment();
    r.set_di(0);
    pcsim::intr(0x10, r);
}

void tm_black_box_put(int16_t prog_num, const char* status) {
    uint8_t byte = tm_black_box_byte(prog_num, status);
    if (uint16_t port = tm_black_box_port()) pcsim::outb(port, byte);
}

// The port order decides, not the slot order: if the words hold 378h and then 3BCh, the result is
// 3BCh.
uint16_t tm_black_box_port() {
    for (uint16_t port : {uint16_t(0x3BC), uint16_t(0x378), uint16_t(0x278)}) {
        for (uint16_t slot = 0; slot < 3; ++slot) {
            if (pcsim::peekw({0x0040, uint16_t(0x0008 + slot * 2)}) == port) return port;
        }
    }
    return 0;
}
