/*
 * Writes the bytes by which software recognises the machine into the BIOS ROM image: the EISA
 * mark, the maker, the model bytes, the date and the version, partly from the profile's machine
 * table and partly fixed here. A value that does not fit its field is reported through the table's
 * fail under its own key. The check runs the same writing routine on a throwaway image, so a
 * profile is judged by exactly the rules that apply when the ROM is built.
 */
#include <string>

#include "platform/bios/rom.hpp"
#include "platform/bios/rom_layout.hpp"
#include "platform/machine/profile.hpp"

namespace pcsim {

namespace {
constexpr std::string_view kBiosDate = "04/22/91";
constexpr std::string_view kDefaultVersion = "1.10";
constexpr size_t kMaxVersion = 8;

// The version text that the word at F000:C03C points at: readers look for the 'V' and take the
// characters after the following blank.
void add_version(RomImage& bios, const ProfileTable& p) {
    std::string version = p.get_string("machine.bios_version", kDefaultVersion);
    bool printable = !version.empty() && version.size() <= kMaxVersion;
    // Bytes of 80h and up fail whether char is signed or not: as negative values they are not
    // above the blank, as positive ones not below 7Fh.
    for (char c : version) printable = printable && c > ' ' && c < 0x7F;
    if (!printable) p.fail("machine.bios_version", "expected 1 to 8 printable characters without blanks");
    std::string text = "BIOS Version " + version;
    bios.put_text(kRomVersionText, text);
    // The NUL goes right behind the text: "BIOS Version 1.10" has 17 characters, so it lands at
    // C071h.
    bios.put8(uint16_t(kRomVersionText + text.size()), 0);
    bios.put16(kRomVersionPtr, kRomVersionText);
}
}  // namespace

void add_identification(RomImage& bios, const Profile& profile) {
    const ProfileTable& p = profile.root();
    if (p.get_bool("machine.eisa", true)) bios.put_text(kRomEisaId, "EISA");
    std::string maker = p.get_string("machine.maker", "");
    if (maker.size() > 8) p.fail("machine.maker", "the maker's name has at most 8 characters");
    // Shorter names are filled with blanks to 8 bytes; an empty one leaves the field as it was.
    if (!maker.empty()) bios.put_text(kRomMakerName, maker + std::string(8 - maker.size(), ' '));
    std::string model = p.get_string("machine.model", "");
    if (model.size() > 1) p.fail("machine.model", "expected one character");
    bios.put8(kRomMachineByte, model.empty() ? 0 : uint8_t(model[0]));
    bios.put8(kRomModel, kModelAt);
    bios.put_text(kRomDate, kBiosDate);
    add_version(bios, p);
}

void check_identification(const Profile& profile) {
    RomImage scratch(0xF000);
    add_identification(scratch, profile);
}

}  // namespace pcsim
