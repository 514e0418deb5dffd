#pragma once
// The video test module's own routines and state.

#include <cstdint>

#include "apps/testhub/screen_save.hpp"
#include "modules/vid_tst/vid_fills.hpp"
#include "modules/vid_tst/vid_msgs.hpp"
#include "modules/vid_tst/vid_shared.hpp"

// Module state: the detection's findings, the message array, the saved text screen.
struct vid_state {
    vid_config cfg;
    const char* const* msgs = nullptr;
    saved_screen saved{};
    uint16_t frame_counter = 0;  // vertical-retrace interrupts counted by the IRQ 2 handler
};
vid_state& vid();
inline const char* vid_msg_text(int n) {
    return vid().msgs[n];
}

// Message lists end with this.
inline constexpr int16_t kVidListEnd = -1;

// Subtests (1 passed, 0 failed).
int vid_dac_test();
int vid_seq_test();
int vid_graph_test();
int vid_attr_reg_test();
int vid_gen_reg_test();
int vid_crt_test();
int vid_ext_reg_test();
int vid_vram_test();
int vid_irq_test();
int vid_mode_test();
int vid_xmode_test();
int vid_font_test();
int vid_attribute_test();
int vid_color_test();
int vid_pattern_test();
int vid_dam_test();

// Routines the subtests share.
void vid_screen_save();
void vid_screen_restore();
void vid_mode_set(uint8_t mode);
void vid_screen_off();
void vid_list_show(const int16_t* list);
void vid_list_wait(const int16_t* list);
void vid_list_pause(const int16_t* list, uint16_t milliseconds);
void vid_prompt_lines(uint8_t attribute);
// An interactive run reads the verdict; a timed one pauses and counts the screen as correct.
int vid_judge(uint16_t milliseconds);

// Low-level routines.
uint16_t vid_crtc_base();
uint16_t vid_pit_read();
uint16_t vid_frame_ticks();
void vid_irq2_hook();
void vid_irq2_unhook();
void vid_vint_enable();
void vid_vint_disable();
void vid_dac_top_load(uint8_t mode);
void vid_dac_top_clear();
int vid_frame_rate();
