/*
 * Inserts, ejects or write-protects the medium of one drive of a machine. run_media_action checks
 * the wording of the command before it opens the machine, then makes sure that the drive exists
 * and is not a fixed disk, and only then changes anything. Bad wording throws UsageError; a drive
 * or medium that will not do throws MachineError.
 */
#include "tools/pcsim/disk_media.hpp"

#include <cctype>
#include <filesystem>

#include "platform/machine/error.hpp"
#include "platform/storage/drive_media.hpp"
#include "tools/pcsim/machine_access.hpp"

namespace pcsim::tool {

namespace {

constexpr OptionSpec kMediaOptions[] = {{"machine", true}};

// "A:" or "A", either case.
uint8_t drive_operand(const std::string& text) {
    bool letter = !text.empty() && std::isalpha(static_cast<unsigned char>(text[0]));
    bool rest_ok = text.size() == 1 || (text.size() == 2 && text[1] == ':');
    if (!letter || !rest_ok) throw UsageError("bad drive '" + text + "' (a letter and a colon: A:)");
    // Drives are numbered from 0, so "b:" gives 1.
    return uint8_t(std::toupper(static_cast<unsigned char>(text[0])) - 'A');
}

std::string drive_name(uint8_t drive) {
    return std::string(1, char('A' + drive)) + ":";
}

bool protect_operand(const std::string& text) {
    if (text == "on") return true;
    if (text == "off") return false;
    throw UsageError("bad write-protect setting '" + text + "' (on or off)");
}

size_t operands_of(std::string_view action) {
    // Eject needs just the drive; insert also takes a path and protect a setting.
    return action == "eject" ? 1 : 2;
}

}  // namespace

bool is_media_action(std::string_view action) {
    return action == "insert" || action == "eject" || action == "protect";
}

int run_media_action(Invocation& inv, std::string_view action, std::span<const std::string> args) {
    ParsedArgs a = parse_args(args, kMediaOptions);
    // The exact count is settled first because the lines below index the operands without looking
    // again.
    if (a.operands.size() != operands_of(action))
        throw UsageError("wrong number of operands for '" + std::string(action) + "'");
    uint8_t drive = drive_operand(a.operands[0]);
    // The second operand is read as on or off for protect alone; for insert it is a path, and
    // eject has none.
    bool protect = action == "protect" && protect_operand(a.operands[1]);
    auto session = open_named_machine(machine_option(a, inv));
    Machine& m = session->machine();
    if (!storage::drive_media(m, drive)) throw MachineError("the machine has no drive " + drive_name(drive));
    if (storage::drive_is_disk(m, drive))
        throw MachineError(drive_name(drive) + " is a fixed disk: its medium stays");
    if (action == "insert") {
        // Made absolute so that the path no longer depends on the directory the command was run
        // in: "img/../a.img" from /work becomes "/work/a.img".
        std::string path = std::filesystem::absolute(a.operands[1]).lexically_normal().string();
        std::string error;
        if (!storage::insert_media(m, drive, path, &error))
            throw MachineError(drive_name(drive) + " " + error);
    } else if (action == "eject") {
        storage::eject_media(m, drive);
    } else {
        storage::set_write_protect(m, drive, protect);
    }
    return kExitOk;
}

}  // namespace pcsim::tool
