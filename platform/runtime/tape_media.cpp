#include "platform/runtime/tape_media.hpp"

#include "platform/devices/device_states.hpp"
#include "platform/devices/disks.hpp"
#include "platform/machine/machine.hpp"
#include "platform/storage/tape_image.hpp"

namespace pcsim {

bool change_tape(Machine& m, uint8_t device, input::KeyEventKind kind, bool on) {
    if (device < input::kScsiTapeDevice || !input::is_tape_device(device)) return false;
    const size_t n = size_t(device - input::kScsiTapeDevice);
    DiskSet* disks = m.find_device<DiskSet>();
    if (!disks || n >= disks->tapes().size()) return false;
    const std::string& image = disks->tapes()[n]->spec().image;
    std::string path = image[0] == '/' ? image : m.dir() + "/" + image;
    storage::TapeImage img(path,
                           tape_side_serial(m.state().area<DeviceStates>(Area::devices).disks.tapes[n]));
    switch (kind) {
        case input::KeyEventKind::InsertMedia:
            img.set_present(true);
            break;
        case input::KeyEventKind::EjectMedia:
            img.set_present(false);
            break;
        case input::KeyEventKind::WriteProtect:
            img.set_protect(on);
            break;
        case input::KeyEventKind::EraseMedia:
            img.bulk_erase();
            break;
        default:
            return false;
    }
    m.mark_progress();
    m.trace().record(m.now(), TraceKind::media, device, uint32_t(kind));
    return true;
}

}  // namespace pcsim
