// The format utility's INT 24h window: the device or drive, the error in words, Enter to retry.

#include <string>

#include "platform/doscall/vectors.hpp"
#include "platform/machine/program_io.hpp"
#include "utilities/fmtdisk/fmt_window.hpp"

namespace fmt {

namespace {

// Indexed by the low byte of the INT 24h error code, so the order is fixed: 2 is the drive that is
// not ready.
constexpr const char* kCritErrors[14] = {" Write protected disk ", " Unknown unit ",
                                         " Drive not ready ",      " Invalid command ",
                                         " Data error (CRC) ",     " Length of request struture invalid ",
                                         " Seek error ",           " Non MS-DOS disk ",
                                         " Sector not found ",     " Printer out of paper ",
                                         " Write fault ",          " Read fault ",
                                         " General failure ",      " Invalid disk change line "};

}  // namespace

// Returns the answer DOS expects in AL: 1 repeats the operation, 3 fails the call. A window that
// cannot open also answers 3.
int fmt_crit_dialog(uint8_t ah, uint8_t al, uint16_t error_code, uint16_t header_seg, uint16_t header_off) {
    const uint8_t attr = fmt_colour(kError);
    int w = fmt_win_open(0, 5, 45, 10, 0, attr);
    if (w == 0) return 3;
    fmt_str_put(0, 11, attr, " C R I T I C A L    E R R O R ");
    std::string line;
    // Bit 7 of AH marks an error that is not a disk's; the name is then read from the device
    // header, eight characters at offset 10, padded with spaces.
    if (ah & 0x80) {
        std::string name;
        for (uint16_t i = 0; i < 8; ++i) {
            char c = char(pcsim::peekb({header_seg, uint16_t(header_off + 10 + i)}));
            if (c == ' ') break;
            name += c;
        }
        line = " NON-Disk Error on device " + name;
    } else {
        line = std::string(" Disk Error on drive ") + char('A' + (al & 0x1F)) + ":";
    }
    fmt_str_put(3, 10, attr, line.c_str());
    uint8_t code = uint8_t(error_code);
    if (code < 14) fmt_str_put(4, 10, attr, kCritErrors[code]);
    fmt_str_put(5, 10, attr, " <ENTER> to Retry, <ESC> to Abort ");
    fmt_cursor_off();
    // Inside INT 24h DOS allows just its simple console calls, and function 01h is one of them.
    pcsim::Regs r;
    r.set_ah(0x01);
    pcsim::intr(0x21, r);
    fmt_win_close(w);
    fmt_cursor_on();
    return r.al() == 0x0D ? 1 : 3;
}

// Returns the previous vector, packed, for the caller to keep.
uint32_t fmt_crit_install() {
    pcsim::FarPtr old = pcsim::doscall::get_vector(0x24);
    // Made at the first call and reused by later ones.
    static pcsim::FarPtr stub;
    if (stub.is_null()) {
        stub = pcsim::machine().make_stub([](pcsim::Regs& r, const pcsim::Chain&) {
            // DOS needs its registers back unchanged apart from AL, so the copy is restored before
            // the answer goes in.
            const pcsim::Regs kept = r;
            int answer = fmt_crit_dialog(kept.ah(), kept.al(), kept.di(), kept.bp(), kept.si());
            r = kept;
            r.set_al(uint8_t(answer));
        });
    }
    pcsim::doscall::set_vector(0x24, stub);
    return old.packed();
}

}  // namespace fmt
