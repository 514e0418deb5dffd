/*
 * Maps test and utility names to numbers and back by a linear search of one fixed table, so both
 * directions agree: "mem_tst" gives 2, and 2 gives "MEM_TST". No row has number 0, which leaves 0
 * free to mean an unknown name.
 */
#include "utilities/batchaid/prog_table.hpp"

#include <strings.h>

namespace {

struct ProgRow {
    const char* name;
    int16_t number;
};

// Searched in this order. CPR_TST, ETH_TST, CDR_TST and HEADPARK are the family's too; their
// numbers stay reserved.
constexpr ProgRow kProgTable[] = {
    {"MAN_TST", 1},  {"MEM_TST", 2},  {"PAR_TST", 3},  {"SER_TST", 4},  {"KBD_TST", 5},
    {"VID_TST", 6},  {"CPR_TST", 7},  {"FDU_TST", 8},  {"HDU_TST", 9},  {"MOU_TST", 10},
    {"CIB_TST", 11}, {"WEI_TST", 12}, {"FTU_TST", 13}, {"STU_TST", 14}, {"ETH_TST", 15},
    {"CDR_TST", 16}, {"MON_TST", 17}, {"I86_TST", 18}, {"CFGCMP", 63},  {"FMTDISK", 62},
    {"STATION", 61}, {"CHKPOD", 60},  {"NVLOAD", 59},  {"NVSAVE", 58},  {"HEADPARK", 57},
};

}  // namespace

int16_t prog_number(const std::string& name) {
    for (const ProgRow& row : kProgTable) {
        if (strcasecmp(row.name, name.c_str()) == 0) return row.number;
    }
    return 0;
}

// The name comes back in the table's upper-case spelling.
std::string prog_name(int number) {
    for (const ProgRow& row : kProgTable) {
        if (row.number == number) return row.name;
    }
    return "";
}
