// The CFG copy: the chosen files and those they include are loaded into one buffer as far as it
// holds them, the System Configuration diskette is asked for, and they are written there, batch by
// batch. A target that exists is compared with its source by NAME, CATEGORY and date. Each target is
// written under a temporary name in the target directory and takes its real name only when
// complete, so no failure leaves a partial file under a real name or loses the file it replaces.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "apps/mainmenu/cfg_scan.hpp"
#include "apps/mainmenu/cfg_select.hpp"
#include "apps/mainmenu/dialogs.hpp"
#include "apps/mainmenu/menu_tables.hpp"
#include "apps/mainmenu/menus.hpp"
#include "apps/mainmenu/shell_state.hpp"
#include "apps/mainmenu/upper_case.hpp"
#include "cui/cui.hpp"
#include "platform/doscall/call.hpp"
#include "platform/doscall/files.hpp"
#include "platform/doscall/find.hpp"

namespace mainmenu {

namespace dc = pcsim::doscall;

namespace {

// Staying below 65536 lets piece offsets and lengths fit in uint16_t. Chosen files are below 32768
// bytes, so an empty buffer of this size holds any one of them whole.
constexpr uint32_t kBufferMax = 61440;
constexpr size_t kMaxPath = 143;
// With a 12-character name of the form 8.3 added, a directory of this length gives a path of 143
// characters.
constexpr size_t kMaxTargetDir = 131;
constexpr char kSetupLabel[] = "SETUPDISK";
constexpr char kCfgFiles[] = "Configuration (CFG) Files";
constexpr char kPleaseWait[] = "  Please wait ...         ";

constexpr char kNotCopied[] =
    "\nThe specified configuration (CFG) file could not be copied to the System Configuration diskette.  It "
    "will "
    "be ignored.";
constexpr char kNotFound[] =
    "\nThe selected configuration (CFG) file cannot be found. The utility will be aborted.";
constexpr char kCannotOpen[] =
    "\nThe specified configuration (CFG) file cannot be opened. It will be ignored.";
constexpr char kTooLarge[] =
    "\nThe specified configuration (CFG) file is too large to be loaded into memory.  It will be ignored.";
constexpr char kNotNecessary[] =
    "\nCopy procedure is not necessary.  There is already a copy of the selected configuration (CFG) file on "
    "the "
    "configuration diskette.  Press [Enter] to select <Ok>.";
constexpr char kNoUniqueName[] =
    "\nA unique file name could not be assigned to the specified configuration (CFG) file. The file cannot "
    "be "
    "copied.";

// One file of the run, kept through all batches. bytes_read, target, temp and opened_on_target
// carry over from batch to batch, while the piece fields describe just what the buffer holds now.
struct CopyRec {
    std::string path;
    bool included = false;
    uint32_t size = 0;
    // Total loaded so far, and so also the position in the source at which the next piece begins.
    uint32_t bytes_read = 0;
    // Zero means that nothing of the file was loaded in this batch, or that the file is empty.
    uint16_t piece_length = 0;
    uint16_t piece_offset = 0;
    // Set once the temporary file exists; from then on pieces are appended and no question is
    // asked again.
    bool opened_on_target = false;
    uint16_t date = 0, time = 0;
    std::string target;  // its real name on the target
    std::string temp;    // what it is written under until complete
    // The existing target is to be deleted just before the rename.
    bool replaces = false;
};

// Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is
// returned.
std::string file_part(const std::string& path) {
    return path.substr(path.find_last_of("\\:") + 1);
}

// Size, date and time of a file by a directory search.
bool stamp_of(const std::string& path, uint32_t& size, uint16_t& date, uint16_t& time) {
    // A search that fails for whatever reason counts as "no such file". Clearing the critical
    // error on both sides keeps an old one from being taken for this search's, and this one from
    // reaching the next call.
    dc::FindData f{};
    criterr_clear();
    const dc::Error e = dc::find_first(path, 0, f);
    criterr_clear();
    if (e != dc::Error::none) return false;
    size = f.size;
    date = f.date;
    time = f.time;
    return true;
}

// Failure is ignored: the contents are complete without the stamp, which serves the date
// comparison of a later run.
void set_stamp(uint16_t handle, uint16_t date, uint16_t time) {
    (void)dc::set_file_stamp(handle, {date, time});
}

// "%#######.12s": the name and extension.
std::string with_name(const char* format, const std::string& path) {
    // The format must contain "%s", because replace throws when given npos.
    std::string text = format;
    const size_t at = text.find("%s");
    return text.replace(at, 2, file_part(path));
}

// Runs the copy in rounds. load_batch fills the buffer from the source, then each loaded piece
// goes through open_target, compare_existing when the name is taken, create_temp and write_target.
// The two halves never need both diskettes at once, so one drive can serve for source and target.
class CopyRun {
  public:
    // The directory must not be empty, as the drive letter is taken from its first character;
    // usable_target_dir is checked before a run is made.
    CopyRun(std::vector<CopyRec> recs, int16_t mode, std::string target_dir)
        : recs_(std::move(recs)), mode_(mode), dir_(std::move(target_dir)), drive_(dir_[0]) {
        // A short list gets a buffer of just its total size and goes through in one batch.
        uint32_t total = 0;
        for (const CopyRec& r : recs_) total += r.size;
        buffer_.assign(std::min(total, kBufferMax), 0);
    }
    // Each early return from batches ends up here. temp is empty for files that were completed or
    // dropped, so what is deleted is the half-written rest.
    ~CopyRun() {
        for (const CopyRec& r : recs_)
            if (!r.temp.empty()) (void)dc::delete_file(r.temp);
    }

