/*
 * Turns the disk and tape parts of the machine profile into devices. install_disks reads the
 * configuration, refuses faults that do not fit it, then builds the SCSI adapters with their
 * disks, at most one task-file controller, and last the BIOS drive table that points at them.
 * install_scsi_tapes runs afterwards, since it attaches tapes to the adapters collected in the
 * DiskSet. Device state lives in the caller's DiskStates, and a callback supplies each medium by
 * its index in the configuration.
 */
#include "platform/devices/disks.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {

std::vector<DiskFault> faults_of(const std::vector<DiskFault>& all, const std::string& disk) {
    std::vector<DiskFault> out;
    for (const DiskFault& f : all) {
        if (f.disk == disk) out.push_back(f);
    }
    return out;
}

// Adapter faults are chosen by slot and disk faults by name, so each device gets its own copy of
// just the entries meant for it, in profile order.
std::vector<DiskFault> faults_of_slot(const std::vector<DiskFault>& all, int slot) {
    std::vector<DiskFault> out;
    for (const DiskFault& f : all) {
        if (f.slot == slot) out.push_back(f);
    }
    return out;
}

// Refuses a fault whose disk, command set or place does not match the configuration, before any
// device is built on it. The code relies on fail() not returning: d is dereferenced straight after
// the check for null.
void check_fault_places(const Profile& p, const DiskConfig& c, const std::vector<DiskFault>& faults) {
    for (const DiskFault& f : faults) {
        auto refuse = [&](const std::string& why) { p.root().fail("faults.disk", why); };
        // A fault with a slot number belongs to an adapter, so only the slot has to exist; the
        // checks below concern disks.
        if (f.slot >= 0) {
            if (std::none_of(c.adapters.begin(), c.adapters.end(), [&](auto& a) { return a.slot == f.slot; }))
                refuse("no SCSI adapter in slot " + std::to_string(f.slot));
            continue;
        }
        const DiskSpec* d = c.find(f.disk);
        if (!d) refuse("no disk \"" + f.disk + "\"");
        bool scsi = d->kind == DiskKind::scsi;
        // A SCSI disk answers task-file commands only through its adapter's AT emulation.
        bool emulated =
            scsi && std::any_of(c.adapters.begin(), c.adapters.end(), [&](const ScsiAdapterSpec& a) {
                return a.slot == d->slot && a.at_emulation;
            });
        // AT emulation opens only the tf place to a SCSI disk. The chs, slot and track places are
        // refused with or without it.
        if (scsi && ((f.where == FaultWhere::tf && !emulated) || f.where == FaultWhere::chs ||
                     f.where == FaultWhere::slot || f.where == FaultWhere::track))
            refuse("a SCSI disk has no task file: \"" + f.disk + "\"");
        if (!scsi && (f.where == FaultWhere::cdb || f.effect == FaultEffect::sense ||
                      f.effect == FaultEffect::scsi || f.effect == FaultEffect::sense_format))
            refuse("a task-file disk has no SCSI commands: \"" + f.disk + "\"");
        if (scsi && !emulated &&
            (f.effect == FaultEffect::bbk || f.effect == FaultEffect::tk0nf || f.effect == FaultEffect::abrt))
            refuse("that effect is the task file's only: \"" + f.disk + "\"");
        if ((f.where == FaultWhere::e0 || f.where == FaultWhere::a0) && d->kind != DiskKind::tf_esdi)
            refuse("e0 and a0 are the ESDI board's commands: \"" + f.disk + "\"");
        const bool mca = d->kind == DiskKind::mca_esdi;
        if (f.effect == FaultEffect::cmdstatus && !mca)
            refuse("cmdstatus is an MCA ESDI disk's: \"" + f.disk + "\"");
        if (mca && f.where != FaultWhere::lba && f.where != FaultWhere::bios && f.where != FaultWhere::drive)
            refuse("an MCA ESDI disk takes lba, bios and cmdstatus faults: \"" + f.disk + "\"");
        // Blocks count from 0, so a disk of 1000 blocks takes places 0 to 999.
        if (f.where == FaultWhere::lba && f.place[0] >= d->blocks()) refuse("a place beyond the disk");
        // Cylinders and heads count from 0 but sectors from 1, and one sector past the track's
        // count is allowed: with 17 sectors, 1 to 18 pass while 0 and 19 are refused. A track
        // fault has no sector to check.
        if ((f.where == FaultWhere::chs || f.where == FaultWhere::slot || f.where == FaultWhere::track) &&
            (f.place[0] >= d->cylinders || f.place[1] >= d->heads ||
             (f.where != FaultWhere::track && (f.place[2] == 0 || f.place[2] > d->sectors + 1u))))
            refuse("a place beyond the disk");
    }
}

}  // namespace

