/*
 * Writes error records to the log. tm_log_error gathers the fields, tm_log_record lays them out in
 * the chosen form, and append_record opens, extends and closes the log for each record, so no
 * handle stays open between errors. A log failure is shown in a box and is not passed back to the
 * caller.
 */
#include "testfw/tmlog.hpp"

#include <cstring>

#include "platform/doscall/clock.hpp"
#include "platform/doscall/files.hpp"
#include "platform/machine/program_io.hpp"
#include "testfw/tmbox.hpp"
#include "testfw/tmhandlers.hpp"
#include "testfw/tmopts.hpp"
#include "testfw/tmout.hpp"
#include "testfw/tmtext.hpp"

namespace dos = pcsim::doscall;

std::string tm_log_record(bool manu, const tm_log_fields& f) {
    if (manu) {
        // The numbers are padded to two digits but not cut: unit 1, program 7, subtest 3 and
        // message 12 give 01070312.
        return tm_format("^S%s %02d:%02d:%02d %2.2u%2.2d%2.2u%2.2u\n%s\n\n", f.station.c_str(), f.hour,
                         f.minute, f.second, f.unit, f.prog_num, f.subtest_number, f.msg_num, f.text.c_str());
    }
    return tm_format("^S|%s|%02d:%02d:%02d|%2.2u|%s|%s|%2.2u\n%s\n\n", f.station.c_str(), f.hour, f.minute,
                     f.second, f.unit, f.module.c_str(), f.subtest.c_str(), f.msg_num, f.text.c_str());
}

void tm_log_local_time(tm_log_fields& f) {
    dos::Time t = dos::get_time();
    // The fields are left as they were, so midnight results only for a freshly made tm_log_fields.
    if (t.hour > 23 || t.minute > 59 || t.second > 59) return;  // 00:00:00
    f.hour = t.hour;
    f.minute = t.minute;
    f.second = t.second;
}

pcsim::doscall::Result<uint16_t> tm_log_open_append(const std::string& path) {
    dos::Result<uint16_t> h = dos::open(path, dos::open_mode::write);
    // Other errors must not lead here, because a DOS create empties a file that already exists.
    if (!h.ok() && h.error == dos::Error::file_not_found) h = dos::create(path);
    // The handle is closed here on a failed seek, so the caller owns one only when the result is
    // ok.
    if (h.ok() && !dos::seek(h.value, 0, dos::SeekFrom::end).ok()) {
        (void)dos::close(h.value);
        return {dos::Error::access_denied};
    }
    return h;
}

namespace {

void append_record(const std::string& record) {
    dos::Result<uint16_t> h = tm_log_open_append(tm_opt_log_device());
    if (!h.ok()) {
        tm_error_box(tm_text(kTmLogAccess));
        return;
    }
    std::string bytes = tm_text_mode(record);
    dos::Result<uint16_t> w = dos::write(h.value, bytes);
    // DOS reports a full disk as a short count without an error, hence the comparison with the
    // converted length.
    if (!w.ok() || w.value != bytes.size()) tm_error_box(tm_text(kTmLogAccess));
    if (dos::close(h.value) != dos::Error::none) tm_error_box(tm_text(kTmLogAccess));
}

}  // namespace

void tm_log_error(uint16_t unit, const char* module, int16_t prog_num, const char* subtest_name,
                  uint16_t subtest_number, uint16_t msg_num, const char* text) {
    // A command-line error is logged before tm_init has set this vector, so the handler is put in
    // place here and the former one restored at the end.
    pcsim::FarPtr kept = tm_vector_get(0x24);
    tm_vector_put(0x24, tm_critical_handler_address());

    tm_log_fields f;
    f.station = tm_opt_station_name();
    tm_log_local_time(f);
    f.unit = unit;
    f.module = module ? module : "";
    f.prog_num = prog_num;
    f.subtest = subtest_name ? subtest_name : "";
    f.subtest_number = subtest_number;
    f.msg_num = msg_num;
    f.text = text ? text : "";
    if (std::strcmp(tm_opt_logging(), kTmYesWord) == 0)
        append_record(tm_log_record(std::strcmp(tm_opt_log_format(), kTmLogFormatManu) == 0, f));

    tm_vector_put(0x24, kept);
}
