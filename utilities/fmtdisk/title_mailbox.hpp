#pragma once
// The title mailbox: 77 bytes of text video memory at B800:7FA0, behind display page 7 of an 80x25
// text mode, where a program started with /M leaves its menu title (at most 76 characters and a
// zero byte). Text mode 3 is set first unless it is the current mode.

void title_mailbox_write(const char* title);
