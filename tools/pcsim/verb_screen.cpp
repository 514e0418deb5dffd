// pcsim screen: the machine's current screen as text, as cells with attributes, or as a picture.

#include "tools/pcsim/machine_access.hpp"
#include "tools/pcsim/screen_capture.hpp"
#include "tools/pcsim/verbs.hpp"

namespace pcsim::tool {

namespace {

// Shows a machine's screen as text, as a cells dump or as a PNG file. run_screen checks the
// command line before it looks at the machine, then chooses the output by which options are
// present; text is the choice when neither --png nor --cells is given.
constexpr OptionSpec kOptions[] = {{"machine", true}, {"png", true}, {"cells", false}};

int run_screen(Invocation& inv) {
    ParsedArgs a = parse_args(inv.args, kOptions);
    if (a.help) {
        inv.out << kScreenVerb.usage;
        return kExitOk;
    }
    if (!a.operands.empty()) throw UsageError("unexpected operand '" + a.operands[0] + "'");
    auto session = look_at_machine(machine_option(a, inv));
    Machine& m = session->machine();
    // The picture goes to its file and leaves standard output empty, unless --cells is given too,
    // in which case both are produced.
    if (auto png = a.value("png")) write_screen_png(m, *png);
    if (a.has("cells")) {
        inv.out << screen_cells_of(m);
    } else if (!a.has("png")) {
        inv.out << screen_text_of(m);
    }
    // The note goes to the error stream, so redirected output holds only the screen's characters.
    // It covers --cells as well as plain text, and is dropped with --png.
    if (!screen_has_text(m) && !a.has("png"))
        inv.err << "pcsim screen: a graphics mode: the characters the BIOS wrote there\n";
    return kExitOk;
}

}  // namespace

// The usage text is written by hand, so a change to kOptions or to the choices in run_screen has
// to be repeated here.
const Verb kScreenVerb{"screen", "show the machine's screen",
                       R"(Usage: pcsim screen [--png FILE] [--cells]

Prints what the machine's monitor shows: the text screen as UTF-8 text, one line a row, blanks
at the ends of rows left out. In a graphics mode: the characters the BIOS wrote there, at their
cells; --png draws the graphics picture at the mode's pixel size.

Options:
  --png FILE      write the picture of the screen as a PNG file instead
  --cells         print the cells dump instead: a header with the size and the cursor, then
                  per row its characters between | and its attributes, run-length coded
  --machine DIR   the machine (default: PCSIM_MACHINE, else the default machine)
  -h, --help      show this help

Exit status:
  0  done
  1  the machine could not be opened or the picture not written
  2  a usage error
)",
                       run_screen};

}  // namespace pcsim::tool
