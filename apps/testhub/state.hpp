#pragma once
// The test manager's program state: one record for the whole run.

#include <cstdint>

#include "apps/testhub/lists/lists.hpp"
#include "apps/testhub/options_table.hpp"
#include "platform/machine/far_ptr.hpp"
#include "testfw/tmparam.hpp"

struct cl_menu;

struct testhub_state {
    const char* const* msg = nullptr;  // the current language's texts

    // The device table behind vector 61h while the scan runs.
    bool table_installed = false;
    uint16_t table_segment = 0;  // its DOS memory block
    pcsim::FarPtr saved_vector61{};

    list_id* test_list = nullptr;   // test_entry records, keys 0..n-1
    list_id* page_cache = nullptr;  // page_rec records by page number

    cl_menu* title_menu = nullptr;
    cl_menu* main_menu = nullptr;
    int main_test_field = -1;    // "Test Computer", or -1 when not offered
    int main_format_field = -1;  // "Low Level Format", or -1 when not offered

    testhub_option_table options;
    tm_editor_cache* options_cache = nullptr;
    char title_line[40] = {};  // made readable at start
};

testhub_state& hub();
// The texts of OPT_LANG, chosen again.
void testhub_messages_load();
const char* hub_msg(int number);
