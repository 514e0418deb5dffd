/*
 * Builds a machine from its directory and brings it to the point where a run can start.
 * Session::open takes the lock, loads the profile, opens or creates the state file, installs the
 * devices and system software, powers on a new machine and, for the root session, checks the state
 * and begins the run. The medium classes join the emulated disks, diskettes and SCSI tapes to
 * their image files. They open side records or tape images when first needed, and share media
 * records and serials with the rest of the machine, so those must outlive them.
 */
#include "platform/runtime/session.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/bios/install.hpp"
#include "platform/bios/key_script_feed.hpp"
#include "platform/bios/rom.hpp"
#include "platform/devices/cmos_image.hpp"
#include "platform/devices/device_states.hpp"
#include "platform/devices/diskettes.hpp"
#include "platform/devices/disks.hpp"
#include "platform/devices/install.hpp"
#include "platform/devices/rtc.hpp"
#include "platform/dos/dos.hpp"
#include "platform/drives/disk_sides.hpp"
#include "platform/drives/drive_provision.hpp"
#include "platform/machine/error.hpp"
#include "platform/mouse/mouse.hpp"
#include "platform/runtime/cartridge_medium.hpp"
#include "platform/runtime/media_binding.hpp"
#include "platform/runtime/script_item_sinks.hpp"
#include "platform/runtime/shared_image.hpp"
#include "platform/runtime/snapshots.hpp"
#include "platform/storage/block_device.hpp"
#include "platform/storage/disk_side.hpp"
#include "platform/storage/diskette_side.hpp"
#include "platform/storage/drive_media.hpp"
#include "platform/storage/media_path.hpp"
#include "platform/storage/tape_image.hpp"

namespace pcsim {

namespace {

// A SCSI tape's cartridge: its tape image, opened when first reached (a missing image is no
// cartridge; a damaged one refuses the run, naming its file).
class StorageTapeMedium : public TapeMedium {
  public:
    // The serial pointer refers to a field in the machine's device state, which has to stay in
    // place as long as this medium exists.
    StorageTapeMedium(std::string path, uint32_t* serial) : image_(std::move(path), serial) {}
    bool present() override { return image() && image_->cartridge().present; }
    bool write_protected() override { return image() && image_->cartridge().protect; }
    uint8_t medium_type() override { return image() ? image_->cartridge().medium_type : 0; }
    uint32_t changes() override { return image() ? image_->cartridge().changes : 0; }
    uint32_t end_of_data() override { return image() ? image_->cartridge().end_of_data : 0; }
    // Without an image the tape answers as an empty drive: false or 0 for the other queries, but
    // 512 here, so a caller still gets a block length that is not zero.
    uint32_t block_length() override { return image() ? image_->cartridge().block_length : 512; }
    bool is_filemark(uint32_t at) override { return image() && image_->is_filemark(at); }
    uint32_t next_filemark(uint32_t from) override { return image() ? image_->next_filemark(from) : 0; }
    bool read_block(uint32_t at, std::span<uint8_t> out) override {
        return image() && image_->read_block(at, out);
    }
    bool write_blocks(uint32_t at, std::span<const uint8_t> data, uint32_t block_length,
                      uint8_t density) override {
        // The && keeps wrote() from running when there is no image. Once a write has been tried,
        // wrote() runs whether it succeeded or not.
        return image() && wrote(image_->write_blocks(at, data, block_length, density));
    }
    bool write_filemarks(uint32_t at, uint32_t count) override {
        return image() && wrote(image_->write_filemarks(at, count));
    }
    bool erase(uint32_t from) override { return image() && wrote(image_->erase(from)); }

  private:
    storage::TapeImage* image() { return image_.get(); }
    // Tells the shared image that a write was attempted, then passes the write's own result
    // through, so callers can wrap a write in it without losing the outcome.
    bool wrote(bool ok) {
        image_.wrote();
        return ok;
    }

