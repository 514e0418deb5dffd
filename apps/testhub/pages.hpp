#pragma once
// The paged test menus: the test list's entries with their results.

#include <cstdint>

struct cl_menu;

inline constexpr int kPageRows = 20;

struct page_row {
    int16_t entry_field;
    int16_t status_field;
    int16_t key;  // of the test entry
};

struct page_rec {
    int16_t number;  // the list key
    cl_menu* menu;
    int16_t more;  // "Next Page" offered
    int16_t next_field;
    int16_t options_field;
    page_row rows[kPageRows];
    int16_t used;
};

// Page n and, through "Next Page", the ones after it; returns on Esc.
void testhub_test_page(int n);
// The text for a spawn result (-1, or termination type and exit code).
const char* testhub_status_text(int result);
// First entry and room of page n (19 on page 1, 20 on later pages).
int page_first_entry(int n);
int page_room(int n);
