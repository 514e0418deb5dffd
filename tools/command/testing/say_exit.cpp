// A program for the tests of the command processor and of pcsim: SAYEXIT CODE [WORDS...] writes its
// words on one line to standard output and exits with CODE; SAYEXIT RESET [WORDS...] writes them
// and resets the machine through the keyboard controller (command FEh); SAYEXIT POLL [WORDS...]
// writes them, then polls DOS for a key (function 0Bh) until one comes and exits with its code.

#include <cstdlib>
#include <string>

#include "platform/dos/file_services.hpp"
#include "platform/machine/program_io.hpp"
#include "platform/runtime/program.hpp"

int program_main(int argc, char** argv) {
    std::string line;
    for (int i = 2; i < argc; ++i) line += std::string(i > 2 ? " " : "") + argv[i];
    line += "\r\n";
    pcsim::dos::write_handle(pcsim::machine(), 1,
                             {reinterpret_cast<const uint8_t*>(line.data()), line.size()});
    std::string code = argc > 1 ? argv[1] : "0";
    if (code == "RESET" || code == "reset") pcsim::outb(0x64, 0xFE);
    if (code == "POLL" || code == "poll") {
        pcsim::Regs r;
        do {
            r.set_ah(0x0B);
            pcsim::intr(0x21, r);
        } while (r.al() == 0);
        r.set_ah(0x08);
        pcsim::intr(0x21, r);
        return r.al();
    }
    return std::atoi(code.c_str());
}
