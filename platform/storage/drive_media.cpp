#include "platform/storage/drive_media.hpp"

#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <filesystem>

#include "platform/machine/machine.hpp"
#include "platform/storage/image_format.hpp"

namespace pcsim::storage {
namespace {

static_assert(offsetof(CoreState, media_area) % 8 == 0, "MediaState needs 8-byte alignment");

std::string from_machine_dir(Machine& m, const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    return m.dir() + "/" + path;
}

storage::DiskGeometry geometry_of_size(uint64_t bytes) {
    using storage::DisketteSize;
    for (DisketteSize s : {DisketteSize::k360, DisketteSize::k720, DisketteSize::m1_2, DisketteSize::m1_44,
                           DisketteSize::m2_88}) {
        storage::DiskGeometry g = storage::diskette_geometry(s);
        if (uint64_t(g.total_sectors) * storage::kSectorSize == bytes) return g;
    }
    storage::DiskGeometry g;
    g.heads = 16;
    g.sectors_per_track = 63;
    g.total_sectors = uint32_t(bytes / storage::kSectorSize);
    g.cylinders = uint16_t(g.total_sectors / (16 * 63));
    return g;
}

void set_path(MediaState& media, const std::string& path) {
    std::memset(media.image_path, 0, sizeof media.image_path);
    std::memcpy(media.image_path, path.data(), std::min(path.size(), sizeof media.image_path - 1));
}

uint8_t letter_of(const ProfileTable& t, std::string_view key) {
    std::string s = t.get_string(key, "");
    if (s.size() == 2 && s[1] == ':') s.pop_back();
    if (s.size() != 1 || !std::isalpha(uint8_t(s[0]))) t.fail(key, "expected a drive letter, A to Z");
    return uint8_t(std::toupper(uint8_t(s[0])) - 'A');
}

bool insert_image(MediaState& media, const std::string& abs, bool wp, std::string* error) {
    struct stat st {};
    if (::stat(abs.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        if (error) *error = abs + ": no such image";
        return false;
    }
    if (abs.size() >= sizeof media.image_path) {
        if (error) *error = abs + ": path too long";
        return false;
    }
    return storage::insert_medium(media, abs, geometry_of_size(uint64_t(st.st_size)), wp);
}

bool insert_dir(MediaState& media, const std::string& abs, bool wp, std::string* error) {
    std::error_code ec;
    if (!std::filesystem::is_directory(abs, ec)) {
        if (error) *error = abs + ": no such directory";
        return false;
    }
    if (abs.size() >= sizeof media.image_path) {
        if (error) *error = abs + ": path too long";
        return false;
    }
    return storage::insert_medium(media, abs, storage::DiskGeometry{}, wp);
}

}  // namespace

MediaArea& media_area(Machine& m) {
    m.state().bind_area(Area::media, sizeof(MediaArea), "media");
    return m.state().area<MediaArea>(Area::media);
}

void setup_drives(Machine& m) {
    MediaArea& a = media_area(m);
    std::memset(static_cast<void*>(&a), 0, sizeof a);
    a.magic = kMediaAreaMagic;
    for (DriveSlot& d : a.drive) d.shares = kNoShare;
    std::vector<ProfileTable> tables = m.profile().root().tables("drive");
    std::vector<std::pair<uint8_t, uint8_t>> shares;
    for (const ProfileTable& t : tables) {
        t.check_keys({"letter", "dir", "image", "boot", "protect", "same_as"});
        uint8_t n = letter_of(t, "letter");
        DriveSlot& d = a.drive[n];
        if (d.kind != uint8_t(DriveKind::none) || d.shares != kNoShare) t.fail("letter", "drive given twice");
        bool wp = t.get_bool("protect", false);
        d.boot = t.get_bool("boot", false) ? 1 : 0;
        if (t.has("same_as")) {
            if (t.has("dir") || t.has("image"))
                t.fail("same_as", "a drive that shares another has no medium of its own");
            shares.emplace_back(n, letter_of(t, "same_as"));
            continue;
        }
        if (t.has("dir") && t.has("image")) t.fail("dir", "give dir or image, not both");
        if (auto dir = t.find_string("dir")) {
            std::string abs = from_machine_dir(m, *dir);
            std::error_code ec;
            std::filesystem::create_directories(abs, ec);
            d.kind = uint8_t(DriveKind::host_dir);
            if (!insert_dir(d.media, abs, wp, nullptr)) set_path(d.media, abs);
        } else {
            d.kind = uint8_t(DriveKind::image);
            std::string image = t.get_string("image", "");
            if (!image.empty()) {
                std::string abs = from_machine_dir(m, image);
                if (!insert_image(d.media, abs, wp, nullptr)) set_path(d.media, abs);
            }
            d.media.write_protected = wp ? 1 : 0;
        }
        d.media.changed = 0;
    }
    for (auto [n, to] : shares) {
        if (a.drive[to].kind == uint8_t(DriveKind::none)) {
            m.profile().root().fail(
                "drive", std::string("same_as names drive ") + char('A' + to) + ", which has no medium");
        }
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
    if (d.shares != kNoShare) return &a.drive[d.shares].media;
    return &d.media;
}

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
    MediaState* media = drive_media(m, drive);
    if (!media) {
        if (error) *error = std::string("no drive ") + char('A' + drive) + ":";
        return false;
    }
    std::string abs = from_machine_dir(m, path);
    bool wp = media->write_protected != 0;
    bool ok = drive_kind(m, drive) == DriveKind::host_dir ? insert_dir(*media, abs, wp, error)
                                                          : insert_image(*media, abs, wp, error);
    if (ok) m.trace().record(m.now(), TraceKind::media, drive, uint32_t(input::KeyEventKind::InsertMedia));
    return ok;
}

void eject_media(Machine& m, uint8_t drive) {
    if (MediaState* media = drive_media(m, drive)) {
        storage::eject_medium(*media);
        m.trace().record(m.now(), TraceKind::media, drive, uint32_t(input::KeyEventKind::EjectMedia));
    }
}

void set_write_protect(Machine& m, uint8_t drive, bool on) {
    if (MediaState* media = drive_media(m, drive)) {
        media->write_protected = on ? 1 : 0;
        m.trace().record(m.now(), TraceKind::media, drive, uint32_t(input::KeyEventKind::WriteProtect));
    }
}

bool apply_media_event(Machine& m, const input::KeyScriptEvent& event, std::string_view path) {
    switch (input::KeyEventKind(event.kind)) {
        case input::KeyEventKind::InsertMedia:
            return insert_media(m, event.drive, std::string(path));
        case input::KeyEventKind::EjectMedia:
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
