// A test module for the test manager's tests, also the stand-in for the format utility. Its
// behaviour is chosen by variables named after its own file name up to '_' or '.' (AAA_TST.EXE
// reads AAA_..., FMTDISK.EXE reads FMTDISK_...):
//
//   AAA_DEVICES=text|text|...   /M registers units 1..n with these descriptions; a leading '-'
//                               registers the unit as absent
//   AAA_M=code|crash|key|vanish what /M does besides: the exit code, an abnormal end, a wait for
//                               a key through DOS (where a Ctrl-Break ends it), or the module
//                               deleting its own file (so that the test run cannot start)
//   AAA_I=code|crash            the same for a run with /I
//
// /M notes "<name> /M" in HUBFIX.LOG. A run with /I notes "<name> <arguments> <OPT_ variables>" in
// HUBFIX.LOG, writes the screen it found (as screen_save holds it) to AAA.SCR, and leaves the screen in mode
// 1 with its own text.

#include <cstdlib>
#include <string>

#include "apps/testhub/screen_save.hpp"
#include "console/clvideo.hpp"
#include "platform/runtime/program.hpp"
#include "platform/doscall/console.hpp"
#include "platform/doscall/files.hpp"
#include "testfw/tmenv.hpp"
#include "testfw/tminfo.hpp"

namespace {

std::string base_name(const char* path) {
    std::string p = path;
    size_t slash = p.find_last_of("\\:/");
    if (slash != std::string::npos) p = p.substr(slash + 1);
    return p.substr(0, p.find_first_of("_."));
}

std::string var(const std::string& base, const char* what) {
    return tm_getenv((base + "_" + what).c_str()).value_or("");
}

void append(const std::string& path, const void* bytes, size_t size) {
    namespace dos = pcsim::doscall;
    auto h = dos::open(path, dos::open_mode::write);
    if (!h.ok()) h = dos::create(path);
    if (!h.ok()) return;
    (void)dos::seek(h.value, 0, dos::SeekFrom::end);
    (void)dos::write(h.value, {static_cast<const uint8_t*>(bytes), size});
    (void)dos::close(h.value);
}

int act(const std::string& what) {
    if (what == "crash") std::abort();
    if (what == "key") {  // through DOS, which sees a Ctrl-Break there
        pcsim::doscall::read_char();
        return 0;
    }
    return std::atoi(what.c_str());
}

void register_devices(const std::string& list) {
    uint16_t unit = 1;
    size_t at = 0;
    while (at < list.size()) {
        size_t bar = list.find('|', at);
        std::string text = list.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
        bool absent = !text.empty() && text[0] == '-';
        tm_register_device(unit++, absent ? 0 : 1, absent ? text.c_str() + 1 : text.c_str());
        if (bar == std::string::npos) break;
        at = bar + 1;
    }
}

}  // namespace

int program_main(int argc, char** argv) {
    std::string base = base_name(argv[0]);
    std::string first = argc > 1 ? argv[1] : "";
    if (first == "/M") {
        std::string line = base + " /M\r\n";
        append("HUBFIX.LOG", line.data(), line.size());
        register_devices(var(base, "DEVICES"));
        if (var(base, "M") == "vanish") {
            (void)pcsim::doscall::delete_file(argv[0]);
            return 0;
        }
        return act(var(base, "M"));
    }
    std::string line = base;
    for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
    for (const char* opt : {"OPT_LANG", "OPT_ON_TEST_ERROR", "OPT_STATION_NAME", "OPT_LOG_FORMAT",
                            "OPT_LOGGING", "OPT_LOG_DEVICE"}) {
        if (auto v = tm_getenv(opt)) line += std::string(" ") + opt + "=" + *v;
    }
    line += "\r\n";
    append("HUBFIX.LOG", line.data(), line.size());
    saved_screen found;
    screen_save(&found);
    append(base + ".SCR", &found, sizeof found);
    cl_vmode_put(1);
    cl_str_attr_put("MODULE SCREEN", 0x4E, 3, 3);
    cl_cur_pos_put(10, 5);
    return act(var(base, "I"));
}