    // Three chosen CFG files of 30000 bytes show the rounds: 0 and 1 take 60000 of the 61440
    // bytes, load_batch returns 2, and file 2 has no piece, so the writing stops there and i
    // becomes 2. The second batch loads file 2 and returns 3, which ends the loop.
    void batches() {
        size_t i = 0;
        const size_t n = recs_.size();
        while (i < n) {
            // A result of 0 means the label was found: the System Configuration diskette is still
            // in the drive, so the source is asked for until another diskette is there or the user
            // gives up.
            while (disk_has_label(drive_, kSetupLabel) == 0) {
                if (disk_prompt_label(nullptr, kCfgFiles, drive_, nullptr) == -1) return;
            }
            const long loaded = load_batch(i);
            if (loaded < 0) return;
            // Index of the first record that is not completely loaded, or n when all are.
            size_t j = size_t(loaded);
            if (disk_prompt_label(kSetupLabel, "System Configuration", drive_, nullptr) == -1) return;
            // Done in the first round only, before this run has created anything. Later the same
            // pattern would match the file that is waiting for its next piece.
            if (i == 0) drop_stale_temps();
            // j itself is included because that record may have a first or middle piece in the
            // buffer.
            for (size_t k = i; k <= j && k < n; ++k) {
                CopyRec& r = recs_[k];
                // Nothing of record j was loaded, so it starts the next batch. An empty file
                // before j does not stop here and is still created.
                if (k == j && r.piece_length == 0) break;
                // Once the temporary file exists the target name stays, since make_unique_name may
                // have changed it.
                if (!r.opened_on_target) r.target = dir_ + file_part(r.path);
                const int16_t opened = open_target(r);
                if (opened < 0) return;
                if (opened == 0) {
                    const int16_t decision = compare_existing(r);
                    if (decision < 0) return;
                    if (decision == 0 || (decision == 2 && make_unique_name(r) != 0)) {
                        // A skipped file that was loaded only in part must not be resumed. Without
                        // this step i would point at it again, and the next batch would load its
                        // rest and ask the same question.
                        if (k == j) ++j;
                        continue;
                    }
                    // Answer 2 has already put a free name into r.target, so just answer 1
                    // replaces a file.
                    r.replaces = decision == 1;
                    if (create_temp(r) != 0) return;
                }
                if (write_target(r) != 0) return;
            }
            i = j;
        }
    }

