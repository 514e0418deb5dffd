#pragma once
// The window library's program-wide state: the live window and menu records (so that a freed or
// foreign handle is told apart without reading freed memory) and the program's cleanup hook.

#include <unordered_set>

#include "window/clfatal.hpp"

struct cl_win;
struct cl_menu;

struct WindowProcessState {
    std::unordered_set<const cl_win*> windows;
    std::unordered_set<const cl_menu*> menus;
    tm_cleanup_fn cleanup_hook = nullptr;
    bool cleanup_running = false;
    void (*end_after_cleanup)() = nullptr;  // ends the program once the running cleanup returns
};

WindowProcessState& window_process_state();
