#pragma once
// MON_TST.EXE: the monitor module. Its message table, state and screens.

#include <cstdint>

#include "console/clmsg.hpp"
#include "modules/vid_tst/vid_shared.hpp"

inline constexpr int kMonMsgCount = 25;
extern const lng_msg mon_lng_msg[];

enum : int {
    kMonTitle = 0,
    kMonDevice = 1,
    kMonChipSet = 9,
    kMonMono = 10,
    kMonColour = 11,
    kMonLinearity = 12,
    kMonHatch = 13,
    kMonRed = 14,
    kMonGreen = 15,
    kMonBlue = 16,
    kMon200 = 17,
    kMon350 = 18,
    kMon480 = 19,
    kMon768 = 20,
    kMonAnswer = 21,
    kMonCorrect = 22,
    kMonIncorrect = 23,
    kMonShow = 24,
};

struct mon_state {
    vid_config cfg;
    const char* const* msg = nullptr;
    int last_result = 0;
};
mon_state& mon();

// The bottom prompt over the screen as it stands; sets and returns the last prompt result.
int mon_prompt(const char* text);

// Blanks in attribute 07h through the BIOS.
void mon_rows_clear(int first_row, int first_column, int rows, int columns);
// Lines through INT 10h AH=0Ch on page 0, pixel by pixel, ends included.
void mon_hline(int x_from, int x_to, int y, uint8_t colour);
void mon_vline(int x, int y_from, int y_to, uint8_t colour);

// The subtests: 1 passed, 0 failed.
int mon_linearity();
int mon_color();
int mon_hatch();
int mon_200();
int mon_350();
int mon_480();
int mon_768();
