#pragma once
// The shell's common dialogs and services: the message box, the critical-error handling, the
// resizing allocation that ends the program, and two text measures.

#include <cstdint>

namespace mainmenu {

// Message box kinds.
inline constexpr int16_t kBoxAsk = 1;      // Ok and Cancel: 0 for Ok, -1 otherwise
inline constexpr int16_t kBoxInfo = 2;     // Ok (Esc): 0
inline constexpr int16_t kBoxWarning = 4;  // Ok (Esc): -1
inline constexpr int16_t kBoxCaution = 5;  // Ok (Esc): -1
inline constexpr int16_t kBoxCautionAsk = 20;
inline constexpr int16_t kBoxReboot = 21;

int16_t msg_box(int16_t kind, const char* text, const char* title = nullptr, const char* help = nullptr);

// criterr_ask flags.
inline constexpr uint16_t kAskShow = 0x0001;
inline constexpr uint16_t kAskAbort = 0x0002;
inline constexpr uint16_t kAskPrinter = 0x0004;
inline constexpr uint16_t kNoCriticalError = 255;

// 0 installs the recording INT 24h handler (keeping the vector), 1 puts the kept vector back; both
// clear the recorded code. Returns 0.
int16_t criterr_hook(int16_t remove);
// 0 when no critical error is recorded; otherwise 1 for Retry, 2 for Abort; clears the record.
int16_t criterr_ask(uint16_t flags);
// The recorded code (255 none); cleared by criterr_clear.
uint16_t criterr_code();
void criterr_clear();

// Resizes a block of the shell's allocator (a new one for null), keeping its contents up to the
// smaller size; ends the program with 130 when memory runs out.
void* mem_realloc_or_die(void* block, uint16_t size);
// Text mode 3, the text on standard output, one key read without echo.
void fatal_message(const char* text);
// Ends the shell: the library shut down, INT 24h given back, "FS_error_no_more_memory", exit 130.
[[noreturn]] void die_of_memory();

// The "Set Date & Time" dialog (no menu item opens it).
void datetime_screen();
// The guide to configuring the computer (no menu item opens it).
void learn_about_box();

int16_t text_longest_line(const char* text);
int16_t text_line_count(const char* text, int16_t width);

}  // namespace mainmenu