  private:
    // Fills the buffer with consecutive records from first on. Returns the index at which the next
    // batch goes on, recs_.size() when all are loaded, or -1 after a warning. For a CFG file of
    // 30000 bytes and an included one of 40000, the second gets the 31440 bytes left and its index
    // is returned; the next batch loads the other 8560.
    long load_batch(size_t first) {
        uint32_t free = uint32_t(buffer_.size());
        uint16_t pos = 0;
        // Records behind the point where loading stops must show length 0, which batches tests;
        // lengths from an earlier batch would mislead it.
        for (size_t k = first; k < recs_.size(); ++k) recs_[k].piece_length = 0;
        for (size_t k = first; k < recs_.size(); ++k) {
            CopyRec& r = recs_[k];
            uint32_t size = 0;
            uint16_t date = 0, time = 0;
            // The rest of a split file only from the file that was begun.
            const bool same =
                stamp_of(r.path, size, date, time) && size == r.size && date == r.date && time == r.time;
            criterr_clear();
            // A changed or missing source is turned into an open failure, so both take the same
            // way out.
            dc::Result<uint16_t> h = same ? dc::open(r.path, dc::open_mode::read)
                                          : dc::Result<uint16_t>{dc::Error::file_not_found, 0};
            if (!h.ok()) {
                criterr_clear();
                msg_box(kBoxWarning, kNotFound);
                return -1;
            }
            const uint32_t rest = r.size - r.bytes_read;
            uint32_t want = rest;
            if (rest > free) {
                // A chosen CFG file is not split but waits for the next batch, where it fits
                // whole. compare_existing reads its statements from the piece, which must
                // therefore begin at the start of the file.
                if (upper(r.path).ends_with(".CFG") && !r.included) {
                    (void)dc::close(h.value);
                    return long(k);
                }
                // Other files are cut at the space left. This may be 0; the length then stays 0
                // and the file starts the next batch.
                want = free;
            }
            (void)dc::seek(h.value, int32_t(r.bytes_read), dc::SeekFrom::start);
            const dc::Result<uint16_t> got =
                dc::read(h.value, std::span<uint8_t>(buffer_.data() + pos, want));
            (void)dc::close(h.value);
            // A short read is a failure too, since bytes_read is about to advance by the full
            // amount wanted.
            if (!got.ok() || got.value < want) {
                criterr_clear();
                msg_box(kBoxWarning, kCannotOpen);
                return -1;
            }
            r.piece_offset = pos;
            r.piece_length = uint16_t(want);
            r.bytes_read += want;
            pos = uint16_t(pos + want);
            free -= want;
            // The buffer is full and this file is unfinished, so its own index is returned and it
            // is resumed.
            if (want < rest) return long(k);
        }
        return long(recs_.size());
    }

    // 1 a target to write (created, or already begun), 0 an existing file to decide on, -1 the end.
    int16_t open_target(CopyRec& r) {
        // Equal paths mean a file copied onto itself, except on drive A, where source and target
        // are different diskettes that can use the same path.
        if (drive_ != 'A' && upper(r.target) == upper(r.path)) {
            msg_box(kBoxWarning, kNotNecessary);
            return -1;
        }
        if (r.opened_on_target) return 1;
        uint32_t size = 0;
        // Also leaves the existing file's date and time in the members, where ask_duplicate finds
        // them.
        if (stamp_of(r.target, size, target_date_, target_time_)) return 0;
        if (create_temp(r) != 0) return -1;
        return 1;
    }

    // The temporary file in the target directory, one name per file of the run: one that a run cut
    // short left behind is replaced.
    int16_t create_temp(CopyRec& r) {
        // r must be an element of recs_: its position is the extension, so record 12 writes
        // CFGCOPY.12. The number is the same in each batch and no two records share it.
        const std::string temp = dir_ + "CFGCOPY." + std::to_string(&r - recs_.data());
        criterr_clear();
        dc::Result<uint16_t> h = dc::create(temp);
        while (!h.ok()) {
            // Without a critical error a retry would fail the same way, so only critical errors
            // lead to the question, where answer 1 means try again.
            if (criterr_code() == kNoCriticalError) {
                msg_box(kBoxWarning, kNotCopied);  // the directory is full
                return -1;
            }
            if (criterr_ask(kAskShow) != 1) return -1;
            h = dc::create(temp);
        }
        (void)dc::close(h.value);
        // Recorded after the creation succeeded, so the destructor deletes only files this run
        // made. The handle is closed already, and none stays open while diskettes are changed.
        r.temp = temp;
        r.opened_on_target = true;
        return 0;
    }

