#include "forms/shelp.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

#include "forms/fmdisp.hpp"
#include "forms/fmentry.hpp"
#include "forms/fmopen.hpp"
#include "forms/fmread.hpp"
#include "forms/near_heap.hpp"
#include "forms/sound.hpp"
#include "platform/doscall/console.hpp"
#include "platform/doscall/far_memory.hpp"
#include "platform/doscall/files.hpp"
#include "platform/doscall/memory.hpp"

namespace forms {

namespace {

constexpr int kTabWidth = 8;
constexpr char kCtrlZ = 0x1A;
constexpr uint16_t kTransferParagraphs = 2048 / 16;

constexpr const char* kNoFileText = "     Unable to open help file";
constexpr const char* kNoMemoryText = "Not enough memory to load help file";

// What helpdisplay shows and helpusrChar scrolls. The key record comes first so that helpusrChar
// finds the view from the record the help form hands it. Each help screen has a fresh one: the Esc
// that ends help is typed into the hidden field and moves the record's column on, so a record kept
// from one screen to the next would put the cursor ever further past the field.
struct HelpView {
    fv entryh;
    char* helprec;
    int numhelplines;  // a 64 KB text of line ends alone holds more lines than 16 bits count
    int16_t helprows;
    int16_t helpcols;
    int16_t helpline;
    fm* form;
};
static_assert(std::is_standard_layout_v<HelpView>);
static_assert(offsetof(HelpView, entryh) == 0);

void point_lines(const HelpView& h) {
    for (int j = 0; j < h.helprows; ++j)
        h.form->FMaddrFD[j].FDdata = h.helprec + (h.helpline + j) * h.helpcols;
}

uint8_t console_key() {
    return pcsim::doscall::read_char_raw();
}

void no_op(st*, int16_t, int16_t, fv*) {}

// The library's own box: the message and "ESC = Quit" until Esc is pressed.
void error_box(const char* message) {
    char error[40] = {};
    std::snprintf(error, sizeof error, "%s", message);
    mk masks[] = {
        {error, 0, 2, 6},
        {"ESC = Quit", 0, 3, 17},
        {nullptr, 0, 0, 0},
    };
    fm box = {};
    box.FMflags = kFmBox | kFmHideCursor;
    std::memset(box.FMmAttr, 0x07, sizeof box.FMmAttr);
    std::memset(box.FMcAttr, 0x47, sizeof box.FMcAttr);
    std::memcpy(box.FMbox, "\xC9\xBB\xC8\xBC\xBA\xBA\xCD\xCD", sizeof box.FMbox);
    box.FMulr = 10;
    box.FMulc = 17;
    box.FMrows = 6;
    box.FMcols = 45;
    box.FMaddrMSK = masks;
    st set = {};
    set.STnbrFM = 1;
    set.STaddrFM = &box;
    set.STusrChar = set.STusrEntry = set.STusrExit = no_op;
    set.STrflgs = kRqNoClear;

    FMentry(&set);
    if (FMopen(&set, 0) != 0) return;
    sound(1000, 5);
    while (console_key() != 27) sound(1000, 5);
    FMclose(&set, 0);
}

struct Section {
    const char* begin;
    const char* end;
    int16_t result;
};

Section find_section(const char* text, const char* context) {
    const char* const text_end = text + std::strlen(text);
    if (context == nullptr) return {text, text_end, 0};
    Section s{text, text_end, 0};
    if (const char* hit = std::strstr(text, context)) {
        const char* eol = std::strchr(hit, '\n');
        s.begin = eol ? eol + 1 : text_end;
    } else {
        s.result = 2;
    }
    // The section ends at the first '#' after its first character; an empty section has none.
    const char* hash = s.begin < text_end ? std::strchr(s.begin + 1, '#') : nullptr;
    if (hash) {
        s.end = hash;
    } else {
        s.result = 2;
    }
    return s;
}

int count_lines(const char* begin, const char* end) {
    int n = static_cast<int>(std::count(begin, end, '\n'));
    if (begin < end && end[-1] != '\n') ++n;
    return n;
}

// Copies the section's lines into rows of `cols` characters (already blank), TABs expanded.
void lay_out(const char* begin, const char* end, char* rec, int cols) {
    int line = 0, col = 0;
    for (const char* p = begin; p < end; ++p) {
        if (*p == '\n') {
            ++line;
            col = 0;
            continue;
        }
        char* row = rec + line * cols;
        if (*p == '\t') {
            do {
                if (col < cols) row[col] = ' ';
                ++col;
            } while (col % kTabWidth != 0);
        } else {
            if (col < cols) row[col] = *p;
            ++col;
        }
    }
}

// Up to out.size() bytes of the file, read through the transfer block in pieces of its size.
size_t read_through(uint16_t handle, const pcsim::doscall::MemoryBlock& transfer, std::span<uint8_t> out) {
    size_t done = 0;
    while (done < out.size()) {
        const auto chunk = uint16_t(std::min(out.size() - done, transfer.size()));
        pcsim::doscall::Result<uint16_t> got = pcsim::doscall::read_far(handle, transfer.base(), chunk);
        if (!got.ok() || got.value == 0) break;
        pcsim::doscall::copy_from_far(transfer.base(), out.subspan(done, got.value));
        done += got.value;
        if (got.value < chunk) break;
    }
    return done;
}

// The help file's bytes as a text-mode read delivers them.
void text_mode(const std::vector<uint8_t>& raw, char* out) {
    size_t n = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = static_cast<char>(raw[i]);
        if (c == kCtrlZ) break;
        if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        out[n++] = c;
    }
}

}  // namespace

