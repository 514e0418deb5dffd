/*
 * Reads the machine's screen back as text, as a dump of cells or as a picture, and writes the text
 * or the picture to a file. Both text forms take their cells from readable_text, and the PNG comes
 * from screen_picture. The two writers report failures as MachineError, which run_support.cpp
 * catches.
 */
#include "tools/pcsim/screen_capture.hpp"

#include <algorithm>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "platform/bios/graphics_screen.hpp"
#include "platform/bios/text_screen.hpp"
#include "platform/machine/error.hpp"
#include "platform/screen/cell_font.hpp"
#include "platform/screen/font_error.hpp"
#include "platform/screen/png_writer.hpp"
#include "platform/screen/screen_text.hpp"
#include "platform/screen/text_render.hpp"

namespace pcsim::tool {

namespace {

// A text mode's cells, or in a graphics mode the characters the BIOS wrote there.
screen::TextScreenView readable_text(Machine& m) {
    screen::TextScreenView v = current_text_screen(m);
    // A view without rows means that there is no text screen. The fallback may have no rows
    // either, and the callers then return an empty string.
    return v.rows > 0 ? v : graphics_text_screen(m);
}

}  // namespace

bool screen_has_text(Machine& m) {
    return current_text_screen(m).rows > 0;
}

std::string screen_text_of(Machine& m) {
    screen::TextScreenView v = readable_text(m);
    return v.rows > 0 ? screen::screen_text(v) : std::string();
}

std::string screen_cells_of(Machine& m) {
    screen::TextScreenView v = readable_text(m);
    return v.rows > 0 ? screen::screen_cells_dump(v) : std::string();
}

screen::Image screen_picture(Machine& m) {
    try {
        return monitor_picture(m);
    } catch (const screen::FontError&) {
        // Passed on with its type unchanged, so that write_screen_png can put its own words in
        // front of a font error.
        throw;
    } catch (const std::runtime_error& e) {
        throw MachineError(e.what());
    }
}

void write_screen_png(Machine& m, const std::string& path) {
    try {
        screen::write_png(path, screen_picture(m));
    } catch (const screen::FontError& e) {
        throw MachineError(std::string("cannot draw the screen: ") + e.what());
    } catch (const screen::PngError& e) {
        throw MachineError(path + ": " + e.what());
    } catch (const std::invalid_argument& e) {
        throw MachineError(std::string("cannot draw the screen: ") + e.what());
    }
}

void write_screen_text(Machine& m, const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << screen_text_of(m);
    // Closing flushes what is still buffered, so the check after it also sees a write that fails
    // only then, as on a full disk.
    out.close();
    if (!out) throw MachineError(path + ": cannot write the screen text");
}

}  // namespace pcsim::tool