    SharedImage<storage::TapeImage> image_;
};

// A disk's medium: the record in the media area that DOS's drive shares, and the image's side
// record, read when the image is first reached (a damaged one refuses the run, naming its file).
class StorageDiskMedium : public DiskMedium {
  public:
    // The medium kind and geometry are worked out once from the spec. The MediaState is held by
    // reference, so a change to the drive's record is seen on the next call without rebuilding
    // this object.
    StorageDiskMedium(storage::MediaState& media, const DiskSpec& spec, const std::string& machine_dir)
        : media_(media),
          dev_(media, machine_dir),
          machine_dir_(machine_dir),
          kind_(drives::side_medium(spec.kind)),
          geometry_(drives::side_geometry(spec)) {}
    bool present() const override { return dev_.present(); }
    bool read(uint32_t lba, std::span<uint8_t> out) override {
        return dev_.read(lba, out) == storage::IoStatus::ok;
    }
    bool write(uint32_t lba, std::span<const uint8_t> in) override {
        return dev_.write(lba, in) == storage::IoStatus::ok;
    }
    std::vector<DiskIdSlot> id_table(uint32_t cylinder, uint32_t head) override {
        std::vector<DiskIdSlot> out;
        if (!side()) return out;
        for (const storage::SideIdSlot& s : side_->id_table(cylinder, head))
            out.push_back({s.flag, s.cylinder, s.head, s.sector});
        return out;
    }
    // The result says whether a side record could be reached, not what it held for this sector:
    // sector_data's outcome is not passed on.
    bool read_kept(uint32_t cylinder, uint32_t head, uint8_t id, std::span<uint8_t> out) override {
        if (!side()) return false;
        side_->sector_data(cylinder, head, id, out);
        return true;
    }
    bool write_kept(uint32_t cylinder, uint32_t head, uint8_t id, std::span<const uint8_t> in) override {
        if (!side() || dev_.write_protected()) return false;
        side_->set_sector_data(cylinder, head, id, in);
        return true;
    }
    bool lba_healed(uint32_t lba) override { return side() && side_->lba_healed(lba); }
    bool track_healed(uint32_t cylinder, uint32_t head) override {
        return side() && side_->track_healed(cylinder, head);
    }
    bool set_id_table(uint32_t cylinder, uint32_t head, std::span<const DiskIdSlot> slots) override {
        if (!side() || dev_.write_protected()) return false;
        std::vector<storage::SideIdSlot> out;
        for (const DiskIdSlot& d : slots) out.push_back({d.flag, d.head, d.cylinder, d.sector, 2});
        side_->set_id_table(cylinder, head, out);
        return true;
    }
    bool heal_track(uint32_t cylinder, uint32_t head) override {
        return heal({uint8_t(storage::HealedWhere::track), {}, cylinder, head});
    }
    bool heal_lba(uint32_t lba) override { return heal({uint8_t(storage::HealedWhere::lba), {}, lba, 0}); }
    bool heal_disk() override { return heal({uint8_t(storage::HealedWhere::disk), {}, 0, 0}); }
    std::vector<uint32_t> grown_list() override {
        return side() ? side_->grown_list() : std::vector<uint32_t>{};
    }
    // An empty optional means no map is available, which a caller can tell apart from a map with
    // no entries.
    std::optional<std::vector<uint32_t>> secondary_map() override {
        return side() ? side_->secondary_map() : std::nullopt;
    }
    bool set_secondary_map(std::span<const uint32_t> rbas) override {
        if (!side() || dev_.write_protected()) return false;
        side_->set_secondary_map(rbas);
        return true;
    }
    bool set_grown_list(std::span<const uint32_t> lbas) override {
        if (!side() || dev_.write_protected()) return false;
        side_->set_grown_list(lbas);
        return true;
    }

