/*
 * Gives each drive letter a file system object when it is first asked for and keeps it for later
 * calls. An image drive gets a FAT volume over a block device; other drives get a host directory
 * wrapped in a guard. The guard consults the shared media state before it passes work on, because
 * a plain host directory has no notion of an empty drive or a write-protect tab. Callers therefore
 * see the same kinds of error from a directory as from a diskette.
 */
#include "platform/dos/drives.hpp"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/machine/machine.hpp"
#include "platform/storage/drive_media.hpp"
#include "platform/storage/media_path.hpp"

namespace pcsim::dos {
namespace {

using storage::DosError;
using storage::DosStamp;
using storage::FileRef;
using storage::FindEntry;
using storage::FindState;
using storage::FreeSpace;
using storage::Name83;
using storage::PathView;

// A host directory behind a diskette drive's door and write-protect tab.
class GuardedFs final : public storage::DriveFs {
  public:
    // Both objects are borrowed and must outlive the guard. Holding the media state by reference
    // means that a disk taken out or protected later is noticed at the next call.
    GuardedFs(storage::DriveFs& inner, storage::MediaState& media) : in_(inner), media_(media) {}

    DosError open(PathView p, FileRef& r) override {
        // A present medium is enough, as the call carries no access mode; on a protected disk it
        // is the later write that fails.
        if (DosError e = ready(); e != DosError::none) return e;
        return in_.open(p, r);
    }
    DosError create(PathView p, uint8_t a, DosStamp n, FileRef& r) override {
        // Checked before the host is touched, so a refused create leaves the directory as it was.
        if (DosError e = writable(); e != DosError::none) return e;
        return in_.create(p, a, n, r);
    }
    DosError create_new(PathView p, uint8_t a, DosStamp n, FileRef& r) override {
        if (DosError e = writable(); e != DosError::none) return e;
        return in_.create_new(p, a, n, r);
    }
    DosError read(FileRef& r, uint32_t pos, std::span<uint8_t> out, uint32_t& done) override {
        // Cleared before the check, so a refused read reports no bytes instead of whatever the
        // caller's variable held.
        done = 0;
        if (DosError e = ready(); e != DosError::none) return e;
        return in_.read(r, pos, out, done);
    }
    DosError write(FileRef& r, uint32_t pos, std::span<const uint8_t> in, uint32_t& done) override {
        done = 0;
        if (DosError e = writable(); e != DosError::none) return e;
        return in_.write(r, pos, in, done);
    }
    DosError set_size(FileRef& r, uint32_t size) override {
        if (DosError e = writable(); e != DosError::none) return e;
        return in_.set_size(r, size);
    }
    DosError close(FileRef& r, DosStamp n) override {
        // Only a file flagged as modified needs a writable medium; others can be closed with the
        // disk out. On a refusal the inner close is not reached and the record stays unchanged.
        if (r.flags & storage::file_flag::modified) {
            if (DosError e = writable(); e != DosError::none) return e;
        }
        return in_.close(r, n);
    }
    DosError remove(PathView p) override {
        if (DosError e = writable(); e != DosError::none) return e;
        return in_.remove(p);
    }
    DosError rename(PathView a, PathView b) override {
        if (DosError e = writable(); e != DosError::none) return e;
        return in_.rename(a, b);
    }
    DosError get_attributes(PathView p, uint8_t& a) override {
        if (DosError e = ready(); e != DosError::none) return e;
        return in_.get_attributes(p, a);
    }
    DosError set_attributes(PathView p, uint8_t a) override {
        if (DosError e = writable(); e != DosError::none) return e;
        return in_.set_attributes(p, a);
    }
    DosError make_dir(PathView p, DosStamp n) override {
        if (DosError e = writable(); e != DosError::none) return e;
        return in_.make_dir(p, n);
    }
    DosError remove_dir(PathView p) override {
        if (DosError e = writable(); e != DosError::none) return e;
        return in_.remove_dir(p);
    }
    DosError check_dir(PathView p) override {
        if (DosError e = ready(); e != DosError::none) return e;
        return in_.check_dir(p);
    }
    DosError find_first(PathView d, const Name83& pat, uint8_t a, FindState& s, FindEntry& out) override {
        if (DosError e = ready(); e != DosError::none) return e;
        return in_.find_first(d, pat, a, s, out);
    }
    DosError find_next(FindState& s, FindEntry& out) override {
        // Tested again at each step: a search begun with the disk in ends with not_ready once it
        // is taken out.
        if (DosError e = ready(); e != DosError::none) return e;
        return in_.find_next(s, out);
    }
    DosError get_label(std::string& l) override {
        if (DosError e = ready(); e != DosError::none) return e;
        return in_.get_label(l);
    }
    DosError set_label(std::string_view l, DosStamp n) override {
        if (DosError e = writable(); e != DosError::none) return e;
        return in_.set_label(l, n);
    }
    DosError delete_label() override {
        if (DosError e = writable(); e != DosError::none) return e;
        return in_.delete_label();
    }
    DosError free_space(FreeSpace& out) override {
        if (DosError e = ready(); e != DosError::none) return e;
        return in_.free_space(out);
    }
    // Passed on without a media check, as a bool has no room for a not_ready answer.
    bool corrupt() const override { return in_.corrupt(); }