    // Takes the first NAME and the first CATEGORY, the latter as three capital letters. An ID
    // other than the file's own ends the search, because what follows would describe another
    // board; what was found before it is kept.
    void scan(CfgReader& reader, const std::string& own_id, std::string& name, std::string& category) {
        char text[120];
        bool got_name = false, got_category = false;
        for (;;) {
            const int16_t k = cfg_next_keyword(reader, text, sizeof text);
            if (k == kCfgEnd) return;
            if (k == kCfgName && !got_name) {
                got_name = true;
                name = text;
            } else if (k == kCfgCategory && !got_category) {
                got_category = true;
                category = upper(std::string(text).substr(0, 3));
            } else if (k == kCfgId && upper(text) != own_id) {
                return;
            }
            if (got_name && got_category) return;
        }
    }

    // The file name without its first character and its extension, in capitals: !ABC1234.CFG gives
    // ABC1234.
    static std::string id_of(const std::string& path) {
        const std::string f = upper(file_part(path));
        return f.substr(1, f.find('.') == std::string::npos ? std::string::npos : f.find('.') - 1);
    }

    // Returns 1 to replace the existing file, 2 to copy under a new name, 0 to skip the file, -1
    // to end the run. Included files are not compared by contents, so only the date decides for
    // them.
    int16_t compare_existing(CopyRec& r) {
        bool same = true;
        if (!r.included) {
            std::string sname, scat, tname, tcat;
            CfgReader source;
            // The source is scanned in the buffer because its diskette has been exchanged for the
            // target by now.
            source.open_bytes(buffer_.data() + r.piece_offset, r.piece_length, true);
            scan(source, id_of(r.path), sname, scat);
            CfgReader target;
            if (target.open(r.target, true) != 0) return -1;
            scan(target, id_of(r.target), tname, tcat);
            same = tname == sname && tcat == scat;
        }
        return ask_duplicate(same, r);
    }

    // Mode 1 decides without asking: an older target is replaced, an equal or newer one is kept,
    // and a different file leads to a new name. Otherwise the user is asked, and msg_box returns 0
    // for Ok.
    int16_t ask_duplicate(bool same, const CopyRec& r) {
        // DOS packs date and time with the largest unit in the high bits, so plain comparison is
        // chronological. On equal dates 12:00 (6000h) is less than 13:00 (6800h), and the target
        // is older.
        const bool older = target_date_ < r.date || (target_date_ == r.date && target_time_ < r.time);
        const char* title = "Duplicate File Names";
        if (same && older) {
            if (mode_ == 1) return 1;
            return msg_box(kBoxAsk,
                           with_name(
                               "\nThe existing configuration (CFG) file %s on your System Configuration "
                               "diskette is an older version and should be updated.\n\nSelect <Ok> to update "
                               "the CFG file.\nSelect <Cancel> to cancel the update.\n ",
                               r.target)
                               .c_str(),
                           title) == 0
                       ? 1
                       : 0;
        }
        if (same) {
            if (mode_ == 1) return 0;
            return msg_box(kBoxAsk,
                           with_name(
                               "\nThe existing configuration (CFG) file %s on your System Configuration "
                               "diskette has the same date and time or is a newer version and should be left "
                               "alone.\n\nSelect <Ok> to overwrite the existing version.\nSelect <Cancel> to "
                               "cancel the overwrite.\n ",
                               r.target)
                               .c_str(),
                           title) == 0
                       ? 1
                       : 0;
        }
        if (mode_ == 1) return 2;
        return msg_box(
                   kBoxAsk,
                   with_name("\nThe specified configuration (CFG) file %s will be given a new name before "
                             "copying.\n\nSelect <Ok> to continue.\nSelect <Cancel> to cancel the copy.\n ",
                             r.target)
                       .c_str(),
                   title) == 0
                   ? 2
                   : 0;
    }

    // Varies the first character of the name until no such file exists: for A:\!ABC.CFG it tries
    // A:\1ABC.CFG, then A:\2ABC.CFG and so on up to F, 15 names in all. id_of ignores that
    // character, so the ID still agrees with the new name. Any nonzero result makes batches skip
    // this file and go on.
    int16_t make_unique_name(CopyRec& r) {
        static constexpr char kSteps[] = "123456789ABCDEF";
        const size_t at = r.target.find_last_of("\\:") + 1;
        for (const char* c = kSteps; *c; ++c) {
            std::string name = r.target;
            name[at] = *c;
            uint32_t size = 0;
            uint16_t d = 0, t = 0;
            if (stamp_of(name, size, d, t)) continue;
            // Only the asking mode shows the new name; a refusal gives up the file and does not
            // try another character.
            if (mode_ == 0 &&
                msg_box(kBoxAsk,
                        with_name("\nThe new name for the configuration file is %s\n\nSelect <Ok> to "
                                  "continue.\nSelect <Cancel> to cancel the copy.\n ",
                                  name)
                            .c_str(),
                        "New File Name") != 0)
                return -1;
            r.target = name;
            r.replaces = false;
            return 0;
        }
        msg_box(kBoxWarning, kNoUniqueName);
        return -1;
    }

