// The stand-in for the outside EISA configuration utility SLOTSET [/E] [/N] [/P] [/L] [/C:f=b[,b...]]
// [/S]: it logs its arguments, loads the system board's overlay BOARDOVL.OVL from its own directory
// and calls it as the utility does. /C:f=b,... sets record f's (1-14) selection bytes from byte 0
// (hex); /L lists the records; /S stores them. Otherwise it shows the functions with their choices:
// Up and Down move, Left and Right step the choice, Enter stores, Esc (or any other key) leaves
// without storing.

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "overlay/boardovl/cfg_parse.hpp"
#include "overlay/boardovl/cfg_text.hpp"
#include "platform/doscall/files.hpp"
#include "platform/runtime/program.hpp"
#include "tools/standins/overlay_loader.hpp"
#include "tools/standins/standin_log.hpp"
#include "tools/standins/text_screen_io.hpp"

namespace {

using pcsim::standins::OverlayLoader;
namespace dc = pcsim::doscall;

// How many selection bytes each function uses, in record order.
constexpr int kUsed[boardovl::kFunctions] = {1, 1, 1, 1, 1, 1, 3, 5, 1, 8, 1, 4, 1, 1};

// The result of the write is dropped, so output that cannot be written does not change the exit
// code.
void say(const std::string& line) {
    (void)dc::write(dc::handle::standard_output, line + "\r\n");
}

// One /C argument. The record number stays 1-based as typed, and program_main subtracts 1 when it
// applies the change.
struct Change {
    int record;
    std::vector<uint8_t> bytes;
};

// What the command line asked for. A text in `error` makes program_main stop before the overlay is
// loaded.
struct Options {
    bool list = false, store = false;
    std::vector<Change> changes;
    std::string error;
};

// Splits "7=1,0A,2" into record 7 and the bytes 01, 0A and 02. False means a malformed argument,
// and `c` may then be half filled.
bool parse_change(const std::string& text, Change& c) {
    size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    try {
        size_t used = 0;
        c.record = std::stoi(text.substr(0, eq), &used);
        // stoi stops at the first character that is not a digit, so `used` differs from `eq` for
        // "3x=1". It throws when there is no number or it does not fit an int.
        if (used != eq || c.record < 1 || c.record > boardovl::kFunctions) return false;
    } catch (const std::exception&) {
        return false;
    }
    // The added comma ends the last item like the others, so the loop needs no special case. "3="
    // becomes one empty item and is refused.
    std::string rest = text.substr(eq + 1) + ",";
    for (size_t at = 0, comma; (comma = rest.find(',', at)) != std::string::npos; at = comma + 1) {
        std::string b = rest.substr(at, comma - at);
        // One or two hex digits keep the value within 0 to FF, so stoul below cannot throw and the
        // cast loses nothing.
        if (b.empty() || b.size() > 2 || b.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
        c.bytes.push_back(uint8_t(std::stoul(b, nullptr, 16)));
    }
    return c.bytes.size() <= boardovl::kSelections;
}

Options parse(const std::vector<std::string>& args) {
    Options o;
    for (const std::string& a : args) {
        std::string up = a;
        // Switches match in either case through this copy. Arguments that match none of the three
        // are passed over without an error.
        for (char& ch : up) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        if (up == "/L") o.list = true;
        if (up == "/S") o.store = true;
        if (up.compare(0, 3, "/C:") == 0) {
            Change c;
            if (!parse_change(a.substr(3), c)) o.error = "SLOTSET: bad /C argument: " + a;
            // A bad change is added too, but program_main returns on `error` before it looks at
            // the changes.
            o.changes.push_back(c);
        }
    }
    return o;
}

// The choice shown for a row: the function's byte 0, or a subfunction's own byte.
struct Row {
    int record, byte;
    std::string name;
    // Points into the parsed CFG functions, so the vector given to rows_of must outlive the rows
    // and stay unchanged.
    const std::vector<std::string>* choices;
};

std::vector<Row> rows_of(const std::vector<boardovl::CfgFunction>& cfg) {
    std::vector<Row> rows;
    for (size_t f = 0; f < cfg.size(); ++f) {
        const auto& lists = cfg[f].lists;
        for (size_t i = 0; i < lists.size(); ++i) {
            // A function with one list gives a row under its own name for byte 0. With several,
            // each list gets a row "function: list" and its index is the byte it sets.
            std::string name = lists.size() > 1 ? cfg[f].name + ": " + lists[i].name : cfg[f].name;
            rows.push_back({int(f), lists.size() > 1 ? int(i) : 0, name, &lists[i].choices});
        }
    }
    return rows;
}

void draw(OverlayLoader& ovl, const std::vector<Row>& rows, size_t current) {
    pcsim::standins::clear_screen();
    pcsim::standins::write_at(0, 1, "SLOTSET - system board", 0x0F);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        uint8_t v = ovl.selection(r.record, r.byte);
        // A stored value past the last choice shows as "?" instead of reading outside the list.
        std::string choice = v < r.choices->size() ? (*r.choices)[v] : "?";
        std::string line = r.name;
        // Pads or cuts the name to 44 characters, so the choices line up in column 45.
        line.resize(44, ' ');
        line += choice;
        pcsim::standins::write_at(int(i) + 1, 1, line, i == current ? 0x70 : 0x07);
    }
    // The escapes are the arrow characters of the PC character set: up, down, left and right.
    pcsim::standins::write_at(23, 1, "\x18\x19 = Function   \x1B\x1A = Choice   Enter = Store   Esc = Leave",
                              0x07);
}

// Edits go straight into the overlay's records and draw() reads them back, so there is no second
// copy to keep in step. Leaving without Enter just skips the store call.
int interactive(OverlayLoader& ovl) {
    const std::vector<boardovl::CfgFunction> cfg = boardovl::parse_cfg(ovl.cfg_text());
    const std::vector<Row> rows = rows_of(cfg);
    size_t current = 0;
    for (;;) {
        draw(ovl, rows, current);
        pcsim::standins::Key k = pcsim::standins::read_key();
        const Row& r = rows[current];
        uint8_t v = ovl.selection(r.record, r.byte);
        const uint8_t count = uint8_t(r.choices->size());
        switch (k) {
            case pcsim::standins::Key::up:
                current = current ? current - 1 : rows.size() - 1;
                break;
            case pcsim::standins::Key::down:
                current = (current + 1) % rows.size();
                break;
            case pcsim::standins::Key::left:
                // Steps down and wraps: with three choices 2 goes to 1 and 0 goes to 2.
                ovl.set_selection(r.record, r.byte, uint8_t(v ? v - 1 : count - 1));
                break;
            case pcsim::standins::Key::right:
                // Steps up and wraps. A value already past the last choice also goes to 0.
                ovl.set_selection(r.record, r.byte, uint8_t(v + 1 < count ? v + 1 : 0));
                break;
            case pcsim::standins::Key::enter:
                return ovl.store() == 0 ? 0 : 2;
            default:
                return 0;
        }
    }
}

}  // namespace

