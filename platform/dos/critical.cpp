/*
 * Turns a failed disk or device operation into an INT 24h call and its answer into a CritAnswer.
 * disk_critical and device_critical pack the AH flags and pick the device header, then both go
 * through raise, which checks the handler's answer against those same flags. The in_critical mark
 * in the DOS state spans the interrupt. int24_default serves the same register layout from the
 * other side, by asking at the console.
 */
#include "platform/dos/critical.hpp"

#include <cctype>
#include <string>

#include "platform/dos/char_devices.hpp"
#include "platform/dos/console.hpp"
#include "platform/dos/kernel.hpp"
#include "platform/dos/mem_io.hpp"
#include "platform/dos/records.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim::dos {
namespace {

constexpr uint8_t kAllowFail = 0x08;
constexpr uint8_t kAllowRetry = 0x10;
constexpr uint8_t kAllowIgnore = 0x20;

CritAnswer raise(Machine& m, uint8_t ah, uint8_t al, uint8_t code, FarPtr header) {
    DosState& s = dos_state(m);
    if (s.in_critical || kernel(m).ending) return CritAnswer::fail;
    Regs r;
    r.set_ah(ah);
    r.set_al(al);
    r.set_di(code);
    r.set_bp(header.seg);
    r.set_si(header.off);
    // The mark is set just around the interrupt, so a fault met by the handler itself returns fail
    // above and does not enter the handler again.
    s.in_critical = 1;
    m.intr(0x24, r);
    s.in_critical = 0;
    uint8_t answer = r.al();
    bool ignore_ok = ah & kAllowIgnore, retry_ok = ah & kAllowRetry, fail_ok = ah & kAllowFail;
    if (answer > 3) answer = 3;
    // The order matters, as each step may feed the next: a forbidden ignore or retry becomes 3,
    // and a forbidden 3 becomes 2. With AH=18h, an answer of 0 lacks the 20h bit and ends as 3,
    // since the 08h bit is set.
    if ((answer == 0 && !ignore_ok) || (answer == 1 && !retry_ok)) answer = 3;
    if (answer == 3 && !fail_ok) answer = 2;
    if (answer == 2) m.terminate(TermType::critical, 0);
    return CritAnswer(answer);
}

const char* error_text(uint8_t code) {
    static const char* const kText[] = {
        "Write protect",   "Unknown unit", "Not ready",       "Bad command",      "Data",
        "Bad call format", "Seek",         "Non-DOS disk",    "Sector not found", "Printer out of paper",
        "Write fault",     "Read fault",   "General failure",
    };
    return code < sizeof kText / sizeof kText[0] ? kText[code] : "General failure";
}

}  // namespace

uint8_t critical_code(DosError e) {
    uint16_t v = static_cast<uint16_t>(e);
    // Drive errors run in the same order as the INT 24h codes, 13h higher, so error 15h gives 02h.
    return storage::is_critical(e) ? uint8_t(v - 0x13) : 0x0C;
}

CritAnswer disk_critical(Machine& m, uint8_t drive, bool write, DiskArea area, DosError error) {
    uint8_t allowed = kAllowFail | kAllowRetry | (area == DiskArea::data ? kAllowIgnore : 0);
    // A directory write gives 08h + 10h for the answers, 2 << 1 for the area and 1 for the write,
    // which makes 1Dh.
    uint8_t ah = uint8_t(allowed | (uint8_t(area) << 1) | (write ? 1 : 0));
    return raise(m, ah, drive, critical_code(error), block_device_header());
}

CritAnswer device_critical(Machine& m, CharDevice device, bool write, uint8_t code) {
    uint8_t ah = uint8_t(0x80 | kAllowFail | kAllowRetry | kAllowIgnore | (write ? 1 : 0));
    return raise(m, ah, 0, code, device_header(device));
}

void int24_default(Machine& m, Regs& r) {
    uint8_t ah = r.ah();
    uint8_t code = uint8_t(r.di());
    std::string text = std::string("\r\n") + error_text(code) + ((ah & 1) ? " writing " : " reading ");
    if (ah & 0x80) {
        DeviceHeader h = load<DeviceHeader>(m, {r.bp(), r.si()});
        std::string name(h.name, 8);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        text += "device " + name;
    } else {
        text += std::string("drive ") + char('A' + r.al());
    }
    text += "\r\nAbort";
    if (ah & kAllowRetry) text += ", Retry";
    if (ah & kAllowIgnore) text += ", Ignore";
    if (ah & kAllowFail) text += ", Fail";
    text += "?";
    console_write_raw(m, text);
    // Keys that the flags do not offer are dropped without an echo, so the loop ends only on an
    // answer that raise will accept unchanged.
    for (;;) {
        char c = char(std::toupper(uint8_t(bios_read_key(m))));
        uint8_t answer = 0xFF;
        if (c == 'A') answer = 2;
        if (c == 'R' && (ah & kAllowRetry)) answer = 1;
        if (c == 'I' && (ah & kAllowIgnore)) answer = 0;
        if (c == 'F' && (ah & kAllowFail)) answer = 3;
        if (answer == 0xFF) continue;
        con_out(m, uint8_t(c));
        console_write_raw(m, "\r\n");
        r.set_al(answer);
        return;
    }
}

}  // namespace pcsim::dos
