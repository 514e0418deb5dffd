#pragma once
// The keyboard-controller waits of the mouse module, also linked by the keyboard module. Each round
// reads port 64h once and lasts one counted-poll round.

// Up to 65536 reads while bit 1 (input buffer full) is set: 1 emptied, 0 time-out.
int kbc_wait_input_empty();
// Up to 65536 reads while bit 0 (output buffer full) is clear: 1 full, 0 time-out.
int kbc_wait_output_full();
// Up to 10 x 65536 reads until bits 0 and 5 are both set (a byte from the aux device).
int kbc_wait_aux_output();
// A waiting byte is read and dropped, then kbd_refresh_wait(132); then kbc_wait_input_empty.
int kbc_flush_wait();
