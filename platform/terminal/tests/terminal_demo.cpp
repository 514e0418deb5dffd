// Tried by hand: shows a text screen in colour and the scan codes of the keys typed.
// F2 hands the terminal to a child process for a moment; F10 ends.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/terminal/terminal_screen.hpp"

namespace {

constexpr int kCols = 80;
constexpr int kRows = 25;

// Cells are a character byte and an attribute byte in row order, the layout render() reads. put()
// cuts text at the right edge; the caller keeps row within 0 to kRows - 1.
struct Screen {
    std::vector<uint8_t> cells = std::vector<uint8_t>(kCols * kRows * 2, 0);

    void put(int row, int col, std::string_view text, uint8_t attr) {
        for (char c : text) {
            if (col >= kCols) break;
            cells[(row * kCols + col) * 2] = static_cast<uint8_t>(c);
            cells[(row * kCols + col) * 2 + 1] = attr;
            ++col;
        }
    }
};

void run_child() {
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("sh", "sh", "-c", "echo 'child has the terminal'; sleep 1", static_cast<char*>(nullptr));
        // Reached only if execlp() fails. _exit() skips the exit handlers copied by fork(), which
        // would otherwise restore the parent's terminal from the child. 127 is the shell's status
        // for a command not found.
        _exit(127);
    }
    int status = 0;
    // Waiting keeps the parent off the terminal until the child is done; if fork() failed there is
    // nothing to wait for.
    if (pid > 0) waitpid(pid, &status, 0);
}

}  // namespace

int main() {
    std::string error;
    auto term = pcsim::terminal::TerminalScreen::open(error);
    if (!term) {
        std::fprintf(stderr, "terminal_demo: %s\n", error.c_str());
        return 1;
    }
    Screen s;
    for (int r = 0; r < kRows; ++r) s.put(r, 0, std::string(kCols, ' '), 0x17);
    s.put(0, 0, std::string(kCols, ' '), 0x70);
    s.put(0, 2, "pcsim terminal demo  -  F2 child, F10 quit", 0x70);
    s.put(2, 2, "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB  box drawing", 0x1E);
    s.put(3, 2, "\xBA  \x01\x02\x03\x04  \xBA  smileys and suits", 0x1E);
    s.put(4, 2, "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC", 0x1E);
    for (int c = 0; c < 16; ++c) {
        s.put(6, 2 + c * 4, " fg ", static_cast<uint8_t>(c));
        // The number goes into the background half of the attribute. From 8 on this sets bit 7: c
        // = 9 gives 0x9F, the same attribute as the blinking text below.
        s.put(7, 2 + c * 4, " bg ", static_cast<uint8_t>(c << 4 | 0x0F));
    }
    s.put(9, 2, "blinking text", 0x9F);
    s.put(24, 0, std::string(kCols, ' '), 0x30);
    int line = 11;
    bool running = true;
    while (running) {
        for (const pcsim::terminal::TerminalInput& in : term->poll_input()) {
            std::string text;
            if (const auto* keys = std::get_if<pcsim::input::ScanBytes>(&in)) {
                for (uint8_t b : keys->view()) {
                    char buf[4];
                    std::snprintf(buf, sizeof buf, "%02X ", b);
                    text += buf;
                }
                // In scan code set 1, 0x44 is F10 pressed and 0x3C is F2 pressed. The rest of the
                // batch is still handled and drawn before the loop ends.
                if (keys->size() == 2 && (*keys)[0] == 0x44) running = false;
                if (keys->size() == 2 && (*keys)[0] == 0x3C) {
                    // The terminal must be handed over before the fork and taken back after the
                    // wait; the render() below then repaints it all.
                    term->suspend();
                    run_child();
                    term->resume();
                }
            } else {
                text = "mouse";
            }
            // The log uses rows 11 to 22 and starts over at the top. Each row is blanked first, or
            // a shorter entry would leave the tail of an older one.
            if (line >= 23) line = 11;
            s.put(line, 2, std::string(60, ' '), 0x17);
            s.put(line++, 2, "key: " + text, 0x1F);
        }
        // The view points into s.cells without owning them, and is rebuilt each round because the
        // cursor row follows line.
        const pcsim::screen::TextScreenView view{s.cells.data(), kCols, kRows, line, 2,    true,
                                                 0x0D,           0x0E,  16,    true, false};
        term->render(view);
        // poll_input() returns at once when nothing was typed, so this pause keeps the loop from
        // using a whole processor.
        usleep(10000);
    }
    // Closing first puts the message on the restored terminal instead of into the curses screen.
    term->close();
    std::puts("demo ended");
    return 0;
}
