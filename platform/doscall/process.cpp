#include "platform/doscall/process.hpp"

#include "platform/doscall/call.hpp"
#include "platform/machine/program_io.hpp"

namespace pcsim::doscall {

uint16_t psp() {
    return dos_ax(0x6200).bx();
}

void exit(uint8_t code) {
    dos_ax(uint16_t(0x4C00 | code));
    // DOS does not return from 4Ch; without DOS the platform ends the program the same way.
    machine().terminate(TermType::normal, code);
}

}  // namespace pcsim::doscall