  private:
    // Records a repaired place in the side record, without repeating one already covered.
    // heal_lba(500) arrives with a = 500 and b = 0, so lba_healed(500) decides whether an entry is
    // added; a track is looked up by cylinder in a and head in b. A whole-disk heal has no such
    // lookup and is added each time. True means the place is healed, even if nothing new was
    // written; false means no side record or a write-protected disk.
    bool heal(const storage::SideHealed& place) {
        if (!side() || dev_.write_protected()) return false;
        bool have = place.where == uint8_t(storage::HealedWhere::lba) ? side_->lba_healed(place.a)
                    : place.where == uint8_t(storage::HealedWhere::track)
                        ? side_->track_healed(place.a, place.b)
                        : false;
        if (!have) side_->add_healed(place);
        return true;
    }
    // Gives the side record of the image now in the drive, or null when the drive is empty or its
    // record names no image. Callers test this before using side_, because the call is also what
    // opens or replaces it.
    storage::DiskSide* side() {
        if (!dev_.present() || !media_.image_path[0]) return nullptr;
        // The host path is worked out on each call and compared with the one side_ was opened for.
        // When the image changes, the old record is dropped and the new one opened; otherwise
        // sector IDs and defect lists of the former disk would be applied to the new one.
        if (std::string image = storage::media_host_path(machine_dir_, media_);
            !side_ || side_image_ != image) {
            side_image_ = image;
            side_ = std::make_unique<storage::DiskSide>(side_image_, kind_, geometry_, &media_.side_serial);
        }
        return side_.get();
    }

    storage::MediaState& media_;
    storage::BlockDevice dev_;
    const std::string machine_dir_;
    storage::SideMedium kind_;
    storage::SideDiskGeometry geometry_;
    std::string side_image_;
    std::unique_ptr<storage::DiskSide> side_;
};

// A sector ID as the side record keeps it.
storage::DisketteId side_id(const FdcId& id) {
    return {id.c, id.h, id.r, id.n};
}

// A diskette drive's medium: the drive's record in the media area, an image or a host directory.
class StorageDisketteMedium : public DisketteMedium {
  public:
    // Nothing is looked up yet: the media record, block device and side record are each fetched at
    // first use, so the object can be made before the drive's record is needed.
    StorageDisketteMedium(Machine& m, uint8_t drive) : m_(m), drive_(drive) {}
    Kind kind() override { return seen().kind; }
    bool write_protected() override { return media() && media()->write_protected; }
    uint32_t events() override { return media() ? media()->events : 0; }
    uint16_t cylinders() override { return media() ? media()->cylinders : 0; }
    uint16_t sectors_per_track() override { return media() ? media()->sectors_per_track : 0; }
    // Sectors are read a track at a time and kept until the medium, its generation or its events move.
    bool read(uint32_t lba, std::span<uint8_t> out) override {
        storage::BlockDevice* d = device();
        if (!d) return false;
        // Only requests of exactly one sector go through the track copy; other sizes are read
        // directly. With sectors 18 to 35 held, a read of 20 copies from offset 2 * kSectorSize.
        if (out.size() == storage::kSectorSize && cached(d, lba)) {
            std::memcpy(out.data(), track_.data() + size_t(lba - track_lba_) * storage::kSectorSize,
                        out.size());
            return true;
        }
        // A successful fill leaves the wanted sector in the copy, so the repeated read is served
        // by the branch above and goes no deeper. If the fill fails, the single sector is still
        // tried on its own, so one bad sector does not cost the whole track.
        if (out.size() == storage::kSectorSize && fill_track(d, lba)) return read(lba, out);
        return d->read(lba, out) == storage::IoStatus::ok;
    }
    bool write(uint32_t lba, std::span<const uint8_t> in) override {
        storage::BlockDevice* d = device();
        if (!d) return false;
        // Receives the generation as it stood before this write. The check below needs that one,
        // since the device's current generation may already reflect the write itself.
        uint32_t before = 0;
        bool ok = d->write(lba, in, &before) == storage::IoStatus::ok;
        uint32_t sectors = uint32_t(in.size() / storage::kSectorSize);
        // The track copy is patched only if nothing else changed the image since it was filled and
        // both the first and last written sectors lie in it. With 18 to 35 held, writing 3 sectors
        // at 34 ends at 36, so the copy is dropped instead. A failed write drops it too, because
        // what reached the image is then unknown.
        if (ok && before == track_generation_ && cached(d, lba, before) &&
            cached(d, lba + sectors - 1, before)) {
            std::memcpy(track_.data() + size_t(lba - track_lba_) * storage::kSectorSize, in.data(),
                        in.size());
            // Adopting the new generation keeps the patched copy valid; without this the next read
            // would fill the track again.
            track_generation_ = d->generation();
        } else {
            track_.clear();
        }
        return ok;
    }

