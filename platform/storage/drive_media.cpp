/*
 * Keeps the machine's drives as records in its media area: one slot per letter, which either has
 * its own medium or gives the number of another letter or of a disk whose medium it uses.
 * setup_drives checks the profile, zeroes the area, then fills the disks, the drives and last the
 * sharing letters, since each step refers to the one before. Later lookups go through drive_media,
 * which follows those numbers. An insertion tests the host path before it touches the record, and
 * on success gives the new kind to all letters on that medium and records a trace event.
 */
#include "platform/storage/drive_media.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/machine/error.hpp"
#include "platform/machine/machine.hpp"
#include "platform/storage/diskette_side.hpp"
#include "platform/storage/image_format.hpp"
#include "platform/storage/media_path.hpp"

namespace pcsim::storage {
namespace {

// MediaArea is alignas(8) and is used in place inside the state, so an offset that is no multiple
// of 8 would misalign the records in it.
static_assert(offsetof(CoreState, media_area) % 8 == 0, "MediaState needs 8-byte alignment");

// A medium's path as the media area keeps it, and the host file it names now.
struct MediaPath {
    // The form stored in MediaState::image_path, so its length is what must fit there; `host`
    // serves for file checks and messages.
    std::string kept;
    std::string host;
};

// The host name is derived from the kept form, not from `path` itself, so the file tested now is
// the one the stored path leads to.
MediaPath media_path_of(Machine& m, const std::string& path) {
    std::string kept = kept_media_path(m.dir(), path);
    return {kept, media_host_path(m.dir(), kept)};
}

// An exact match with a diskette size gives that diskette's geometry; any other size gets 16 heads
// and 63 sectors per track. For example 20200 sectors give 20200 / 1008 = 20 cylinders, and the
// last 40 sectors count in total_sectors but in no cylinder. diskette_sized relies on the 16 heads
// to tell that no diskette matched.
storage::DiskGeometry geometry_of_size(uint64_t bytes) {
    using storage::DisketteSize;
    for (DisketteSize s : {DisketteSize::k360, DisketteSize::k720, DisketteSize::m1_2, DisketteSize::m1_44,
                           DisketteSize::m2_88}) {
        storage::DiskGeometry g = storage::diskette_geometry(s);
        // Widened before the multiplication so that the byte count is compared in 64 bits.
        if (uint64_t(g.total_sectors) * storage::kSectorSize == bytes) return g;
    }
    storage::DiskGeometry g;
    g.heads = 16;
    g.sectors_per_track = 63;
    g.total_sectors = uint32_t(bytes / storage::kSectorSize);
    g.cylinders = uint16_t(g.total_sectors / (16 * 63));
    return g;
}

// Clears the whole field first and copies at most one byte less than its size, so the path always
// ends in a zero, which media_area_damage demands. A longer path is cut.
void set_path(MediaState& media, const std::string& path) {
    std::memset(media.image_path, 0, sizeof media.image_path);
    std::memcpy(media.image_path, path.data(), std::min(path.size(), sizeof media.image_path - 1));
}

// Takes one letter of either case, with or without a colon, and returns 0 to 25: "b:" loses its
// colon, becomes 'B' and gives 1. A missing key reads as "" and is refused.
uint8_t letter_of(const ProfileTable& t, std::string_view key) {
    std::string s = t.get_string(key, "");
    if (s.size() == 2 && s[1] == ':') s.pop_back();
    // The cast to uint8_t matters: isalpha and toupper are undefined for negative char values.
    if (s.size() != 1 || !std::isalpha(uint8_t(s[0]))) t.fail(key, "expected a drive letter, A to Z");
    return uint8_t(std::toupper(uint8_t(s[0])) - 'A');
}

// Both refusals come before insert_medium, so a bad path leaves the record as it was. `error` may
// be null.
bool insert_image(MediaState& media, const MediaPath& path, bool wp, std::string* error) {
    struct stat st {};
    if (::stat(path.host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        if (error) *error = path.host + ": no such image";
        return false;
    }
    // A path exactly as long as the field is refused too, because its closing zero would not fit.
    if (path.kept.size() >= sizeof media.image_path) {
        if (error) *error = path.host + ": path too long";
        return false;
    }
    return storage::insert_medium(media, path.kept, geometry_of_size(uint64_t(st.st_size)), wp);
}

bool insert_dir(MediaState& media, const MediaPath& path, bool wp, std::string* error) {
    std::error_code ec;
    // The error_code form does not throw; a path that cannot be examined counts as no directory.
    if (!std::filesystem::is_directory(path.host, ec)) {
        if (error) *error = path.host + ": no such directory";
        return false;
    }
    if (path.kept.size() >= sizeof media.image_path) {
        if (error) *error = path.host + ": path too long";
        return false;
    }
    // A directory has no sectors to describe, so the geometry stays at its defaults;
    // media_area_damage tests geometry for image drives alone.
    return storage::insert_medium(media, path.kept, storage::DiskGeometry{}, wp);
}

// A diskette drive's image has the size of a diskette, and its side record passes its checks.
bool diskette_sized(const MediaPath& path, std::string* error) {
    struct stat st {};
    if (::stat(path.host.c_str(), &st) != 0) return true;  // insert_image names what is missing
    storage::DiskGeometry g = geometry_of_size(uint64_t(st.st_size));
    // Diskettes have two heads, while the fallback of geometry_of_size has 16, so this means that
    // no diskette size matched.
    if (g.heads != 2) {
        if (error) *error = path.host + ": its size fits no diskette";
        return false;
    }
    try {
        // Built just for the checks its constructor makes, which report by throwing, and dropped
        // at once.
        DisketteSide side(path.host, uint16_t(g.cylinders));
    } catch (const MachineError& e) {
        if (error) *error = e.what();
        return false;
    }
    return true;
}

// The kind of medium a drive takes for `path`: a diskette drive (A:, B:) takes an image or a host
// directory, whichever the path is; any other drive, or a path that is not there, keeps its kind.
DriveKind kind_for(Machine& m, uint8_t drive, const MediaPath& path) {
    std::error_code ec;
    // Keeping the kind for a missing path lets the insertion that follows name the missing file or
    // directory.
    if (!drive_removable(drive) || !std::filesystem::exists(path.host, ec)) return drive_kind(m, drive);
    return std::filesystem::is_directory(path.host, ec) ? DriveKind::host_dir : DriveKind::image;
}

// The drive's kind, and that of the letters sharing its medium.
void set_drive_kind(Machine& m, uint8_t drive, DriveKind kind) {
    MediaArea& a = media_area(m);
    // `root` is the letter that owns the medium. If B: shares A:, a change through either letter
    // gives root 0, and the loop updates both. One step is enough because a shared letter never
    // shares in turn.
    uint8_t root = a.drive[drive].shares != kNoShare ? a.drive[drive].shares : drive;
    for (uint8_t n = 0; n < 26; ++n) {
        if (n == root || a.drive[n].shares == root) a.drive[n].kind = uint8_t(kind);
    }
}

bool insert_as(MediaState& media, DriveKind kind, const MediaPath& at, bool wp, std::string* error) {
    if (kind == DriveKind::host_dir) return insert_dir(media, at, wp, error);
    return insert_image(media, at, wp, error);
}

}  // namespace

// Returns the first problem found. The magic is tested first, since without it the other fields
// mean nothing.
std::string media_area_damage(const MediaArea& area) {
    if (area.magic != kMediaAreaMagic) return "the drives' records are unknown";
    for (const DriveSlot& d : area.drive) {
        if (d.kind > uint8_t(DriveKind::host_dir)) return "a drive's kind is unknown";
        // The range test must precede the lookup it guards. Refusing a target that itself shares
        // keeps chains one step long, so the recursion in drive_media and drive_is_disk ends.
        if (d.shares != kNoShare && (d.shares >= 26 || area.drive[d.shares].shares != kNoShare))
            return "a drive shares no drive";
        const MediaState& md = d.media;
        if (!std::memchr(md.image_path, 0, sizeof md.image_path)) return "a drive's path is not ended";
        // An empty drive may have a zero geometry; one with an image present may not.
        if (d.kind == uint8_t(DriveKind::image) && md.present &&
            (md.heads == 0 || md.sectors_per_track == 0 || md.bytes_per_sector != kSectorSize))
            return "a drive's geometry is out of range";
    }
    return {};
}

MediaArea& media_area(Machine& m) {
    // Binding precedes the access here, so functions that come through media_area need no set
    // order among themselves for it.
    m.state().bind_area(Area::media, sizeof(MediaArea), "media");
    return m.state().area<MediaArea>(Area::media);
}

// Works in two passes: same_as targets are collected first and tested once all sections are read,
// so a letter may share a drive that appears further down.
void check_drive_sections(const Profile& profile) {
    bool given[26] = {};
    bool own_medium[26] = {};
    std::vector<std::pair<uint8_t, const ProfileTable*>> shares;
    // Held in a local because `shares` keeps pointers to its elements until the last loop.
    const std::vector<ProfileTable> tables = profile.root().tables("drive");
    for (const ProfileTable& t : tables) {
        t.check_keys({"letter", "dir", "image", "boot", "protect", "same_as", "disk"});
        const uint8_t n = letter_of(t, "letter");
        if (given[n]) t.fail("letter", "drive given twice");
        given[n] = true;
        // The results are dropped; setup_drives makes the same reads, so a value it would refuse
        // is met here first.
        t.get_bool("protect", false);
        t.get_bool("boot", false);
        if (t.has("same_as")) {
            if (t.has("dir") || t.has("image"))
                t.fail("same_as", "a drive that shares another has no medium of its own");
            shares.emplace_back(letter_of(t, "same_as"), &t);
            continue;
        }
        if (t.has("disk") && (t.has("dir") || t.has("image")))
            t.fail("disk", "a drive on a disk has no medium of its own");
        if (t.has("disk")) t.get_string("disk", "");
        if (t.has("dir") && t.has("image")) t.fail("dir", "give dir or image, not both");
        if (t.has("dir")) t.get_string("dir", "");
        if (t.has("image")) t.get_string("image", "");
        // Set for an empty drive and for one on a disk as well, but not for a sharing letter. So
        // with B: on A:, a C: that names B: is refused, as is a letter that names itself.
        own_medium[n] = true;
    }
    for (auto [to, t] : shares) {
        if (!own_medium[to])
            t->fail("same_as",
                    std::string("same_as names drive ") + char('A' + to) + ", which has no medium");
    }
}

namespace {

// The [[disk]] images as plain media of their blocks; the disk models check the sections in full.
std::vector<std::string> setup_disk_media(Machine& m, MediaArea& a) {
    // A name's position here equals its record's index in a.disk; setup_drives relies on that to
    // turn a name into a number.
    std::vector<std::string> names;
    for (const ProfileTable& t : m.profile().root().tables("disk")) {
        // Must come before the indexing below, which would otherwise run past the array.
        if (names.size() >= size_t(kMaxDiskMedia)) t.fail("name", "at most 8 disks");
        storage::MediaState& media = a.disk[names.size()];
        names.push_back(t.get_string("name", ""));
        const MediaPath path = media_path_of(m, t.get_string("image", ""));
        struct stat st {};
        if (::stat(path.host.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            path.kept.size() >= sizeof media.image_path) {
            // The disk still takes its slot, with a path but no medium, so the disks after it keep
            // their numbers.
            set_path(media, path.kept);
            continue;
        }
        storage::DiskGeometry g;
        g.total_sectors =
            uint32_t(std::min<uint64_t>(uint64_t(st.st_size) / storage::kSectorSize, UINT32_MAX));
        g.heads = 16;
        g.sectors_per_track = 63;
        // Limited rather than wrapped: 65536 cylinders' worth of sectors gives 65535, where a
        // plain cast would give 0.
        g.cylinders = uint16_t(std::min<uint32_t>(g.total_sectors / (16 * 63), 0xFFFF));
        storage::insert_medium(media, path.kept, g, false);
        // A medium that is there at power-on must not look like one that was just exchanged.
        media.changed = 0;
    }
    return names;
}

}  // namespace

void setup_drives(Machine& m) {
    check_drive_sections(m.profile());
    MediaArea& a = media_area(m);
    // Zero is DriveKind::none, so letters without a section end up as no drive.
    std::memset(static_cast<void*>(&a), 0, sizeof a);
    a.magic = kMediaAreaMagic;
    // Zero would name drive A: or the first disk, so "none" has to be written explicitly.
    for (DriveSlot& d : a.drive) d.shares = d.disk = kNoShare;
    std::vector<std::string> disks = setup_disk_media(m, a);
    std::vector<ProfileTable> tables = m.profile().root().tables("drive");
    // Resolved after the loop, when the kind of each target is known whatever the order of the
    // sections.
    std::vector<std::pair<uint8_t, uint8_t>> shares;
    for (const ProfileTable& t : tables) {
        uint8_t n = letter_of(t, "letter");
        DriveSlot& d = a.drive[n];
        bool wp = t.get_bool("protect", false);
        d.boot = t.get_bool("boot", false) ? 1 : 0;
        if (t.has("same_as")) {
            shares.emplace_back(n, letter_of(t, "same_as"));
            continue;
        }
        if (auto disk = t.find_string("disk")) {
            if (t.has("dir") || t.has("image")) t.fail("disk", "a drive on a disk has no medium of its own");
            auto at = std::find(disks.begin(), disks.end(), *disk);
            if (at == disks.end()) t.fail("disk", "no [[disk]] named \"" + *disk + "\"");
            d.kind = uint8_t(DriveKind::image);
            d.disk = uint8_t(at - disks.begin());
            continue;
        }
        if (auto dir = t.find_string("dir")) {
            const MediaPath path = media_path_of(m, *dir);
            std::error_code ec;
            // A failure is not reported here; insert_dir then finds no directory, and the drive
            // keeps its path without a medium.
            std::filesystem::create_directories(path.host, ec);
            d.kind = uint8_t(DriveKind::host_dir);
            if (!insert_dir(d.media, path, wp, nullptr)) set_path(d.media, path.kept);
        } else {
            d.kind = uint8_t(DriveKind::image);
            std::string image = t.get_string("image", "");
            if (!image.empty()) {
                const MediaPath path = media_path_of(m, image);
                std::string error;
                // When the size does not fit, insert_image is not run, so `error` still holds the
                // diskette's reason.
                bool fits = !drive_removable(n) || diskette_sized(path, &error);
                if (!fits || !insert_image(d.media, path, wp, &error)) {
                    set_path(d.media, path.kept);
                    std::fprintf(stderr, "pcsim: drive %c: %s; the drive stays empty\n", char('A' + n),
                                 error.c_str());
                }
            }
            // Set here also for a drive left empty, because insert_media takes the tab from the
            // record for the next medium.
            d.media.write_protected = wp ? 1 : 0;
        }
        d.media.changed = 0;
    }
    for (auto [n, to] : shares) {
        a.drive[n].kind = a.drive[to].kind;
        a.drive[n].shares = to;
    }
}

DriveKind drive_kind(Machine& m, uint8_t drive) {
    if (drive >= 26) return DriveKind::none;
    return DriveKind(media_area(m).drive[drive].kind);
}

MediaState* drive_media(Machine& m, uint8_t drive) {
    if (drive >= 26) return nullptr;
    MediaArea& a = media_area(m);
    DriveSlot& d = a.drive[drive];
    if (d.kind == uint8_t(DriveKind::none)) return nullptr;
    // Sharing is followed before the disk number, so a letter that shares a drive on a disk also
    // reaches the disk's record: B: on C:, with C: on disk 0, gives &a.disk[0].
    if (d.shares != kNoShare) return drive_media(m, d.shares);
    if (d.disk != kNoShare) return &a.disk[d.disk];
    return &d.media;
}

storage::MediaState* disk_media(Machine& m, size_t n) {
    // Not null for an index below the limit even if the profile has fewer disks; setup_drives
    // leaves such a record zeroed.
    return n < size_t(kMaxDiskMedia) ? &media_area(m).disk[n] : nullptr;
}

bool drive_is_disk(Machine& m, uint8_t drive) {
    if (drive >= 26) return false;
    const DriveSlot& d = media_area(m).drive[drive];
    if (d.shares != kNoShare) return drive_is_disk(m, d.shares);
    return d.disk != kNoShare;
}

// The lowest flagged letter wins if several are flagged, and a flag on a letter without a drive is
// passed over. With no drives at all the result is 0, the same as for A:.
uint8_t boot_drive(Machine& m) {
    MediaArea& a = media_area(m);
    for (uint8_t n = 0; n < 26; ++n) {
        if (a.drive[n].boot && a.drive[n].kind != uint8_t(DriveKind::none)) return n;
    }
    for (uint8_t n = 0; n < 26; ++n) {
        if (a.drive[n].kind != uint8_t(DriveKind::none)) return n;
    }
    return 0;
}

bool drive_removable(uint8_t drive) {
    return drive < 2;
}

bool insert_media(Machine& m, uint8_t drive, const std::string& path, std::string* error) {
    // Tested first, because drive_media would return the disk's own record here and the insertion
    // would replace its medium.
    if (drive_is_disk(m, drive)) {
        if (error) *error = std::string("drive ") + char('A' + drive) + ": is a fixed disk";
        return false;
    }
    MediaState* media = drive_media(m, drive);
    if (!media) {
        if (error) *error = std::string("no drive ") + char('A' + drive) + ":";
        return false;
    }
    const MediaPath at = media_path_of(m, path);
    // The tab stays with the drive: it is read before the insertion and handed to the new medium.
    bool wp = media->write_protected != 0;
    DriveKind kind = kind_for(m, drive, at);
    if (drive_removable(drive) && kind == DriveKind::image && !diskette_sized(at, error)) return false;
    bool ok = insert_as(*media, kind, at, wp, error);
    // Done after success only, so a refused path leaves the old medium with its old kind.
    if (ok) set_drive_kind(m, drive, kind);
    if (ok) m.trace().record(m.now(), TraceKind::media, drive, uint32_t(input::KeyEventKind::InsertMedia));
    return ok;
}

bool media_fits(Machine& m, uint8_t drive, const std::string& path, std::string* error) {
    const MediaState* media = drive_media(m, drive);
    if (!media) {
        if (error) *error = std::string("no drive ") + char('A' + drive) + ":";
        return false;
    }
    // The insertion runs on this copy, which is then dropped, so the drive's record, its kind and
    // the trace stay untouched.
    MediaState scratch = *media;
    const MediaPath at = media_path_of(m, path);
    DriveKind kind = kind_for(m, drive, at);
    if (drive_removable(drive) && kind == DriveKind::image && !diskette_sized(at, error)) return false;
    return insert_as(scratch, kind, at, false, error);
}

void eject_media(Machine& m, uint8_t drive) {
    if (drive_is_disk(m, drive)) return;
    if (MediaState* media = drive_media(m, drive)) {
        storage::eject_medium(*media);
        m.trace().record(m.now(), TraceKind::media, drive, uint32_t(input::KeyEventKind::EjectMedia));
    }
}

void set_write_protect(Machine& m, uint8_t drive, bool on) {
    // The record may be shared, so setting the tab through B: also sets it for the A: it shares.
    if (MediaState* media = drive_media(m, drive)) {
        media->write_protected = on ? 1 : 0;
        ++media->events;
        m.trace().record(m.now(), TraceKind::media, drive, uint32_t(input::KeyEventKind::WriteProtect));
    }
}

bool apply_media_event(Machine& m, const input::KeyScriptEvent& event, std::string_view path) {
    switch (input::KeyEventKind(event.kind)) {
        case input::KeyEventKind::InsertMedia:
            return insert_media(m, event.drive, std::string(path));
        case input::KeyEventKind::EjectMedia:
            // eject_media returns nothing, so a letter without a drive has to be found out here to
            // give false.
            if (!drive_media(m, event.drive)) return false;
            eject_media(m, event.drive);
            return true;
        case input::KeyEventKind::WriteProtect:
            if (!drive_media(m, event.drive)) return false;
            set_write_protect(m, event.drive, event.arg != 0);
            return true;
        default:
            return false;
    }
}

}  // namespace pcsim::storage