  private:
    DosError ready() const { return media_.present ? DosError::none : DosError::not_ready; }
    DosError writable() const {
        // Absence comes first, so an empty drive reports not_ready even while its write-protect
        // flag is set.
        if (!media_.present) return DosError::not_ready;
        return media_.write_protected ? DosError::write_protect : DosError::none;
    }
    storage::DriveFs& in_;
    storage::MediaState& media_;
};

}  // namespace

// The objects made so far for one physical drive: device and fat for an image, host and guarded
// for a directory. Members are destroyed in reverse order, so the volume goes before its device
// and the guard before the directory it refers to; keep that order when adding fields.
struct Drives::Local {
    storage::DriveKind kind = storage::DriveKind::none;
    std::unique_ptr<storage::BlockDevice> device;
    std::unique_ptr<storage::FatVolume> fat;
    std::unique_ptr<storage::HostDirFs> host;
    std::unique_ptr<GuardedFs> guarded;
    // The path that host was built for, compared on later calls to notice a change.
    std::string host_path;
};

Drives::Drives(Machine& m) : m_(m) {}
// Defined here because unique_ptr can only destroy Local where the type is complete.
Drives::~Drives() = default;

bool Drives::exists(uint8_t drive) const {
    // Tells whether the letter names a drive, not whether a medium is in it: an empty drive
    // exists.
    return storage::drive_media(m_, drive) != nullptr;
}

// The pointer stays owned by this object. Ask again for each use and do not keep it, since a
// changed directory path replaces the objects behind it.
storage::DriveFs* Drives::fs(uint8_t drive) {
    storage::MediaState* media = storage::drive_media(m_, drive);
    if (!media) return nullptr;
    uint8_t phys = drive;
    // A sharing letter uses the slot of the drive it shares: if drive 1 shares drive 0, both work
    // through local_[0] and one set of cached objects.
    if (uint8_t s = storage::media_area(m_).drive[drive].shares; s != storage::kNoShare) phys = s;
    std::unique_ptr<Local>& l = local_[phys];
    if (!l) l = std::make_unique<Local>();
    storage::DriveKind kind = storage::drive_kind(m_, phys);
    if (kind == storage::DriveKind::image) {
        // Built once and then reused; the device is given the media state itself, so no path is
        // compared here as it is for directories.
        if (!l->fat) {
            l->device = std::make_unique<storage::BlockDevice>(*media, m_.dir());
            l->fat = std::make_unique<storage::FatVolume>(*l->device);
        }
        return l->fat.get();
    }
    std::string path = storage::media_host_path(m_.dir(), *media);
    if (!l->host || l->host_path != path) {
        // The guard holds a reference to the old directory object, so it must go before the next
        // line replaces that object.
        l->guarded.reset();
        l->host = std::make_unique<storage::HostDirFs>(path);
        l->guarded = std::make_unique<GuardedFs>(*l->host, *media);
        l->host_path = path;
    }
    return l->guarded.get();
}

std::string Drives::host_root(uint8_t drive) {
    storage::MediaState* media = storage::drive_media(m_, drive);
    if (!media || !media->present || storage::drive_kind(m_, drive) != storage::DriveKind::host_dir)
        return "";
    char buf[PATH_MAX];
    // realpath resolves links and fails for a path that does not exist, which also gives the empty
    // string. With a buffer supplied there is nothing to free.
    if (!::realpath(storage::media_host_path(m_.dir(), *media).c_str(), buf)) return "";
    return buf;
}

}  // namespace pcsim::dos
