// pcsim tape: tape images (new, show) and the cartridges of a stopped machine's tapes (insert,
// eject, protect, erase).

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "platform/machine/error.hpp"
#include "platform/runtime/tape_media.hpp"
#include "platform/storage/tape_image.hpp"
#include "tools/pcsim/machine_access.hpp"
#include "tools/pcsim/verbs.hpp"

namespace pcsim::tool {

namespace {

constexpr OptionSpec kNewOptions[] = {{"scsi", false}, {"medium", true}, {"protect", false}};
constexpr OptionSpec kDeviceOptions[] = {{"machine", true}};

int tape_new(std::span<const std::string> args) {
    ParsedArgs a = parse_args(args, kNewOptions);
    if (a.operands.size() != 1) throw UsageError("pcsim tape new takes one IMAGE");
    if (!a.has("scsi")) throw UsageError("only SCSI tape images (--scsi) are made here");
    std::string medium = a.value("medium").value_or("06");
    uint8_t type = medium == "04" ? 0x04 : medium == "06" ? 0x06 : medium == "08" ? 0x08 : 0;
    if (!type) throw UsageError("--medium is 04, 06 or 08");
    std::error_code ec;
    if (std::filesystem::exists(a.operands[0], ec)) throw MachineError(a.operands[0] + ": exists already");
    storage::TapeImage::create(a.operands[0], type, a.has("protect"));
    return kExitOk;
}

int tape_show(Invocation& inv, std::span<const std::string> args) {
    ParsedArgs a = parse_args(args, std::span<const OptionSpec>());
    if (a.operands.size() != 1) throw UsageError("pcsim tape show takes one IMAGE");
    storage::TapeImage img(a.operands[0]);
    const storage::TapeCartridge& c = img.cartridge();
    char line[160];
    std::snprintf(line, sizeof line,
                  "scsi tape\nmedium type %02Xh\nprotected %s\npresent %s\ndensity %02Xh\nblock length %u\n"
                  "records %u\n",
                  c.medium_type, c.protect ? "yes" : "no", c.present ? "yes" : "no", c.density,
                  c.block_length, c.end_of_data);
    inv.out << line;
    for (uint32_t at : img.filemarks()) inv.out << "filemark " << at << "\n";
    return kExitOk;
}

// STAPE1 to STAPE7: the [[scsi_tape]] sections in order.
size_t tape_index(const std::string& device) {
    std::string d = device;
    std::transform(d.begin(), d.end(), d.begin(), [](unsigned char ch) { return char(std::toupper(ch)); });
    if (!d.empty() && d.back() == ':') d.pop_back();
    if (d.size() == 6 && d.rfind("STAPE", 0) == 0 && d[5] >= '1' && d[5] <= '7') return size_t(d[5] - '1');
    if (d == "FTAPE") throw MachineError("FTAPE: the floppy tape's cartridges are not available here yet");
    throw UsageError("bad tape device '" + device + "': expected STAPE1: to STAPE7:");
}

int tape_device(Invocation& inv, const std::string& action, std::span<const std::string> args) {
    ParsedArgs a = parse_args(args, kDeviceOptions);
    size_t want = action == "protect" ? 2 : 1;
    if (a.operands.size() != want) throw UsageError("wrong number of operands for '" + action + "'");
    size_t n = tape_index(a.operands[0]);
    bool protect = false;
    if (action == "protect") {
        if (a.operands[1] != "on" && a.operands[1] != "off") throw UsageError("protect takes on or off");
        protect = a.operands[1] == "on";
    }
    auto session = open_named_machine(machine_option(a, inv));
    input::KeyEventKind kind = action == "insert"    ? input::KeyEventKind::InsertMedia
                               : action == "eject"   ? input::KeyEventKind::EjectMedia
                               : action == "protect" ? input::KeyEventKind::WriteProtect
                                                     : input::KeyEventKind::EraseMedia;
    if (!change_tape(session->machine(), uint8_t(input::kScsiTapeDevice + n), kind, protect))
        throw MachineError("the machine has no tape STAPE" + std::to_string(n + 1) + ":");
    return kExitOk;
}

int run_tape(Invocation& inv) {
    if (inv.args.empty()) throw UsageError("missing action: new, show, insert, eject, protect or erase");
    const std::string& action = inv.args[0];
    std::span<const std::string> rest(inv.args.begin() + 1, inv.args.end());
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

const Verb kTapeVerb{"tape", "make and show tape images, change a machine's tape cartridges",
                     R"(Usage: pcsim tape new --scsi [--medium 04|06|08] [--protect] IMAGE
       pcsim tape show IMAGE
       pcsim tape insert|eject|erase [--machine DIR] STAPEn:
       pcsim tape protect [--machine DIR] STAPEn: on|off

A SCSI tape image is a raw file of the tape's records in order with the cartridge (medium type,
tab, density, block length, records, filemarks) in IMAGE.side. STAPE1: to STAPE7: are the
profile's [[scsi_tape]] sections in order.

  new        a blank cartridge of the medium type (default 06)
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
