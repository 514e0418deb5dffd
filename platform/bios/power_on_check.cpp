#include "platform/bios/power_on_check.hpp"

#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/bios/cmos_ports.hpp"
#include "platform/devices/cmos_image.hpp"
#include "platform/machine/machine.hpp"
#include "platform/machine/profile.hpp"

namespace pcsim {

namespace {

bool checksum_holds(Machine& m) {
    uint16_t sum = 0;
    for (uint8_t reg = kCmosSumFirst; reg <= kCmosSumLast; ++reg)
        sum = uint16_t(sum + cmos_port_read(m, reg));
    return sum == uint16_t(cmos_port_read(m, kCmosChecksum) << 8 | cmos_port_read(m, kCmosChecksum + 1));
}

// A decimal part of a code: digits only, 0 to 255.
std::optional<uint8_t> code_part(std::string_view text) {
    unsigned v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v > 255) return std::nullopt;
    return uint8_t(v);
}

PowerOnCode parse_code(const ProfileTable& t) {
    std::string text = t.get_string("code", "");
    size_t dash = text.find('-');
    auto major = dash == std::string::npos ? std::nullopt : code_part(std::string_view(text).substr(0, dash));
    auto minor =
        dash == std::string::npos ? std::nullopt : code_part(std::string_view(text).substr(dash + 1));
    if (!major || !minor || text.find_first_not_of("0123456789-") != std::string::npos) {
        t.fail("code", "expected a power-on error as \"M-NN\", such as \"2-01\"");
    }
    return {*major, *minor};
}

void teletype(Machine& m, const std::string& text) {
    for (char c : text) {
        Regs r;
        r.set_ah(0x0E);
        r.set_al(uint8_t(c));
        r.set_bx(0x0007);
        m.intr(0x10, r);
    }
}

}  // namespace

std::vector<PowerOnError> power_on_check(Machine& m) {
    std::vector<PowerOnError> errors;
    uint8_t status = cmos_port_read(m, kCmosDiagnostic);
    if (status & kCmosDiagPowerLost) errors.push_back({{1, 62}, "CMOS power lost"});
    if ((status & kCmosDiagChecksumBad) || !checksum_holds(m))
        errors.push_back({{1, 63}, "CMOS checksum error"});
    for (const ProfileTable& t : m.profile().root().tables("faults.post_error")) {
        t.check_keys({"code", "text"});
        errors.push_back({parse_code(t), t.get_string("text", "")});
    }
    return errors;
}

void report_power_on_errors(Machine& m, const std::vector<PowerOnError>& errors) {
    std::vector<PowerOnCode> codes;
    for (const PowerOnError& e : errors) {
        char line[48];
        std::snprintf(line, sizeof line, "Power-on error %u-%02u", e.code.major, e.code.minor);
        teletype(m, line + (e.text.empty() ? std::string() : ": " + e.text) + "\r\n");
        codes.push_back(e.code);
    }
    write_power_on_log(m, codes);
}

}  // namespace pcsim
