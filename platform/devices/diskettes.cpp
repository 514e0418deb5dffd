/*
 * Builds the diskette controller from the machine profile and puts up to two drives on it, keeping
 * their state in the caller's DisketteStates.
 */
#include "platform/devices/diskettes.hpp"

#include <string>

#include "platform/devices/dma8237.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

Fdc765* install_diskettes(Machine& m, DisketteStates* states,
                          const std::function<std::unique_ptr<DisketteMedium>(int)>& medium) {
    const ProfileTable& root = m.profile().root();
    std::string version = root.get_string("machine.bios_version", "");
    bool alias = !root.get_string("machine.maker", "").empty() && (version == "1.04" || version == "2.05");
    Fdc765* fdc = m.add_device(std::make_unique<Fdc765>(m, &states->fdc, alias));
    fdc->faults() = DisketteFaults(parse_diskette_faults(m.profile()), &states->counters);
    // The DMA controller is found only if it was added before this call; it then shares the
    // controller's fault set.
    if (Dma8237* dma = m.find_device<Dma8237>()) dma->set_faults(&fdc->faults());
    const char* keys[2] = {"post.diskette_a", "post.diskette_b"};
    for (int u = 0; u < 2; ++u) {
        int64_t type = root.get_int(keys[u], 0);
        // A missing key reads as 0, below the lowest type, so that unit stays without a drive.
        if (type < k360K || type > k1440K) continue;
        fdc->attach(u, std::make_unique<FloppyDrive>(DisketteType(type), &states->drive[u], medium(u),
                                                     Faulted{&fdc->faults(), u}));
    }
    return fdc;
}

}  // namespace pcsim
