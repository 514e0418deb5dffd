#include "console/clgetlng.hpp"

#include "console/clcmos.hpp"
#include "console/clmachid.hpp"

// The machine identification of the language lookup. The utilities' build defines its own (the
// early identification), which takes the place of this one at link time.
[[gnu::weak]] void cl_lng_system_id(uint8_t* type, uint8_t* slots) {
    system_ID(type, slots);
}

int cl_get_lng() {
    if (eisa_chk()) return cl_cmos_read(kCmosLanguageEisa);
    uint8_t type = 0;
    uint8_t slots = 0;
    cl_lng_system_id(&type, &slots);
    int value;
    if (type == 2 && slots == 3)
        value = cl_cmos_read(kCmosLanguageType2) & 0x0F;
    else
        value = cl_kxcmos_read(kXcmosLanguage);
    return value >= 1 && value <= 4 ? value : 0;
}
