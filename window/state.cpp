/*
 * Holds the one shared window state, constructed on first use.
 */
#include "window/state.hpp"

WindowProcessState& window_process_state() {
    static WindowProcessState state;
    return state;
}
