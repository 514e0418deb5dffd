/*
 * Translates disk geometry to block numbers, reports planted media faults as BIOS status bytes,
 * and carries out format units. Faults and formatting meet in the medium's record of healed
 * blocks: format_unit heals the blocks it spares, and from then on fault_status and faulty pass
 * over them.
 */
#include "platform/devices/mca_esdi_disk.hpp"

#include <algorithm>

namespace pcsim {

using namespace mca_esdi;

McaEsdiDisk::McaEsdiDisk(const DiskSpec& spec, std::shared_ptr<DiskMedium> medium,
                         std::vector<DiskFault> faults, DiskFaultCounters& counters)
    : spec_(spec), medium_(std::move(medium)), faults_(std::move(faults)), counters_(counters) {}

std::optional<uint32_t> McaEsdiDisk::rba_of(uint32_t cylinder, uint32_t head, uint32_t sector) const {
    if (sector == 0 || sector > spec_.sectors || head >= spec_.heads || cylinder >= spec_.cylinders)
        return std::nullopt;
    // Sectors count from 1, blocks from 0. With 16 heads and 32 sectors, cylinder 2, head 3,
    // sector 5 gives (2 * 16 + 3) * 32 + 4 = 1124.
    return (cylinder * spec_.heads + head) * spec_.sectors + sector - 1;
}

uint8_t McaEsdiDisk::fault_status(uint8_t op, uint32_t rba) {
    for (const DiskFault& f : faults_) {
        if (f.where != FaultWhere::lba || f.place[0] != rba || !(f.ops & op)) continue;
        // The firing check comes last, so faults of other blocks, other operations or healed
        // blocks never reach the counters. A fault that does not fire lets a later one in the list
        // answer.
        if (medium_->lba_healed(rba) || !disk_fault_fires(f, counters_)) continue;
        switch (f.effect) {
            case FaultEffect::amnf:
                return 0x02;
            case FaultEffect::idnf:
                return 0x04;
            case FaultEffect::bbk:
                return 0x0A;
            case FaultEffect::corr:
                return 0x11;
            case FaultEffect::notready:
                return 0xAA;
            case FaultEffect::dwf:
                return 0xCC;
            default:
                return 0x10;
        }
    }
    return 0;
}

// Leaves the counters alone: a planted read fault counts here whether or not it would fire now.
bool McaEsdiDisk::faulty(uint32_t rba) {
    for (const DiskFault& f : faults_) {
        if (f.where == FaultWhere::lba && f.place[0] == rba && (f.ops & kFaultRead) &&
            !medium_->lba_healed(rba))
            return true;
    }
    return false;
}

const DiskFault* McaEsdiDisk::command_status_fault() {
    for (const DiskFault& f : faults_) {
        if (f.effect == FaultEffect::cmdstatus && disk_fault_fires(f, counters_)) return &f;
    }
    return nullptr;
}

bool McaEsdiDisk::secondary_map_unreadable() {
    return spec_.secondary_map_unreadable && !medium_->secondary_map();
}

bool McaEsdiDisk::format_unit(std::span<const uint32_t> listed, uint8_t modifiers,
                              const std::function<bool(uint8_t phase)>& progress) {
    std::vector<uint32_t> spared;
    // Drops blocks beyond the disk and repeats, so each block is healed and mapped once, in order
    // of first mention.
    auto spare = [&](uint32_t rba) {
        if (rba < blocks() && std::find(spared.begin(), spared.end(), rba) == spared.end())
            spared.push_back(rba);
    };
    for (uint32_t rba : listed) spare(rba);
    if (!(modifiers & kIgnorePrimary))
        for (uint32_t rba : spec_.primary_defects) spare(rba);
    if (!(modifiers & kIgnoreSecondary))
        for (uint32_t rba : medium_->secondary_map().value_or(std::vector<uint32_t>{})) spare(rba);
    const uint32_t per_cylinder = uint32_t(spec_.heads) * spec_.sectors;
    std::vector<uint8_t> zero(size_t(per_cylinder) * 512, 0);
    for (uint32_t c = 0; c < spec_.cylinders; ++c) {
        medium_->write(c * per_cylinder, zero);
        // Stopping here leaves the cleared cylinders zeroed, but no block healed and the secondary
        // map as it was.
        if ((modifiers & kProgress) && !progress(kPhaseFormatted)) return false;
    }
    if (modifiers & kSurfaceAnalysis) {
        for (uint32_t c = 0; c < spec_.cylinders; ++c) {
            for (uint32_t rba = c * per_cylinder; rba < (c + 1) * per_cylinder; ++rba)
                if (faulty(rba)) spare(rba);
            if ((modifiers & kProgress) && !progress(kPhaseAnalysed)) return false;
        }
    }
    for (uint32_t rba : spared) medium_->heal_lba(rba);
    if (modifiers & kUpdateSecondary) {
        std::vector<uint32_t> map;
        for (uint32_t rba : spared) {
            // Primary defects stay out of the secondary map: spared 7, 9, 12 with primary 9 writes
            // 7, 12. Under kIgnoreSecondary, old entries not spared for another reason vanish from
            // the new map.
            if (std::find(spec_.primary_defects.begin(), spec_.primary_defects.end(), rba) ==
                spec_.primary_defects.end())
                map.push_back(rba);
        }
        medium_->set_secondary_map(map);
    }
    return true;
}

}  // namespace pcsim
