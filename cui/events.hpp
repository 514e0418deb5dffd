#pragma once
// The one event source of the run loop, the editors and the help window: keys, the Alt key, the
// mouse-event ring and the clock; mouse events become hit codes.

#include "cui/model.hpp"

namespace cui {

// Event codes.
inline constexpr int16_t kEvMove = 1;
inline constexpr int16_t kEvLeftDown = 2;
inline constexpr int16_t kEvLeftUp = 4;
inline constexpr int16_t kEvRightDown = 8;
inline constexpr int16_t kEvRightUp = 16;
inline constexpr int16_t kEvMiddleDown = 32;
inline constexpr int16_t kEvMiddleUp = 64;
inline constexpr int16_t kEvKey = 20;
inline constexpr int16_t kEvRepeat = 44;
inline constexpr int16_t kEvDoubleClick = 21;

// Hit codes.
inline constexpr int kHitNone = 0;
inline constexpr int kHitDouble = 21;
inline constexpr int kHitMenuEntry = 30;
inline constexpr int kHitMenuItem = 31;
inline constexpr int kHitField = 32;
inline constexpr int kHitItem = 33;
inline constexpr int kHitListUp = 34;
inline constexpr int kHitListDown = 35;
inline constexpr int kHitListTrack = 36;
inline constexpr int kHitHelpUp = 37;
inline constexpr int kHitHelpDown = 38;
inline constexpr int kHitHelpTrack = 39;
inline constexpr int kHitBodyUp = 40;
inline constexpr int kHitBodyDown = 41;
inline constexpr int kHitBodyTrack = 42;
inline constexpr int kHitButton = 43;
inline constexpr int kHitHelpOk = 45;
inline constexpr int kHitHelpLabel = 46;

void next_event(Screen& s, cui_result* ev);
// The hit code of a mouse event after double-click and repeat handling; the index in ctx().hit_slot.
int hit_code(Screen& s, cui_result* ev);
void clock_field_tick(Screen& s, int field);

}  // namespace cui
