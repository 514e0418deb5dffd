/*
 * Fetches the last entry of a log by walking backwards from its end, so the records before it need
 * not be parsed. log_last_record opens the log, lets log_seek_last_record place it, reads one line
 * from there and hands it to parse_log_record. That recognises the record's form and completes the
 * name or the number from the program table. A device is not searched at all, and its record keeps
 * the defaults.
 */
#include "utilities/batchaid/log_reader.hpp"

#include <cstdio>

#include "testfw/tmopts.hpp"
#include "utilities/batchaid/ba_file.hpp"
#include "utilities/batchaid/ba_run.hpp"
#include "utilities/batchaid/batchaid_texts.hpp"
#include "utilities/batchaid/prog_table.hpp"

namespace dos = pcsim::doscall;

namespace {

constexpr size_t kRecordLineMax = 199;
constexpr int kStartOfFile = -2;

// One character back: the position moves back, the character is read, the position moves back
// again; at the start of the file, kStartOfFile.
int log_prev_char(BaFile& f) {
    if (ba_ftell(f) == 0) return kStartOfFile;
    ba_fseek(f, -1, dos::SeekFrom::current);
    int c = ba_fgetc(f);
    ba_fseek(f, -1, dos::SeekFrom::current);
    return c;
}

// Places the file at the start of its last line that begins with "^S".
void log_seek_last_record(BaFile& f) {
    if (ba_filelength(f) == 0) batchaid_fatal(ba_msg_with(kBaFileEmpty, f.name()));
    ba_fseek(f, 0, dos::SeekFrom::end);
    enum { nothing, s_seen, caret_s_seen } state = nothing;
    for (;;) {
        int c = log_prev_char(f);
        // The character before "^S" decides: only a newline or the start of the file makes it a
        // record. After a newline the position is one too low and goes forward again; at the start
        // of the file it is already right.
        if (state == caret_s_seen) {
            if (c == '\n') ba_fseek(f, 1, dos::SeekFrom::current);
            if (c == '\n' || c == kStartOfFile) return;
            state = nothing;
            continue;
        }
        if (c == kStartOfFile) batchaid_fatal(ba_msg_with(kBaLastRecordNotFound, f.name()));
        if (c == 'S') {
            state = s_seen;
        } else if (state == s_seen && c == '^') {
            state = caret_s_seen;
        } else {
            state = nothing;
        }
    }
}

}  // namespace

bool parse_log_record(const std::string& first_line, LogRecord& out) {
    char station[21] = {}, module[21] = {}, subtest[101] = {};
    int hour, minute, second, unit, program, subtest_number, msg;
    const char* line = first_line.c_str();
    // For example "^SABC 12:34:56 01020304" gives unit 1, program 2, subtest 3 and message 4, so
    // the program is MEM_TST.
    if (std::sscanf(line, "^S%20s %2d:%2d:%2d %2d%2d%2d%2d", station, &hour, &minute, &second, &unit,
                    &program, &subtest_number, &msg) == 8) {
        out.station = station;
        out.number = int16_t(program);
        out.program = prog_name(program);
        return true;
    }
    // %100[^|] needs at least one character, so an empty subtest stops the first scan; the second
    // format spells it as "||" and expects one value fewer.
    if (std::sscanf(line, "^S|%20[^|]|%2d:%2d:%2d|%2d|%20[^|]|%100[^|]|%2d", station, &hour, &minute, &second,
                    &unit, module, subtest, &msg) != 8 &&
        std::sscanf(line, "^S|%20[^|]|%2d:%2d:%2d|%2d|%20[^|]||%2d", station, &hour, &minute, &second, &unit,
                    module, &msg) != 7) {
        return false;
    }
    out.station = station;
    out.program = module;
    out.number = prog_number(module);
    return true;
}

LogRecord log_last_record() {
    LogRecord r;
    BaStream f = ba_fopen(tm_opt_log_device(), "rb");
    if (!ba_is_device(*f)) {
        log_seek_last_record(*f);
        std::string line;
        ba_fgets(line, kRecordLineMax, *f);
        if (!parse_log_record(line, r)) batchaid_fatal(ba_msg_with(kBaLastRecordInvalid, f->name()));
    }
    ba_fclose(f);
    return r;
}