    // No image in the drive and no track kept in the side record both give an empty result. The
    // four ID bytes are in the order c, h, r, n, the same order side_id uses on the way back.
    std::optional<Track> track(int cylinder, int head) override {
        storage::DisketteSide* s = side();
        std::optional<storage::DisketteTrack> t = s ? s->track(cylinder, head) : std::nullopt;
        if (!t) return std::nullopt;
        Track out{t->formatted, FdcRate(t->rate), {}, t->filler};
        for (const auto& id : t->ids) out.ids.push_back({id[0], id[1], id[2], id[3]});
        return out;
    }
    void set_track(int cylinder, int head, const std::optional<Track>& t) override {
        storage::DisketteSide* s = side();
        if (!s) return;
        if (!t) {
            s->set_track(cylinder, head, std::nullopt);
            return;
        }
        storage::DisketteTrack d{t->formatted, uint8_t(t->rate), {}, t->filler};
        for (const FdcId& id : t->ids) d.ids.push_back(side_id(id));
        s->set_track(cylinder, head, d);
    }
    std::optional<std::vector<uint8_t>> sector(int cylinder, int head, const FdcId& id) override {
        storage::DisketteSide* s = side();
        return s ? s->sector(cylinder, head, side_id(id)) : std::nullopt;
    }
    bool set_sector(int cylinder, int head, const FdcId& id, std::span<const uint8_t> data) override {
        storage::DisketteSide* s = side();
        if (!s) return false;
        s->set_sector(cylinder, head, side_id(id), data);
        return true;
    }

    // Read again only when the side record has changed since.
    const std::vector<Fault>& faults() override {
        const Seen& now = seen();
        if (now.kind != Kind::image) {
            faults_.clear();
            faults_serial_.reset();
            return faults_;
        }
        // The serial is compared as a plain value with the one the list was read at. An unset
        // faults_serial_ matches no serial, so a medium change, which resets it, forces a fresh
        // read.
        if (faults_serial_ == uint32_t(now.media->side_serial)) return faults_;
        storage::DisketteSide* s = side();
        faults_.clear();
        // An image without a side record on the host has no faults, and the list stays empty. The
        // serial is still noted below, so this answer is kept as well.
        if (s->record().exists())
            for (const storage::DisketteSide::Fault& f : s->faults())
                faults_.push_back({f.text, f.left, f.healed});
        faults_serial_ = uint32_t(now.media->side_serial);
        return faults_;
    }
    void count_fault(size_t n) override {
        if (storage::DisketteSide* s = side()) s->count_fault(n);
    }

