/*
 * Collects the errors to show at power-on from the CMOS and the profile, then prints and logs
 * them. The check reads the diagnostic status first, adds the checksum bit to it when the stored
 * checksum does not match, and derives the checksum error from that bit. Planted errors follow the
 * detected ones. Reporting is a separate step that takes the finished list.
 */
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

// The high byte sits in the lower register: 12h in 2Eh and 34h in 2Fh give 1234h.
uint16_t stored_word(Machine& m, uint8_t reg) {
    return uint16_t(cmos_port_read(m, reg) << 8 | cmos_port_read(m, uint8_t(reg + 1)));
}

// EISA machines keep the sum of 10h-2Dh in 2Eh:2Fh; the maker's machines without EISA the CRC of
// 10h-31h in 32h:33h.
bool checksum_holds(Machine& m) {
    // Indexed by register number, so the registers below the first summed one stay 0 here.
    uint8_t cmos[kCmosCrcLast + 1] = {};
    for (uint8_t reg = kCmosSumFirst; reg <= kCmosCrcLast; ++reg) cmos[reg] = cmos_port_read(m, reg);
    if (!m.profile().root().get_bool("machine.eisa", true)) return cmos_crc(cmos) == stored_word(m, kCmosCrc);
    return cmos_sum(cmos) == stored_word(m, kCmosChecksum);
}

// A decimal part of a code: digits only, 0 to 255.
std::optional<uint8_t> code_part(std::string_view text) {
    unsigned v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The end test refuses trailing characters: "0x1" parses as 0 but stops at the x.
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
    // Both parts are set here, because a bad code has already thrown.
    return {*major, *minor};
}

void teletype(Machine& m, const std::string& text) {
    for (char c : text) {
        // Fresh registers for each character, since the interrupt can change them.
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
    if (!checksum_holds(m)) {
        // Left for the set-up programs until one of them writes 0Eh.
        status |= kCmosDiagChecksumBad;
        cmos_port_write(m, kCmosDiagnostic, status);
    }
    // Tests the status rather than the sum, so a bit left from an earlier check counts too, and
    // both causes together give one error.
    if (status & kCmosDiagChecksumBad) errors.push_back({{1, 63}, "CMOS checksum error"});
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
        // The text is joined outside the fixed buffer, so its length has no limit there.
        teletype(m, line + (e.text.empty() ? std::string() : ": " + e.text) + "\r\n");
        codes.push_back(e.code);
    }
    // Runs for an empty list as well, which clears an earlier log.
    write_power_on_log(m, codes);
}

}  // namespace pcsim
