// I86_TST.EXE with one of its programs spoiled as I86_SPOIL says ("reset" or "main", a colon, then
// "magic", "flags", "text", "past" or "big"), for the tests of the loader's refusals in whole runs.
#include <string>
#include <vector>

#include "modules/i86_tst/i86main.hpp"
#include "platform/devices/i860_programs.hpp"
#include "platform/doscall/environment.hpp"
#include "platform/runtime/program.hpp"

namespace {

namespace i860 = pcsim::i860;

void put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (8 * i));
}

void spoil(std::vector<uint8_t>& f, const std::string& how) {
    const size_t section = i860::kFileHeaderBytes + i860::kOptionalHeaderBytes;
    if (how == "magic") f[0] = 0x4E;
    if (how == "flags") f[i860::kFlagsAt] &= uint8_t(~i860::kCoffFlagExecutable);
    if (how == "text") f[section + i860::kSectionFlagsAt] = 0x40;
    if (how == "past") put32(f, section + i860::kSectionSizeAt, uint32_t(f.size()));
    if (how == "big") {
        put32(f, section + i860::kSectionSizeAt, 4096);
        f.resize(i860::kTextOffset + 4096);
    }
}

}  // namespace

int program_main(int argc, char** argv) {
    std::vector<uint8_t> reset(i860::reset_image().begin(), i860::reset_image().end());
    std::vector<uint8_t> main(i860::main_image().begin(), i860::main_image().end());
    std::string what = pcsim::doscall::get_env("I86_SPOIL").value_or("");
    if (size_t colon = what.find(':'); colon != std::string::npos)
        spoil(what.substr(0, colon) == "reset" ? reset : main, what.substr(colon + 1));
    return i86_main(argc, argv, {reset, main});
}
