// The system board's CFG text, as the image carries it from offset 1100h.
#include "overlay/boardovl/cfg_text.hpp"

namespace boardovl {
namespace {

// A name's index is the selection value in the drive records. Entries 0-3 are SCSI and types 1-14
// follow at type + 3; there is no type 15, so types 16-34 sit at type + 2, which puts type 24 at
// index 26. hard_disk() and store_hard_disks() compute with these positions, so moving an entry
// breaks both.
constexpr const char* kHardDisks[] = {
    "SCSI - 100MB to 504MB",
    "SCSI - > 504MB (PC/MS-DOS)",
    "SCSI - > 504MB (UNIX/XENIX)",
    "SCSI - > 504MB (KST OS/2)",
    "Type  1 -  10MB",
    "Type  2 -  20MB",
    "Type  3 -  30MB",
    "Type  4 -  28MB",
    "Type  5 -  76MB",
    "Type  6 -  40MB",
    "Type  7 -  40MB",
    "Type  8 -  40MB",
    "Type  9 -  40MB",
    "Type 10 -  51MB",
    "Type 11 -  53MB",
    "Type 12 -  68MB",
    "Type 13 -  69MB",
    "Type 14 -  42MB",
    "Type 16 -  20MB",
    "Type 17 -  20MB",
    "Type 18 -  40MB",
    "Type 19 -  43MB",
    "Type 20 -  20MB",
    "Type 21 -  62MB",
    "Type 22 -  62MB",
    "Type 23 -  62MB",
    "ESDI  Type 24 - 136MB",
    "ESDI  Type 25 - 135MB",
    "Type 26 -  67MB",
    "Type 27 -  68MB",
    "Type 28 -  40MB",
    "Type 29 -  62MB",
    "Type 30 -  62MB",
    "ESDI  Type 31 - 304MB",
    "ESDI  Type 32 -  81MB",
    "ESDI  Type 33 - 136MB",
    "ESDI  Type 34 - 600MB",
    "Not Present",
};
// Not Present must stay at index 37, the value that load and store use for it; store refuses 38
// and above.
static_assert(std::size(kHardDisks) == 38);

// Statements go through line(), which adds the LF that parse_cfg() splits on.
struct Out {
    std::string text;
    void line(const std::string& s) { text += s + "\n"; }
    void quoted(const char* key, const std::string& value) {
        line(std::string(key) + " = \"" + value + "\"");
    }
    // The resource lines belong to the choice written just before, so call this right after its
    // CHOICE. With cache false the CACHE line is left out rather than written as NO.
    void memory(const char* size, const char* address, const char* type, const char* writable, bool cache) {
        line("combine");
        line(std::string("MEMORY = ") + size);
        line(std::string("ADDRESS = ") + address);
        line(std::string("MEMTYPE = ") + type);
        line(std::string("WRITABLE = ") + writable);
        if (cache) line("CACHE = YES");
    }
    void choices(std::initializer_list<const char*> names) {
        for (const char* n : names) quoted("CHOICE", n);
    }
};

// The FUNCTION lines must keep the order of enum Fn, since a record is found by its position. The
// order of the choices matters as much: a selection byte is the index of a choice, counted from 0.
std::string make_text() {
    Out o;
    o.quoted("GROUP", "Floppy Drives");
    for (const char* drive : {"Drive A", "Drive B"}) {
        o.quoted("FUNCTION", drive);
        // Five choices, so the drive nibbles 0-4 of CMOS register 10h serve as indexes unchanged.
        o.choices({"Not Present", "360KB", "1.2MB", "720KB", "1.44MB"});
    }
    o.line("ENDGROUP");
    o.quoted("GROUP", "Hard Drives");
    for (const char* drive : {"Drive C", "Drive D"}) {
        o.quoted("FUNCTION", drive);
        for (const char* name : kHardDisks) o.quoted("CHOICE", name);
    }
    o.line("ENDGROUP");
    o.quoted("FUNCTION", "Primary Display");
    // Indexes 0-3 are also the value of bits 4-5 in CMOS register 14h.
    o.choices({"EGA/VGA", "CGA (40-column)", "CGA (80-column)", "Monochrome"});
    o.quoted("GROUP", "System Memory Options");
    o.quoted("TYPE", "MEM");
    o.quoted("FUNCTION", "Base Memory");
    o.quoted("CHOICE", "512KB");
    o.memory("512K", "0", "SYS", "YES", true);
    o.quoted("CHOICE", "640KB");
    o.memory("640K", "0", "SYS", "YES", true);
    o.quoted("FUNCTION", "Extended Memory");
    o.quoted("CHOICE", "Present");
    // Load and store count this range in 64 KB steps from 1 MB: step 96 is 7 MB, and step 992 is
    // the 63 MB end.
    o.memory("1M-63M STEP = 64K", "1M", "SYS", "YES", true);
    o.quoted("FUNCTION", "Reserved Memory");
    o.quoted("CHOICE", "Present");
    o.memory("128K", "0FFFE0000h", "OTH", "NO", false);
    for (const char* at : {"0E0000000h", "0E4000000h", "0E8000000h", "0EC000000h"})
        o.memory("64M", at, "OTH", "NO", false);
    o.quoted("FUNCTION", "Power-On Memory Test");
    o.choices({"Large", "Medium", "Small", "None"});
    // The eight subfunctions share one record and take its selection bytes 0-7 in the order
    // written here.
    o.quoted("FUNCTION", "Special Regions");
    o.quoted("SUBFUNCTION", "Remapped Memory");
    o.choices({"Disabled", "Enabled"});
    o.quoted("SUBFUNCTION", "Caching Remapped Memory");
    // Enabled comes first, so selection 1 turns caching off, the reverse of the remap and shadow
    // choices.
    o.choices({"Enabled", "Disabled"});
    for (const char* rom : {"Shadowing D800 Option ROM", "Shadowing D000 Option ROM",
                            "Shadowing C800 Option ROM", "Shadowing C000 Video ROM"}) {
        o.quoted("SUBFUNCTION", rom);
        o.choices({"Disabled", "Enabled"});
    }
    for (const char* range : {"Caching 8 - 12 MB", "Caching 12 - 16 MB"}) {
        o.quoted("SUBFUNCTION", range);
        o.choices({"Enabled", "Disabled"});
    }
    o.line("ENDGROUP");
    o.quoted("GROUP", "Auxiliary Devices");
    o.quoted("FUNCTION", "Mouse Port");
    o.quoted("TYPE", "PTR");
    o.quoted("CHOICE", "Disabled");
    o.quoted("CHOICE", "Enabled");
    o.line("free");
    o.line("IRQ = 12");
    o.quoted("FUNCTION", "I860 CPU");
    o.quoted("COMMENTS",
             "This option displays the status of the I860 CPU, it will not disable or enable it.");
    o.quoted("TYPE", "OTH");
    o.quoted("CHOICE", "Not Present");
    o.line("free");
    o.line("INIT = IOPORT(1) LOC(3 2) 01");
    o.quoted("CHOICE", "Present");
    o.line("link");
    // i860_irq() returns positions in this list: 0 for IRQ 11, 1 for 15, 2 for 10 and 3 for 5.
    o.line("IRQ = 11 | 15 | 10 | 5");
    o.line("SHARE = YES");
    o.line("TRIGGER = LEVEL");
    o.line("INIT = IOPORT(1) LOC(3 2) 01 | 00 | 10 | 11");
    // A step is 1 MB, so the step number kept in selection bytes 2-3 is also the size in MB, 0 to
    // 32.
    o.memory("0-32M STEP = 1M", "64M", "OTH", "YES", false);
    o.quoted("FUNCTION", "Weitek Coprocessor");
    o.quoted("COMMENTS",
             "This option displays the status of the Weitek coprocessor, it will not disable or enable it.");
    o.quoted("TYPE", "OTH");
    o.quoted("CHOICE", "Not Present");
    o.quoted("CHOICE", "Present");
    o.memory("32M", "0C0000000h", "OTH", "YES", false);
    o.line("ENDGROUP");
    o.quoted("FUNCTION", "Extended Memory 16MB Limit");
    o.choices({"Disabled", "Enabled"});
    return o.text;
}

}  // namespace

// Built on the first call and kept from then on, so the reference stays valid and image_bytes()
// and image_size() measure the same text.
const std::string& cfg_text() {
    static const std::string text = make_text();
    return text;
}

}  // namespace boardovl
