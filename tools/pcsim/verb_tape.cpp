// pcsim tape: tape images (new, show) and the cartridges of a stopped machine's tapes (insert,
// eject, protect, erase).

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "platform/machine/error.hpp"
#include "platform/runtime/tape_media.hpp"
#include "platform/storage/cartridge_image.hpp"
#include "platform/storage/tape_image.hpp"
#include "tools/pcsim/machine_access.hpp"
#include "tools/pcsim/verbs.hpp"

namespace pcsim::tool {

namespace {

// Makes and describes tape images, and changes the cartridges in a machine's tape drives. run_tape
// takes the first argument as the action and passes the rest on, and each action parses its own
// options. The new and show actions work on image files alone, without a machine; the other four
// open the machine and go through change_tape. Wrong command lines end in UsageError, while images
// or drives that cannot be used end in MachineError.
constexpr OptionSpec kNewOptions[] = {{"scsi", false},      {"medium", true}, {"protect", false},
                                      {"kind", true},       {"code", true},   {"servo", false},
                                      {"formatted", false}, {"byte56", true}, {"read-only", false}};

// A number of the command line within [0, max].
uint8_t small_number(const std::string& text, const char* option, int max) {
    // Base 0 lets strtol take 31, 0x1F and 037 alike, so a leading zero means octal: "010" is 8.
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 0);
    // Empty text needs its own test, since strtol would return 0 with nothing left over. "12x"
    // fails on the leftover "x", and a number too large for long is clamped by strtol and fails
    // the range test.
    if (text.empty() || *end || v < 0 || v > max)
        throw UsageError(std::string("--") + option + " is 0 to " + std::to_string(max));
    // The cast loses nothing as long as max is at most 255; the callers pass 31 and 255.
    return uint8_t(v);
}

// Makes a floppy-tape cartridge image. tape_new has already checked that there is exactly one
// operand and that no file of that name was found.
int cartridge_new(const ParsedArgs& a) {
    std::string kind = a.value("kind").value_or("DC2000");
    std::transform(kind.begin(), kind.end(), kind.begin(),
                   [](unsigned char ch) { return char(std::toupper(ch)); });
    if (kind != "DC1000" && kind != "DC2000") throw UsageError("--kind is DC1000 or DC2000");
    // The default depends on the kind, so kind must be settled first: 0 for DC1000, 2 for DC2000.
    // Defaults pass through the same check as typed values.
    uint8_t code = small_number(a.value("code").value_or(kind == "DC1000" ? "0" : "2"), "code", 31);
    uint8_t byte56 = small_number(a.value("byte56").value_or("0"), "byte56", 255);
    if (a.has("servo") && a.has("formatted")) throw UsageError("--servo and --formatted exclude each other");
    // The two options were just shown not to occur together, so the order of these tests does not
    // matter; with neither, the cartridge is blank.
    storage::CartridgeMake make = a.has("formatted") ? storage::CartridgeMake::formatted
                                  : a.has("servo")   ? storage::CartridgeMake::servo
                                                     : storage::CartridgeMake::blank;
    storage::CartridgeImage::create(
        a.operands[0], kind == "DC1000" ? storage::CartridgeKind::dc1000 : storage::CartridgeKind::dc2000,
        code, make, byte56, a.has("protect"), a.has("read-only"));
    return kExitOk;
}
constexpr OptionSpec kDeviceOptions[] = {{"machine", true}};

// One option table serves both forms of the action. With --scsi only --medium and --protect are
// read; otherwise cartridge_new reads the rest.
int tape_new(std::span<const std::string> args) {
    ParsedArgs a = parse_args(args, kNewOptions);
    if (a.operands.size() != 1) throw UsageError("pcsim tape new takes one IMAGE");
    std::error_code ec;
    // Checked ahead of both create calls, so an image that is found is not handed to them to be
    // overwritten.
    if (std::filesystem::exists(a.operands[0], ec)) throw MachineError(a.operands[0] + ": exists already");
    if (!a.has("scsi")) return cartridge_new(a);
    std::string medium = a.value("medium").value_or("06");
    // The medium is compared as text, so "6" is refused where "06" is taken. Zero is no valid type
    // here and marks an unknown one.
    uint8_t type = medium == "04" ? 0x04 : medium == "06" ? 0x06 : medium == "08" ? 0x08 : 0;
    if (!type) throw UsageError("--medium is 04, 06 or 08");
    storage::TapeImage::create(a.operands[0], type, a.has("protect"));
    return kExitOk;
}

int tape_show(Invocation& inv, std::span<const std::string> args) {
    ParsedArgs a = parse_args(args, std::span<const OptionSpec>());
    if (a.operands.size() != 1) throw UsageError("pcsim tape show takes one IMAGE");
    // The cartridge test comes first; whatever is not a floppy-tape cartridge is opened as a SCSI
    // tape image.
    if (storage::CartridgeImage::is_cartridge(a.operands[0])) {
        storage::CartridgeImage cart(a.operands[0]);
        for (const std::string& line : storage::describe_cartridge(cart)) inv.out << line << "\n";
        return kExitOk;
    }
    storage::TapeImage img(a.operands[0]);
    const storage::TapeCartridge& c = img.cartridge();
    char line[160];
    // snprintf is bounded by the buffer, so a longer text would be cut and not overrun it. A new
    // field has to fit the 160 bytes including the closing zero.
    std::snprintf(line, sizeof line,
                  "scsi tape\nmedium type %02Xh\nprotected %s\npresent %s\ndensity %02Xh\nblock length %u\n"
                  "records %u\n",
                  c.medium_type, c.protect ? "yes" : "no", c.present ? "yes" : "no", c.density,
                  c.block_length, c.end_of_data);
    inv.out << line;
    for (uint32_t at : img.filemarks()) inv.out << "filemark " << at << "\n";
    return kExitOk;
}

// The SCSI tapes use 0 to 6, so 7 is the first free value and one index can stand for either sort
// of drive.
constexpr size_t kFloppyTape = 7;

// FTAPE: the floppy tape, STAPE1 to STAPE7: the [[scsi_tape]] sections in order.
size_t tape_index(const std::string& device) {
    std::string d = device;
    // Case and one closing colon do not matter: "stape3:" becomes "STAPE3" and gives 2.
    std::transform(d.begin(), d.end(), d.begin(), [](unsigned char ch) { return char(std::toupper(ch)); });
    if (!d.empty() && d.back() == ':') d.pop_back();
    // The length test makes the digit the last character, so "STAPE10" is refused, as are "STAPE0"
    // and "STAPE8".
    if (d.size() == 6 && d.rfind("STAPE", 0) == 0 && d[5] >= '1' && d[5] <= '7') return size_t(d[5] - '1');
    if (d == "FTAPE") return kFloppyTape;
    throw UsageError("bad tape device '" + device + "': expected FTAPE: or STAPE1: to STAPE7:");
}

// Handles insert, eject, protect and erase. All operands are checked before the machine is opened,
// so a mistyped command does not touch it.
int tape_device(Invocation& inv, const std::string& action, std::span<const std::string> args) {
    ParsedArgs a = parse_args(args, kDeviceOptions);
    // protect takes the device and on or off; the other actions take the device alone.
    size_t want = action == "protect" ? 2 : 1;
    if (a.operands.size() != want) throw UsageError("wrong number of operands for '" + action + "'");
    size_t n = tape_index(a.operands[0]);
    // Stays false for the other actions, which pass it along to change_tape all the same.
    bool protect = false;
    if (action == "protect") {
        if (a.operands[1] != "on" && a.operands[1] != "off") throw UsageError("protect takes on or off");
        protect = a.operands[1] == "on";
    }
    auto session = open_named_machine(machine_option(a, inv));
    // Erase is what remains after the three tests, which holds because run_tape lets only these
    // four actions through. A new action needs its own case here.
    input::KeyEventKind kind = action == "insert"    ? input::KeyEventKind::InsertMedia
                               : action == "eject"   ? input::KeyEventKind::EjectMedia
                               : action == "protect" ? input::KeyEventKind::WriteProtect
                                                     : input::KeyEventKind::EraseMedia;
    if (n == kFloppyTape) {
        if (!change_tape(session->machine(), input::kFloppyTapeDevice, kind, protect))
            throw MachineError("the machine has no floppy tape FTAPE:");
        return kExitOk;
    }
    // STAPE3 arrives as n = 2 and becomes kScsiTapeDevice + 2. The message adds the 1 back to show
    // the number the user typed.
    if (!change_tape(session->machine(), uint8_t(input::kScsiTapeDevice + n), kind, protect))
        throw MachineError("the machine has no tape STAPE" + std::to_string(n + 1) + ":");
    return kExitOk;
}

int run_tape(Invocation& inv) {
    if (inv.args.empty()) throw UsageError("missing action: new, show, insert, eject, protect or erase");
    const std::string& action = inv.args[0];
    // The span and the action reference point into inv.args without copying, so the arguments must
    // stay unchanged while the action runs. The empty case is ruled out above, which makes begin()
    // + 1 valid.
    std::span<const std::string> rest(inv.args.begin() + 1, inv.args.end());
    // Help is looked for in every argument before the action is examined, so "tape show --help"
    // prints this usage, and so does an unknown action followed by -h.
    if (std::any_of(inv.args.begin(), inv.args.end(),
                    [](const std::string& s) { return s == "-h" || s == "--help"; })) {
        inv.out << kTapeVerb.usage;
        return kExitOk;
    }
    if (action == "new") return tape_new(rest);
    if (action == "show") return tape_show(inv, rest);
    if (action == "insert" || action == "eject" || action == "protect" || action == "erase")
        return tape_device(inv, action, rest);
    throw UsageError("unknown action '" + action + "'");
}

}  // namespace

