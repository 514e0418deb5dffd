/*
 * Finds the machine's type and slot count for the language lookup. Board F9FFh is settled here
 * from a model byte in the BIOS; other boards go to system_type_of.
 */
#include "console/clgetlng.hpp"
#include "console/clmachid.hpp"
#include "platform/machine/program_io.hpp"
#include "utilities/nvload/util_build.hpp"

namespace {
constexpr uint16_t kBoardF9 = 0xF9FF;
const pcsim::FarPtr kModelByte{0xF000, 0xFFFD};
}  // namespace

void system_ID_early(uint8_t* type, uint8_t* slots) {
    uint16_t id = system_board_id();
    if (id != kBoardF9) {
        system_type_of(id, type, slots);
        return;
    }
    *slots = 8;
    // With a model byte other than these two, *type keeps the caller's value, so the caller must
    // set it beforehand.
    uint8_t model = pcsim::peekb(kModelByte);
    if (model == 'f') *type = 4;
    if (model == 'b') *type = 5;
}

void cl_lng_system_id(uint8_t* type, uint8_t* slots) {
    system_ID_early(type, slots);
}
