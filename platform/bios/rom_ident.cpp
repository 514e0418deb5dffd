#include <string>

#include "platform/bios/rom.hpp"
#include "platform/bios/rom_layout.hpp"
#include "platform/machine/profile.hpp"

namespace pcsim {

namespace {
constexpr std::string_view kBiosDate = "04/22/91";
}

void add_identification(RomImage& bios, const Profile& profile) {
    const ProfileTable& p = profile.root();
    if (p.get_bool("machine.eisa", true)) bios.put_text(kRomEisaId, "EISA");
    std::string maker = p.get_string("machine.maker", "");
    if (maker.size() > 8) p.fail("machine.maker", "the maker's name has at most 8 characters");
    if (!maker.empty()) bios.put_text(kRomMakerName, maker + std::string(8 - maker.size(), ' '));
    std::string model = p.get_string("machine.model", "");
    if (model.size() > 1) p.fail("machine.model", "expected one character");
    bios.put8(kRomMachineByte, model.empty() ? 0 : uint8_t(model[0]));
    bios.put8(kRomModel, kModelAt);
    bios.put_text(kRomDate, kBiosDate);
}

}  // namespace pcsim