  private:
    // The drive's record lies where the power-on laid out the media area, for the machine's life.
    storage::MediaState* media() {
        // A null answer is not kept: the lookup is made again on the next call until it gives a
        // record.
        if (!media_) media_ = storage::drive_media(m_, drive_);
        return media_;
    }
    storage::MediaState* media_ = nullptr;
    // The drive's record as its last media event left it: what is in the drive changes only with one.
    struct Seen {
        storage::MediaState* media = nullptr;
        uint8_t events = 0;
        bool valid = false;
        Kind kind = Kind::none;
    };
    // Compares the drive's record and event count with those last seen and, on a difference, works
    // out the kind afresh. side_ and the fault serial are dropped at the same time, since both
    // belong to the former medium. Methods that use the side record must come through here, which
    // side() does. A present medium that is not an image becomes Kind::unreadable, and no record
    // or no medium becomes Kind::none.
    const Seen& seen() {
        storage::MediaState* md = media();
        if (!seen_.valid || seen_.media != md || (md && md->events != seen_.events)) {
            seen_ = {md, uint8_t(md ? md->events : 0), true, Kind::none};
            if (md && md->present)
                seen_.kind = storage::drive_kind(m_, drive_) == storage::DriveKind::image ? Kind::image
                                                                                          : Kind::unreadable;
            side_.reset();
            faults_serial_.reset();
        }
        return seen_;
    }
    // The path is not compared here as it is for disks: seen() has already dropped side_ if a
    // media event came in, so an existing one still fits the drive.
    storage::DisketteSide* side() {
        const Seen& s = seen();
        if (s.kind != Kind::image) return nullptr;
        if (!side_)
            side_ =
                std::make_unique<storage::DisketteSide>(storage::media_host_path(m_.dir(), *s.media),
                                                        uint16_t(s.media->cylinders), &s.media->side_serial);
        return side_.get();
    }
    Seen seen_;
    std::unique_ptr<storage::DisketteSide> side_;
    std::vector<Fault> faults_;
    std::optional<uint32_t> faults_serial_;  // the side record's serial faults_ was read at
    storage::BlockDevice* device() {
        storage::MediaState* m = media();
        if (!m) return nullptr;
        // A block device is bound to one media record. If the record's address changes, the device
        // is rebuilt, and the track copy read through the old one goes with it.
        if (!dev_ || &dev_->media() != m) {
            dev_ = std::make_unique<storage::BlockDevice>(*m, m_.dir());
            track_.clear();
        }
        return dev_.get();
    }
    bool cached(storage::BlockDevice* d, uint32_t lba) { return cached(d, lba, d->generation()); }
    // Three things must hold: the image has the generation the copy was taken at, no media event
    // has come since, and the sector lies in the copied range. The empty test comes first because
    // the other fields start at 0 and could match by chance. The test lba >= track_lba_ must
    // precede the subtraction, which is unsigned and would wrap.
    bool cached(storage::BlockDevice* d, uint32_t lba, uint32_t generation) {
        return !track_.empty() && generation == track_generation_ && d->media().events == track_events_ &&
               lba >= track_lba_ && lba - track_lba_ < track_.size() / storage::kSectorSize;
    }
    bool fill_track(storage::BlockDevice* d, uint32_t lba) {
        uint32_t spt = d->media().sectors_per_track;
        // Zero sectors per track would divide by zero below, and a sector past the end would make
        // the subtraction from total_sectors wrap.
        if (!spt || lba >= d->total_sectors()) return false;
        // Rounds down to the start of the track and cuts the count at the end of the image. With
        // 18 sectors a track and 100 in all, sector 95 gives first = 90 and count = min(18, 10) =
        // 10.
        uint32_t first = lba / spt * spt;
        uint32_t count = std::min(spt, d->total_sectors() - first);
        track_.resize(size_t(count) * storage::kSectorSize);  // the read fills it whole
        if (d->read(first, track_) != storage::IoStatus::ok) {
            track_.clear();
            return false;
        }
        track_lba_ = first;
        track_generation_ = d->generation();
        track_events_ = d->media().events;
        return true;
    }
    Machine& m_;
    uint8_t drive_;
    std::unique_ptr<storage::BlockDevice> dev_;
    std::vector<uint8_t> track_;
    uint32_t track_lba_ = 0, track_generation_ = 0, track_events_ = 0;
};

// The absent setting means "real". There is no return after fail, so this relies on fail not
// coming back.
ClockMode clock_mode_from(const Profile& p) {
    std::string mode = p.root().get_string("clock.mode", "real");
    if (mode == "real") return ClockMode::real;
    if (mode == "virtual") return ClockMode::virtual_time;
    p.root().fail("clock.mode", "expected \"real\" or \"virtual\", not \"" + mode + "\"");
}

// The profile as the power-on reads it, refused the same way whichever verb opens the machine: a
// machine made or booted with it earlier may have been edited since.
void check_profile(const Profile& profile) {
    storage::check_drive_sections(profile);
    check_identification(profile);
    // The CMOS image is built only for the errors that building it can raise; the bytes are thrown
    // away.
    uint8_t cmos[128] = {};
    cmos_power_on_image(profile, cmos, 2000);
}

// A state whose header is intact can still hold fields that would send the code round for ever or
// past its tables; such a state is refused before anything runs on it.
void refuse_damaged_state(Machine& m, const std::string& path) {
    std::string damage = m.state_damage();
    if (damage.empty()) damage = input::store_damage(key_script_store(m));
    if (damage.empty()) damage = storage::media_area_damage(storage::media_area(m));
    if (!damage.empty()) {
        throw MachineError(path + ": the machine's state is damaged (" + damage +
                           "); make the machine again with 'pcsim new'");
    }
    // The disks' side records, read once so that a damaged one stops the run before it starts.
    if (const DiskSet* set = m.find_device<DiskSet>()) {
        const std::vector<DiskSpec>& disks = set->config().disks;
        for (size_t i = 0; i < disks.size(); ++i) {
            const storage::MediaState* media = storage::disk_media(m, i);
            // Each DiskSide made here is a temporary that is gone at once; only a refusal while it
            // reads the record matters. Empty drives and disks without an image path have nothing
            // to read.
            if (media && media->present && media->image_path[0])
                storage::DiskSide(storage::media_host_path(m.dir(), *media),
                                  drives::side_medium(disks[i].kind), drives::side_geometry(disks[i]));
        }
    }
}

}  // namespace

// Opens the machine in a fixed order: lock, profile, state, devices, software, then the start of
// the run. A throw on the way destroys the half-built session, and opened_ is still false then, so
// its destructor leaves the clock alone.
std::unique_ptr<Session> Session::open(const SessionOptions& options) {
    std::unique_ptr<Session> s(new Session());
    s->paths_ = resolve_machine(options.machine_dir);
    std::error_code ec;
    if (!std::filesystem::exists(s->paths_.profile(), ec)) {
        if (!options.create_if_missing)
            throw MachineError(s->paths_.dir + ": no machine here (no machine.toml)");
        create_machine_dir(s->paths_, "");
        drives::provision_drives(s->paths_, Profile::load(s->paths_.profile()));
    }
    s->lock_ = std::make_unique<MachineLock>(s->paths_);
    Profile profile = Profile::load(s->paths_.profile());
    if (!s->lock_->inherited()) check_profile(profile);
    // value_or evaluates its argument first, so a bad clock.mode in the profile is refused even
    // when the options name a clock mode.
    ClockMode mode = options.clock.value_or(clock_mode_from(profile));

    // Looked up after the lock is taken, so the choice between creating and opening the state file
    // is made under the lock.
    bool fresh = !std::filesystem::exists(s->paths_.state(), ec);
    StateFile state = fresh ? StateFile::create(s->paths_.state(), profile.memory_size())
                            : StateFile::open(s->paths_.state());
    if (state.memory_size() != profile.memory_size()) {
        throw MachineError(s->paths_.profile() +
                           ": the memory size differs from the machine's state; make the "
                           "machine again with 'pcsim new'");
    }
    // State and profile are moved into the machine here; from this point they are reached through
    // m, and the locals must not be used.
    s->machine_ = std::make_unique<Machine>(std::move(state), std::move(profile), s->paths_.dir);
    Machine& m = *s->machine_;
    install_devices(m);
    DiskSet* disks = install_disks(
        m, &m.state().area<DeviceStates>(Area::devices).disks, [&m](size_t n, const DiskSpec& d) {
            return std::make_unique<StorageDiskMedium>(*storage::disk_media(m, n), d, m.dir());
        });
    install_scsi_tapes(
        m, *disks, &m.state().area<DeviceStates>(Area::devices).disks,
        &m.state().area<DeviceStates>(Area::devices).tape_faults, [&m](size_t n, const ScsiTapeSpec& t) {
            // An image path starting with "/" is used as it stands, and any other is taken from
            // the machine's directory: "t.img" becomes the directory, "/" and "t.img".
            std::string path = t.image[0] == '/' ? t.image : m.dir() + "/" + t.image;
            return std::make_unique<StorageTapeMedium>(
                path, tape_side_serial(m.state().area<DeviceStates>(Area::devices).disks.tapes[n]));
        });
    DisketteStates& diskettes = m.state().area<DeviceStates>(Area::devices).diskettes;
    Fdc765* fdc = install_diskettes(
        m, &diskettes, [&m](int unit) { return std::make_unique<StorageDisketteMedium>(m, uint8_t(unit)); });
    // The floppy tape hangs on the diskette controller, so install_diskettes has to come first to
    // supply fdc. It keeps its state beside the diskettes' but shares the fault area with the SCSI
    // tapes.
    install_floppy_tape(m, *fdc, &diskettes.tape, &m.state().area<DeviceStates>(Area::devices).tape_faults,
                        [&diskettes](const std::string& path) {
                            return make_cartridge_medium(path, floppy_tape_side_serial(diskettes.tape));
                        });
    install_bios(m);
    install_mouse(m);
    dos::install_dos(m);
    add_script_item_sinks(m);
    s->binding_ = std::make_unique<MachineBinding>(m);
    if (const char* dir = std::getenv(kSnapshotsVariable); dir && *dir) install_snapshot_writer(m, dir);

    // First power-on of a new state. The costs per port access and per call are copied from the
    // profile only now, so later edits to those two settings do not reach an existing machine
    // through this block. The flag is set last, once the power-on and the recording of the
    // directory have returned.
    if (!m.state().header().initialised) {
        ClockState& c = m.core().clock;
        c.port_cost_ns = uint32_t(m.profile().root().get_int("clock.port_cost_ns", 1000));
        c.call_cost_ns = uint32_t(m.profile().root().get_int("clock.call_cost_ns", 1000));
        // Machine time starts at 0, so a virtual-time machine behaves the same on every run.
        m.clock().start_at_zero(mode);
        m.trace().set_enabled(true);
        m.core().procs.current = 0xFF;
        s->power_on();
        record_machine_dir(m);
        m.state().header().initialised = 1;
    }
    if (s->is_root()) {
        refuse_damaged_state(m, s->paths_.state());
        bind_media_to_machine_dir(m, options.read_only);
        // A power cut left the machine off; a look that changes nothing leaves it so.
        if ((m.core().run_flags & kRunPowerCut) && !options.read_only) {
            m.core().run_flags &= ~uint32_t(kRunPowerCut);
            s->power_on();
        }
        m.clock().resume();
        m.clock().set_mode(mode);
        // The battery-backed clock ran on while the machine was off; virtual runs start where the
        // last one left the clock, so they repeat.
        if (mode == ClockMode::real) {
            if (Rtc* rtc = m.find_device<Rtc>())
                rtc->shift_calendar(m.clock().wall_since_save() / int64_t(kNsPerSec));
        }
        // A look at a machine the power left off starts no run: its memory holds no BIOS or DOS.
        if (!(m.core().run_flags & kRunPowerCut)) s->begin_run();
    }
    m.reschedule();
    s->opened_ = true;
    return s;
}

// Clears the process and stub tables left by the last run before the devices and DOS are told of
// the new one. The current process is set after the tables are cleared, since the clearing would
// otherwise overwrite it.
void Session::begin_run() {
    Machine& m = *machine_;
    m.core().procs = {};
    m.core().procs.current = 0xFF;
    m.core().stubs = {};
    m.begin_run_devices();
    dos::dos_begin_run(m);
}

void Session::power_on() {
    start_again(false);
}

void Session::reset() {
    start_again(true);
}

// Power-on and reset differ only in how the devices are started; BIOS, mouse and DOS are then set
// up in the same order. The reschedule comes last, after all of them have set their state.
void Session::start_again(bool reset) {
    Machine& m = *machine_;
    if (reset)
        m.reset_devices();
    else
        m.power_on_devices();
    bios_power_on(m);
    mouse_power_on(m);
    dos::dos_power_on(m);
    m.reschedule();
}

Session::~Session() {
    // Only the root session of a completed open saves the clock. opened_ is tested first, because
    // machine_ may still be null if open failed early. The next real-time run measures the time
    // away from this save.
    if (opened_ && is_root()) machine_->clock().save();
}

}  // namespace pcsim