// Needs a DiskSet already filled by install_disks, whose configuration supplies the occupied SCSI
// targets and the adapter slots that the tape specs are read against.
void install_scsi_tapes(
    Machine& m, DiskSet& disks, DiskStates* states, TapeFaultCounters* fault_counters,
    const std::function<std::unique_ptr<TapeMedium>(size_t, const ScsiTapeSpec&)>& media) {
    const DiskConfig& c = disks.config();
    std::vector<std::pair<int, int>> disk_targets;
    for (const DiskSpec& d : c.disks) {
        if (d.kind == DiskKind::scsi) disk_targets.emplace_back(d.slot, d.target);
    }
    std::vector<int> slots;
    for (const ScsiAdapterSpec& a : c.adapters) slots.push_back(a.slot);
    std::vector<ScsiTapeSpec> specs = read_scsi_tapes(m.profile(), disk_targets, slots);
    std::vector<TapeFault> faults = parse_tape_faults(m.profile());
    for (const TapeFault& f : faults) {
        // The floppy tape is not among the SCSI specs, so its name is let through here instead of
        // being refused as unknown.
        if (f.tape != kFloppyTapeName &&
            std::none_of(specs.begin(), specs.end(), [&](const ScsiTapeSpec& t) { return t.name == f.tape; }))
            m.profile().root().fail("faults.tape", "no tape \"" + f.tape + "\"");
    }
    for (size_t i = 0; i < specs.size(); ++i) {
        const ScsiTapeSpec& t = specs[i];
        disks.tapes_.push_back(std::make_unique<ScsiTape>(m, t, media(i, t), states->tapes[i],
                                                          tape_faults_of(faults, t.name), fault_counters));
        // The adapter gets a plain pointer while the DiskSet owns the tape. Growth of tapes_ moves
        // only the owning pointers, so those handed out earlier stay valid.
        for (ScsiAdapter* a : disks.adapters_) {
            if (a->spec().slot == t.slot) a->attach(t.target, disks.tapes_.back().get());
        }
    }
}

// Counts whole 512-byte blocks, so a file of 1300 bytes gives 2. A path that cannot be examined or
// is not a regular file gives -1, which differs from the 0 of an empty file.
int64_t disk_image_blocks(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return int64_t(st.st_size / 512);
}

