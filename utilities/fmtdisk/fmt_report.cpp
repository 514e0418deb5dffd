/*
 * Turns the OPT_ environment variables into fixed words and uses them to report to a test station.
 * The options are read afresh at each call, so nothing is cached here. fmt_log appends one record
 * to the log device if logging is on, while fmt_status reports whether or not logging is on.
 */
#include "utilities/fmtdisk/fmt_report.hpp"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <optional>

#include "console/clgetlng.hpp"
#include "platform/doscall/environment.hpp"
#include "platform/doscall/files.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/tmbox.hpp"
#include "testfw/tmlog.hpp"
#include "testfw/tmout.hpp"
#include "testfw/tmstatus.hpp"

namespace fmt {

namespace {

namespace dc = pcsim::doscall;

std::string env(const char* name) {
    std::optional<std::string> v = dc::get_env(name);
    return v ? *v : std::string();
}

// Just a single letter counts: "y" is accepted, "YES" is not.
bool is_y(const std::string& v) {
    return v.size() == 1 && std::toupper(uint8_t(v[0])) == 'Y';
}

// The box's text in the utilities' five languages.
const char* log_access_text() {
    // The French literal is split after \x82 because the following "de" are hex digits and would
    // be read as part of the escape.
    static constexpr const char* kTexts[5] = {"Cannot access error log",
                                              "Kein Zugriff auf das Fehlerprotokoll",
                                              "No se puede acceder al registro de errores",
                                              "Impossible d'acc\x82"
                                              "der au journal d'erreurs",
                                              "Impossibile accedere al registro errori"};
    int lang = cl_get_lng();
    return kTexts[lang >= 0 && lang < 5 ? lang : 0];
}

// The black-box byte's top bits: the status word compared without regard to case over its length.
uint8_t black_box_top(const char* word) {
    // A shortened word matches too: "pa" gives 80h, while an empty word or "PASSED" gives C0h.
    size_t n = std::strlen(word);
    if (n && strncasecmp(word, "PASS", n) == 0 && n <= 4) return 0x80;
    if (n && strncasecmp(word, "RUN", n) == 0 && n <= 3) return 0x40;
    if (n && strncasecmp(word, "FAIL", n) == 0 && n <= 4) return 0x00;
    return 0xC0;
}

}  // namespace

const char* opt_logging() {
    return is_y(env("OPT_LOGGING")) ? "Y" : "N";
}

std::string opt_log_device() {
    std::string v = env("OPT_LOG_DEVICE");
    return v.empty() ? "ERROR.LOG" : v;
}

const char* opt_log_format() {
    std::string v = env("OPT_LOG_FORMAT");
    // Four letters decide it: "Manual" gives MANU, "man" gives FIELD.
    return v.size() >= 4 && strncasecmp(v.c_str(), "manu", 4) == 0 ? "MANU" : "FIELD";
}

std::string opt_station_name() {
    std::string v = env("OPT_STATION_NAME");
    return v.empty() ? "FIELD" : v;
}

const char* opt_black_box() {
    return is_y(env("OPT_BLACK_BOX")) ? "Y" : "N";
}

void fmt_log(uint16_t msg_num, const std::string& text) {
    tm_log_fields f;
    f.station = opt_station_name();
    tm_log_local_time(f);
    if (std::strcmp(opt_logging(), "Y") != 0) return;
    f.unit = 0;
    f.module = kProgram;
    f.prog_num = kProgramNumber;
    f.subtest_number = 0;
    f.msg_num = msg_num;
    f.text = text;
    dc::Result<uint16_t> h = tm_log_open_append(opt_log_device());
    if (!h.ok()) {
        (void)tm_error_ask(log_access_text());
        // The answer to the box is ignored; the record is dropped and the caller continues.
        return;
    }
    // The first argument is true for MANU and false for FIELD.
    std::string bytes = tm_text_mode(tm_log_record(std::strcmp(opt_log_format(), "FIELD") != 0, f));
    (void)dc::write(h.value, bytes);
    (void)dc::close(h.value);
}

void fmt_status(const char* word) {
    std::string station = opt_station_name();
    std::string line = station + " " + kProgram + " " + word + "\n";
    (void)dc::write(dc::handle::standard_error, tm_text_mode(line));
    tm_status_to_bios(station, kProgram, word);
    if (std::strcmp(opt_black_box(), "Y") == 0) {
        // A port of 0 skips the output. Program number 62 is 3Eh and fills the low six bits, so
        // PASS sends BEh, RUN 7Eh and FAIL 3Eh.
        if (uint16_t port = tm_black_box_port())
            pcsim::outb(port, uint8_t(black_box_top(word) | (kProgramNumber & 0x3F)));
    }
}

}  // namespace fmt