int program_main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    pcsim::standins::log_start("SLOTSET", args);
    Options o = parse(args);
    if (!o.error.empty()) {
        say(o.error);
        return 1;
    }
    OverlayLoader ovl;
    std::string error = ovl.load(argv[0]);
    if (!error.empty()) {
        say("SLOTSET: " + error);
        return 1;
    }
    // The selections and the CFG text are reached through the result block, so they are used only
    // after this call has succeeded.
    if (ovl.call(boardovl::kFunctionLoad, 0) != 0 || ovl.param_word(4) != 0x0100) {
        say("SLOTSET: the system board's overlay did not load");
        return 1;
    }
    // Changes apply in command-line order, so a later /C for the same record overwrites the bytes
    // it names and leaves the rest.
    for (const Change& c : o.changes)
        for (size_t i = 0; i < c.bytes.size(); ++i) ovl.set_selection(c.record - 1, int(i), c.bytes[i]);
    // The list is taken after the changes, so it shows them, and it returns before the store.
    if (o.list) {
        const std::vector<boardovl::CfgFunction> cfg = boardovl::parse_cfg(ovl.cfg_text());
        for (int f = 0; f < boardovl::kFunctions; ++f) {
            char head[8];
            std::snprintf(head, sizeof head, "%02d ", f + 1);
            std::string line = head + cfg[size_t(f)].name + ":";
            for (int b = 0; b < kUsed[f]; ++b) {
                char hex[4];
                // A space, two hex digits and the ending zero fill the four bytes exactly.
                std::snprintf(hex, sizeof hex, " %02X", ovl.selection(f, b));
                line += hex;
            }
            say(line);
        }
        return 0;
    }
    // Without /S the changes from /C are already in the records when the screen opens, and Enter
    // stores them.
    if (o.store) return ovl.store() == 0 ? 0 : 2;
    return interactive(ovl);
}