// The order matters: SCSI disks must exist before the task-file emulation and the BIOS table take
// pointers to them.
DiskSet* install_disks(Machine& m, DiskStates* states,
                       const std::function<std::unique_ptr<DiskMedium>(size_t, const DiskSpec&)>& media) {
    DiskSet* set = m.add_device(std::make_unique<DiskSet>());
    const std::string dir = m.dir();
    set->config_ = read_disk_config(m.profile(), [&dir](const std::string& image) {
        return disk_image_blocks(image.empty() || image[0] == '/' ? image : dir + "/" + image);
    });
    // This refers to the copy inside the set, and the BIOS table keeps pointers to its entries, so
    // the disk list must not be resized after this point.
    const DiskConfig& c = set->config_;
    if (c.disks.size() > size_t(kMaxDisks)) m.profile().root().fail("disk", "at most 8 disks");
    // The count is checked before the loop below uses the adapter number as an index into
    // states->adapter.
    if (c.adapters.size() > size_t(kMaxScsiAdapters))
        m.profile().root().fail("slot", "at most 4 SCSI adapters");
    std::vector<DiskFault> faults = parse_disk_faults(m.profile());
    check_fault_places(m.profile(), c, faults);
    set->faults_ = faults;
    set->counters_ = &states->counters;

    // Runs parallel to c.disks; an entry stays null unless the disk is SCSI and an adapter sits in
    // its slot.
    std::vector<ScsiDisk*> by_spec(c.disks.size(), nullptr);
    for (size_t a = 0; a < c.adapters.size(); ++a) {
        const ScsiAdapterSpec& spec = c.adapters[a];
        auto* adapter = m.add_device(std::make_unique<ScsiAdapter>(
            m, &states->adapter[a], spec, faults_of_slot(faults, spec.slot), states->counters));
        adapter->claim_ports(m);
        set->adapters_.push_back(adapter);
        for (size_t i = 0; i < c.disks.size(); ++i) {
            const DiskSpec& d = c.disks[i];
            if (d.kind != DiskKind::scsi || d.slot != spec.slot) continue;
            set->scsi_disks_.push_back(
                std::make_unique<ScsiDisk>(d, media(i, d), states->adapter[a].sense[d.target],
                                           faults_of(faults, d.name), states->counters));
            by_spec[i] = set->scsi_disks_.back().get();
            adapter->attach(d.target, by_spec[i]);
        }
    }

    // Works by pointer distance, so it accepts only pointers into c.disks itself, not to a copy:
    // the third entry gives 2.
    auto index_of = [&](const DiskSpec* d) { return size_t(d - c.disks.data()); };
    bool tf = std::any_of(c.disks.begin(), c.disks.end(), [](auto& d) { return is_task_file(d.kind); });
    auto emulating =
        std::find_if(c.adapters.begin(), c.adapters.end(), [](auto& a) { return a.at_emulation; });
    // Real task-file disks take precedence. An adapter's AT emulation gets the controller only
    // when there are none, so the ports are claimed once.
    if (tf) {
        // A single ESDI slot gives the whole controller the ESDI personality, whatever other
        // task-file disks share it.
        bool esdi = !c.esdi_slots.empty();
        set->task_file_ = m.add_device(std::make_unique<TaskFileController>(
            m, &states->task_file, esdi ? TaskFilePersonality::esdi : TaskFilePersonality::at,
            states->counters));
        for (size_t i = 0; i < c.disks.size(); ++i) {
            const DiskSpec& d = c.disks[i];
            if (!is_task_file(d.kind)) continue;
            // Shared ownership, because both callbacks and u.medium keep the medium, and a
            // std::function needs captures that can be copied.
            std::shared_ptr<DiskMedium> dev = media(i, d);
            TaskFileUnit u;
            u.cylinders = d.cylinders;
            u.heads = d.heads;
            u.sectors = d.sectors;
            u.blocks = d.blocks();
            u.default_heads = d.heads;
            u.default_sectors = d.sectors;
            u.read = [dev](uint32_t lba, std::span<uint8_t> out) { return dev->read(lba, out); };
            u.write = [dev](uint32_t lba, std::span<const uint8_t> in) { return dev->write(lba, in); };
            u.medium = dev;
            u.faults = faults_of(faults, d.name);
            u.mfr_list = d.mfr_list;
            u.a0_header = d.a0_header;
            u.raw_sector_bytes = d.raw_sector_bytes;
            u.raw_track_bytes = d.raw_track_bytes;
            u.a0_words = d.a0_words;
            u.spare = d.kind == DiskKind::tf_esdi;
            set->task_file_->attach(d.unit, std::move(u));
        }
    } else if (emulating != c.adapters.end()) {
        set->task_file_ = m.add_device(std::make_unique<TaskFileController>(
            m, &states->task_file, TaskFilePersonality::adapter, states->counters));
        int unit = 0;
        for (const DiskSpec* d : adapter_drive_list(c)) {
            // Only the first emulating adapter counts, and only its first two disks in list order,
            // as units 0 and 1.
            if (d->slot != emulating->slot || unit > 1) continue;
            ScsiDisk* disk = by_spec[index_of(d)];
            TaskFileUnit u;
            // Widened before the addition, so a last LBA of FFFFFFFFh gives 100000000h blocks and
            // not 0.
            u.blocks = uint64_t(disk->last_lba()) + 1;
            u.default_heads = 16;
            u.default_sectors = 63;
            // These callbacks use the same ScsiDisk that the adapter addresses, so both paths
            // reach one medium. The set owns the disk and must outlive their use.
            u.read = [disk](uint32_t lba, std::span<uint8_t> out) { return disk->read_blocks(lba, out); };
            u.write = [disk](uint32_t lba, std::span<const uint8_t> in) {
                return disk->write_blocks(lba, in);
            };
            u.faults = faults_of(faults, d->name);
            set->task_file_->attach(unit++, std::move(u));
        }
    }
    // Claimed only once the units are attached; with neither task-file disks nor emulation there
    // is no controller and the ports stay free.
    if (set->task_file_) set->task_file_->claim_ports(m);

    // The list's order fixes each drive's position in bios_. Each entry refers to its disk in one
    // of three ways: an ESDI pointer, a SCSI pointer or a task-file unit number.
    for (const DiskSpec* d : bios_drive_list(c)) {
        BiosDrive b;
        b.spec = d;
        if (d->kind == DiskKind::mca_esdi) {
            set->esdi_disks_.push_back(std::make_unique<McaEsdiDisk>(
                *d, media(index_of(d), *d), faults_of(faults, d->name), states->counters));
            b.esdi = set->esdi_disks_.back().get();
            b.fdpt.cylinders = d->cylinders;
            b.fdpt.heads = d->heads;
            b.fdpt.sectors = d->sectors;
            b.fdpt.landing = d->cylinders;
            b.cmos_type = uint8_t(d->cmos_type);
        } else if (d->kind == DiskKind::scsi) {
            b.scsi = by_spec[index_of(d)];
            b.fdpt = scsi_bios_geometry(b.scsi->last_lba());
            // The type follows the position among all BIOS drives, not just the SCSI ones: 46 for
            // the first, 47 for the second, even if the first is of another kind.
            b.cmos_type = uint8_t(46 + set->bios_.size());
        } else {
            b.unit = d->unit;
            b.fdpt = d->fdpt;
            b.cmos_type = uint8_t(d->cmos_type);
        }
        set->bios_.push_back(b);
    }
    return set;
}

}  // namespace pcsim