    // What a run cut short left on the target (the source diskette was in the drive at its end).
    void drop_stale_temps() {
        // Names are gathered first and deleted afterwards, so the directory does not change under
        // the running search.
        std::vector<std::string> stale;
        dc::FindData f{};
        criterr_clear();
        for (dc::Error e = dc::find_first(dir_ + "CFGCOPY.*", 0, f); e == dc::Error::none;
             e = dc::find_next(f))
            stale.push_back(dir_ + f.name);
        for (const std::string& name : stale) (void)dc::delete_file(name);
        criterr_clear();
    }

    void drop_temp(CopyRec& r) {
        (void)dc::delete_file(r.temp);
        // An empty name keeps the destructor from deleting the file a second time.
        r.temp.clear();
    }

    // Appends the current piece to the temporary file, which is why it is positioned at its end
    // after each opening. Only when the last piece is in does the file get its real name. Any
    // failure that ends the writing returns -1, and batches then ends the whole run.
    int16_t write_target(CopyRec& r) {
        criterr_clear();
        dc::Result<uint16_t> h = dc::open(r.temp, dc::open_mode::read_write);
        while (!h.ok()) {
            if (criterr_ask(kAskShow) != 1) return -1;
            h = dc::open(r.temp, dc::open_mode::read_write);
        }
        (void)dc::seek(h.value, 0, dc::SeekFrom::end);
        uint16_t done = 0;
        while (done < r.piece_length) {
            criterr_clear();
            const dc::Result<uint16_t> w = dc::write(
                h.value,
                std::span<const uint8_t>(buffer_.data() + r.piece_offset + done, r.piece_length - done));
            // A write may accept less than was offered. done counts what arrived, so both the next
            // turn and a retry after a critical error continue from there.
            if (w.ok()) done = uint16_t(done + w.value);
            if (w.ok() && w.value > 0) continue;
            // No critical error and nothing written is how DOS reports a full disk. Asking again
            // would not help, so the copy is dropped.
            const bool critical = criterr_code() != kNoCriticalError;
            const int16_t answer = critical ? criterr_ask(kAskShow) : 0;
            if (answer == 1) continue;
            (void)dc::close(h.value);
            drop_temp(r);
            if (!critical) msg_box(kBoxWarning, kNotCopied);
            return -1;
        }
        // Set after the last write and before the close, because a later write would put the
        // current time in its place. With the source's stamp, a future run can compare the two
        // dates.
        set_stamp(h.value, r.date, r.time);
        (void)dc::close(h.value);
        if (r.bytes_read < r.size) return 0;  // more to come in the next batch
        // DOS does not rename onto an existing name, so the old file has to go first, and it goes
        // only now that its replacement is complete.
        if (r.replaces) (void)dc::delete_file(r.target);
        if (dc::rename(r.temp, r.target) != dc::Error::none) {
            drop_temp(r);
            msg_box(kBoxWarning, kNotCopied);
            return -1;
        }
        // The file now has its real name; forgetting the temporary one tells the destructor that
        // nothing is left to remove.
        r.temp.clear();
        return 0;
    }