// The actions appear here, in run_tape's tests and in its two error texts; a new one has to be
// added to each.
const Verb kTapeVerb{
    "tape", "make and show tape images, change a machine's tape cartridges",
    R"(Usage: pcsim tape new [--kind DC1000|DC2000] [--code N] [--servo|--formatted] [--byte56 B]
                        [--protect] [--read-only] IMAGE
       pcsim tape new --scsi [--medium 04|06|08] [--protect] IMAGE
       pcsim tape show IMAGE
       pcsim tape insert|eject|erase [--machine DIR] FTAPE:|STAPEn:
       pcsim tape protect [--machine DIR] FTAPE:|STAPEn: on|off

A floppy-tape cartridge image is a raw sparse file of the tape's 1024-byte sectors, track by track
and segment by segment, with the cartridge (kind, profile code, tab, servo per track, formatted
segments, bad sectors) in IMAGE.side; 'pcsim disk fault IMAGE "[track T] segment S sector R
crc|idcrc|nodata|nodam|noid"' plants a bad sector. A SCSI tape image is a raw file of the tape's
records in order with the cartridge (medium type, tab, density, block length, records, filemarks)
in IMAGE.side. FTAPE: is the profile's [floppy_tape], STAPE1: to STAPE7: its [[scsi_tape]] sections
in order.

  new        a cartridge: blank (no servo), servo-written (--servo) or formatted with its header
             byte 56 (--formatted, --byte56, default 0), of profile code N (default 2, DC1000 0);
             --read-only: the drive may only read it; --scsi: a blank SCSI tape of the medium
             type (default 06)
  show       the cartridge and its filemarks, one a line
  insert     puts the cartridge back into the drive (the drive sees a change)
  eject      takes it out: the drive reports no cartridge
  protect    sets (on) or clears (off) the write-protect tab
  erase      bulk-erases the cartridge: out, erased, back in

Options:
  --machine DIR   the machine (default: PCSIM_MACHINE, else the default machine)
  -h, --help      show this help

Exit status:
  0  done
  1  the image or the machine could not be used
  2  a usage error
)",
    run_tape};

}  // namespace pcsim::tool
