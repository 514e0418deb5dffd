/*
 * Derives machine type and slot count from the 16-bit identifier on ports 100h and 101h. system_ID
 * runs the chain: system_board_id brackets the reading with writes to ports 96h and 94h,
 * read_adp_ID repeats it while it gives 0, and system_type_of maps the result.
 */
#include "console/clmachid.hpp"

#include "platform/machine/program_io.hpp"

namespace {
constexpr int kIdRetries = 16;
constexpr uint16_t kRetryToggles = 4096;
}  // namespace

uint16_t READ_ID() {
    uint8_t high = pcsim::inb(0x101);
    uint8_t low = pcsim::inb(0x100);
    return uint16_t((high << 8) | low);
}

uint16_t read_adp_ID() {
    uint16_t id = READ_ID();
    // The first reading is not counted as a retry, so a board may be read 17 times.
    for (int i = 0; id == 0 && i < kIdRetries; ++i) {
        cl_refresh_wait(kRetryToggles);
        id = READ_ID();
    }
    return id == 0 ? 0xFFFF : id;
}

uint16_t system_board_id() {
    pcsim::cli();
    pcsim::outb(0x96, 0x00);
    pcsim::outb(0x94, 0x7F);
    uint16_t id = read_adp_ID();
    pcsim::outb(0x96, 0x00);
    pcsim::outb(0x94, 0xFF);
    pcsim::sti();
    return id;
}

void system_type_of(uint16_t id, uint8_t* type, uint8_t* slots) {
    switch (id) {
        case 0xF7FF:
            *type = 1;
            *slots = 6;
            break;
        case 0xFBFF:
            *type = 2;
            *slots = 3;
            break;
        case 0x0000:
            *type = 3;
            *slots = 6;
            break;
        // Two machines share this identifier and differ in a BIOS byte; with any other byte both
        // outputs keep the caller's values.
        case 0xF9FF: {
            uint8_t model = pcsim::peekb({0xF000, 0xFFFD});
            if (model == 'f') {
                *type = 4;
                *slots = 6;
            } else if (model == 'b') {
                *type = 5;
                *slots = 8;
            }
            break;
        }
        // Only the type is written here, so a caller must preset slots.
        default:
            *type = 0;
            break;
    }
}

void system_ID(uint8_t* type, uint8_t* slots) {
    system_type_of(system_board_id(), type, slots);
}