    std::vector<CopyRec> recs_;
    int16_t mode_;
    // Must stay declared before drive_, whose initializer reads its first character.
    std::string dir_;
    char drive_;
    std::vector<uint8_t> buffer_;
    // Stamp of the existing target, set by open_target and valid only for the record being decided
    // on.
    uint16_t target_date_ = 0, target_time_ = 0;
};

// Accepts a full directory with drive and closing backslash, to which names can be appended
// directly. "A:\" passes, with the same backslash serving both tests; "A:\CFG" does not.
bool usable_target_dir(const std::string& d) {
    return d.size() >= 3 && d.size() <= kMaxTargetDir && std::isalpha(static_cast<unsigned char>(d[0])) &&
           d[1] == ':' && d[2] == '\\' && d.back() == '\\';
}

// Puts each chosen file into the list directly followed by the files it includes, then runs the
// copy. Mode 1 settles duplicate names by itself, mode 0 asks.
void cfg_copy_files(const std::vector<FsEntry>& chosen, int16_t mode) {
    std::vector<CopyRec> recs;
    for (const FsEntry& e : chosen) {
        CopyRec r;
        r.path = e.path;
        if (!stamp_of(r.path, r.size, r.date, r.time)) continue;
        // Leaving here drops the file's includes as well. The includes themselves have no such
        // limit, since load_batch can split them.
        if (r.size >= kCfgMaxFile) {
            msg_box(kBoxWarning, kTooLarge);
            continue;
        }
        recs.push_back(r);
        for (const std::string& inc : e.includes) {
            CopyRec ir;
            ir.path = inc;
            ir.included = true;
            // An included file that cannot be found is left out without a message.
            if (stamp_of(ir.path, ir.size, ir.date, ir.time)) recs.push_back(ir);
        }
    }
    const std::string dir = upper(shell().block.config_path());
    if (!usable_target_dir(dir)) {
        msg_box(kBoxWarning, kNotCopied);
    } else if (!recs.empty()) {
        // The temporary CopyRun is destroyed at the end of this statement, so leftover files are
        // gone before the status line is hidden.
        CopyRun(std::move(recs), mode, dir).batches();
    }
    cui_status_hide();
}

}  // namespace

// Copies all CFG files of an option diskette without asking about duplicates. The request is
// repeated while the diskette in drive A is the System Configuration diskette.
void cfg_copy_from_option_diskette() {
    for (;;) {
        constexpr int16_t kOk = 2, kCancel = 1;
        if (insert_diskette_dialog("\nInsert an option configuration diskette into drive A.\n", kOk,
                                   "Insert an option configuration diskette into drive A and press [Enter] "
                                   "to copy the configuration "
                                   "(CFG) file onto your System Configuration diskette.  You should repeat "
                                   "this procedure for all the "
                                   "option configuration diskettes included with your boards and options.",
                                   kCancel,
                                   "\nSelect <Cancel> to cancel the current operation.\n ") == kCancel)
            return;
        if (disk_has_label('A', kSetupLabel) != 0) break;
    }
    // The INCLUDE statements are read here as well, while the source diskette is still in the
    // drive.
    const std::vector<FsEntry> chosen = fs_select_all("a:\\*.cfg", true);
    if (chosen.empty()) {
        msg_box(kBoxCaution,
                "\nNo configuration (CFG) files were found on the diskette. Nothing was copied.");
        return;
    }
    cui_status_show(kPleaseWait);
    cfg_copy_files(chosen, 1);
}

int16_t cfg_copy_from_library_items() {
    // c_str() gives a NUL for an empty path, where indexing the first character stays defined.
    const char drive = upper(shell().block.config_path()).c_str()[0];
    // Asks at least once, and again for as long as the System Configuration diskette is in the
    // drive.
    do {
        if (disk_prompt_label(
                nullptr, kCfgFiles, drive,
                "\nInsert the diskette containing the configuration file library into drive A.  Before "
                "you copy files from the library, you should copy all the option configuration "
                "diskettes that were included with your boards and options to the system "
                "configuration diskette.  If an option configuration diskette was not included with a "
                "board, then insert the library diskette and check to see whether the configuration "
                "file library contains the CFG file that you need.  Press [Enter] to select <Ok> and "
                "display the files in the library.") == -1)
            return 0;
    } while (disk_has_label(drive, kSetupLabel) == 0);
    const std::vector<FsEntry> chosen =
        fs_select_library("Copy Configuration (CFG) Files",
                          "Use the space bar to select all the configuration (CFG) files to be copied.");
    if (chosen.empty()) return 0;
    cui_status_show(kPleaseWait);
    // Mode 0: the user picked these files one by one and is asked about each duplicate.
    cfg_copy_files(chosen, 0);
    return 0;
}

void cfg_copy_from_library() {
    cfg_copy_from_library_items();
}

}  // namespace mainmenu
