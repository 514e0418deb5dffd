/*
 * Maps the emulated BIOS variables onto a packed record, so that callers read them by name instead
 * of by offset. ReadS40 fills a record from the bytes at kS40Base; changing that record does not
 * write back to the machine. The assertions tie each field to its offset, so a wrong width or
 * order stops the build.
 */
#pragma once
// The BIOS data area at 0040:0000 in the BIOS's own layout.

#include <cstddef>
#include <cstdint>

#include "platform/machine/far_ptr.hpp"

namespace dosbios {

// Segment 40h, offset 0; adding a field's offset gives its address in the machine, such as
// 0040:0050 for the first cursor position.
inline constexpr pcsim::FarPtr kS40Base{0x0040, 0x0000};

// Packing is needed because some words sit at odd offsets: S40memorySize is at 13h, and normal
// alignment would move it to 14h and shift what follows.
struct [[gnu::packed]] s40 {
    uint16_t S40rs232Base[4];
    uint16_t S40printerBase[4];
    uint16_t S40eqpFlag;
    uint8_t S40mfgTst;
    uint16_t S40memorySize;
    uint16_t S40ioRamSize;
    uint8_t S40kbFlag;
    uint8_t S40kbFlag1;
    uint8_t S40altInput;
    // Head and tail are offsets from segment 40h into the key buffer; equal values mean that it is
    // empty.
    uint16_t S40bufferHead;
    uint16_t S40bufferTail;
    // Sixteen key words, 1Eh to 3Dh, each with the scan code in the high byte and the character in
    // the low byte.
    uint16_t S40keyScan[16];
    uint8_t S40seekStatus;
    uint8_t S40motorStatus;
    uint8_t S40motorCount;
    uint8_t S40disketteStatus;
    uint8_t S40necStatus[7];
    uint8_t S40crtMode;
    uint16_t S40crtCols;
    uint16_t S40crtLen;
    uint16_t S40crtStart;
    // One word per page, the column in the low byte and the row in the high byte: column 17, row 3
    // is stored as 0311h.
    uint16_t S40rowCol[8];
    uint16_t S40cursorMode;
    uint8_t S40activePage;
    uint16_t S40addr6845;
    uint8_t S40crtModeSet;
    uint8_t S40crtPalette;
    uint16_t S40edgeCnt;
    uint16_t S40crcReg;
    uint8_t S40lastVal;
    // The tick count is split in two words: the whole is S40timerHigh * 65536 + S40timerLow.
    uint16_t S40timerLow;
    uint16_t S40timerHigh;
    uint8_t S40timerOfl;
    uint8_t S40biosBreak;
    uint16_t S40resetFlag;
    uint8_t S40fdda[4];
    uint8_t S40printTimOut[4];
    uint8_t S40rs232TimOut[4];
    uint16_t S40bufferStart;
    uint16_t S40bufferEnd;
    uint8_t S40lastRow;
    uint16_t S40fontSize;
    uint8_t S40vOptions;
    uint8_t S40vEGAbits;
    uint8_t S40vState;
};

static_assert(offsetof(s40, S40printerBase) == 0x08);
static_assert(offsetof(s40, S40eqpFlag) == 0x10);
static_assert(offsetof(s40, S40mfgTst) == 0x12);
static_assert(offsetof(s40, S40memorySize) == 0x13);
static_assert(offsetof(s40, S40ioRamSize) == 0x15);
static_assert(offsetof(s40, S40kbFlag) == 0x17);
static_assert(offsetof(s40, S40kbFlag1) == 0x18);
static_assert(offsetof(s40, S40altInput) == 0x19);
static_assert(offsetof(s40, S40bufferHead) == 0x1A);
static_assert(offsetof(s40, S40bufferTail) == 0x1C);
static_assert(offsetof(s40, S40keyScan) == 0x1E);
static_assert(offsetof(s40, S40seekStatus) == 0x3E);
static_assert(offsetof(s40, S40motorStatus) == 0x3F);
static_assert(offsetof(s40, S40motorCount) == 0x40);
static_assert(offsetof(s40, S40disketteStatus) == 0x41);
static_assert(offsetof(s40, S40necStatus) == 0x42);
static_assert(offsetof(s40, S40crtMode) == 0x49);
static_assert(offsetof(s40, S40crtCols) == 0x4A);
static_assert(offsetof(s40, S40crtLen) == 0x4C);
static_assert(offsetof(s40, S40crtStart) == 0x4E);
static_assert(offsetof(s40, S40rowCol) == 0x50);
static_assert(offsetof(s40, S40cursorMode) == 0x60);
static_assert(offsetof(s40, S40activePage) == 0x62);
static_assert(offsetof(s40, S40addr6845) == 0x63);
static_assert(offsetof(s40, S40crtModeSet) == 0x65);
static_assert(offsetof(s40, S40crtPalette) == 0x66);
static_assert(offsetof(s40, S40edgeCnt) == 0x67);
static_assert(offsetof(s40, S40crcReg) == 0x69);
static_assert(offsetof(s40, S40lastVal) == 0x6B);
static_assert(offsetof(s40, S40timerLow) == 0x6C);
static_assert(offsetof(s40, S40timerHigh) == 0x6E);
static_assert(offsetof(s40, S40timerOfl) == 0x70);
static_assert(offsetof(s40, S40biosBreak) == 0x71);
static_assert(offsetof(s40, S40resetFlag) == 0x72);
static_assert(offsetof(s40, S40fdda) == 0x74);
static_assert(offsetof(s40, S40printTimOut) == 0x78);
static_assert(offsetof(s40, S40rs232TimOut) == 0x7C);
static_assert(offsetof(s40, S40bufferStart) == 0x80);
static_assert(offsetof(s40, S40bufferEnd) == 0x82);
static_assert(offsetof(s40, S40lastRow) == 0x84);
static_assert(offsetof(s40, S40fontSize) == 0x85);
static_assert(offsetof(s40, S40vOptions) == 0x87);
static_assert(offsetof(s40, S40vEGAbits) == 0x88);
static_assert(offsetof(s40, S40vState) == 0x89);
// The last field is one byte at 89h, so the record ends at 8Ah and ReadS40 copies exactly that
// many bytes.
static_assert(sizeof(s40) == 0x8A);

// A copy of the BIOS data area as it stands now.
s40 ReadS40();

}  // namespace dosbios