char* helpopen(const char* language) {
    char filespec[20];
    std::snprintf(filespec, sizeof filespec, "HELP.%s", language);

    pcsim::doscall::MemoryBlock transfer(kTransferParagraphs);
    if (!transfer.ok()) return nullptr;
    pcsim::doscall::File file(filespec, pcsim::doscall::open_mode::read);
    if (!file.ok()) return nullptr;
    const pcsim::doscall::Result<uint32_t> helpsize = pcsim::doscall::file_length(file.handle());
    if (!helpsize.ok()) return nullptr;

    // The text and its end byte live in one near-heap block.
    char* text = near_alloc<char>(size_t(helpsize.value) + 1);
    if (text == nullptr) return nullptr;
    std::memset(text, 0, size_t(helpsize.value) + 1);
    std::vector<uint8_t> raw(helpsize.value);
    raw.resize(read_through(file.handle(), transfer, raw));
    text_mode(raw, text);
    return text;
}

int16_t helpdisplay(st* s, int16_t form, const char* text, const char* context) {
    if (text == nullptr || *text == '\0') {
        error_box(kNoFileText);
        return 1;
    }
    fm& f = s->STaddrFM[form];
    HelpView h = {};
    h.form = &f;
    h.helprows = static_cast<int16_t>(f.FMrows - 6);
    h.helpcols = static_cast<int16_t>(f.FMcols - 2);

    const Section sec = find_section(text, context);
    int16_t result = sec.result;
    h.numhelplines = count_lines(sec.begin, sec.end);

    const size_t size = size_t(std::max(h.numhelplines, int(h.helprows))) * size_t(h.helpcols);
    h.helprec = near_alloc<char>(size);
    if (h.helprec == nullptr) {
        error_box(kNoMemoryText);
        return 3;
    }
    std::memset(h.helprec, ' ', size);
    lay_out(sec.begin, sec.end, h.helprec, h.helpcols);
    point_lines(h);

    if (FMopen(s, form) != 0) {
        result = 4;
    } else {
        const usrCallback saveusrChar = s->STusrChar;
        s->STusrChar = helpusrChar;
        FMdisp(s, form, &h.entryh);
        FMreadFD(s, form, h.helprows, &h.entryh);
        s->STusrChar = saveusrChar;
    }

    for (int j = 0; j < h.helprows; ++j) f.FMaddrFD[j].FDdata = nullptr;
    near_free(h.helprec);
    FMclose(s, form);
    return result;
}

void helpusrChar(st* s, int16_t form, int16_t, fv* v) {
    HelpView& h = *reinterpret_cast<HelpView*>(v);
    const int last_top = h.numhelplines - h.helprows;  // the highest first line that fills the form
    int line = h.helpline;
    switch (v->FVscan) {
        case kScanEsc:
            s->STrflgs |= kRqLeaveForm;
            return;
        case kScanUp:
            if (line > 0) --line;
            break;
        case kScanPgUp:
            if (line > 0) line = std::max(line - h.helprows, 0);
            break;
        case kScanDown:
            if (line < last_top) ++line;
            break;
        case kScanPgDn:
            if (line < last_top) line = std::min(line + h.helprows, last_top);
            break;
        default:
            sound(1000, 5);
            break;
    }
    if (line != h.helpline) {
        h.helpline = static_cast<int16_t>(line);
        point_lines(h);
        FMdisp(s, form, v);
    }
    s->STrflgs |= kRqKeyHandled;
}

void helpclose(char* text) {
    near_free(text);
}

}  // namespace forms
