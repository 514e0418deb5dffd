/*
 * Applies one media change to a tape's image file. The device number picks the floppy tape or one
 * of the SCSI tapes, the image is opened just for this change, and one template serves both image
 * kinds. Either path returns false before it marks progress or records the event, so a refused
 * change leaves no entry in the trace. An image path without a leading slash is taken from the
 * machine's directory.
 */
#include "platform/runtime/tape_media.hpp"

#include "platform/devices/device_states.hpp"
#include "platform/devices/disks.hpp"
#include "platform/devices/fdc765.hpp"
#include "platform/machine/machine.hpp"
#include "platform/storage/cartridge_image.hpp"
#include "platform/storage/tape_image.hpp"

namespace pcsim {

namespace {

// Insert, eject, tab or bulk erase on a cartridge image of either kind; false for another item.
template <class Image>
bool change_image(Image& img, input::KeyEventKind kind, bool on) {
    switch (kind) {
        case input::KeyEventKind::InsertMedia:
            img.set_present(true);
            return true;
        case input::KeyEventKind::EjectMedia:
            img.set_present(false);
            return true;
        case input::KeyEventKind::WriteProtect:
            // The one kind that reads `on`; the others ignore it.
            img.set_protect(on);
            return true;
        case input::KeyEventKind::EraseMedia:
            img.bulk_erase();
            return true;
        default:
            return false;
    }
}

// The floppy tape's cartridge.
bool change_cartridge(Machine& m, input::KeyEventKind kind, bool on) {
    std::optional<FloppyTapeSpec> spec = read_floppy_tape(m.profile());
    if (!spec) return false;
    std::string path = spec->cartridge[0] == '/' ? spec->cartridge : m.dir() + "/" + spec->cartridge;
    // The serial comes from the machine's device state and not from a local counter, so it
    // outlives this short-lived image object.
    storage::CartridgeImage img(
        path, floppy_tape_side_serial(m.state().area<DeviceStates>(Area::devices).diskettes.tape));
    return change_image(img, kind, on);
}

}  // namespace

bool change_tape(Machine& m, uint8_t device, input::KeyEventKind kind, bool on) {
    if (device == input::kFloppyTapeDevice) {
        if (!change_cartridge(m, kind, on)) return false;
        m.mark_progress();
        m.trace().record(m.now(), TraceKind::media, device, uint32_t(kind));
        return true;
    }
    // The lower bound keeps the subtraction below from going negative and wrapping to a huge
    // size_t; kScsiTapeDevice itself gives n = 0, the first tape.
    if (device < input::kScsiTapeDevice || !input::is_tape_device(device)) return false;
    const size_t n = size_t(device - input::kScsiTapeDevice);
    DiskSet* disks = m.find_device<DiskSet>();
    if (!disks || n >= disks->tapes().size()) return false;
    const std::string& image = disks->tapes()[n]->spec().image;
    std::string path = image[0] == '/' ? image : m.dir() + "/" + image;
    storage::TapeImage img(path,
                           tape_side_serial(m.state().area<DeviceStates>(Area::devices).disks.tapes[n]));
    if (!change_image(img, kind, on)) return false;
    m.mark_progress();
    m.trace().record(m.now(), TraceKind::media, device, uint32_t(kind));
    return true;
}

}  // namespace pcsim
