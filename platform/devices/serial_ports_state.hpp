#pragma once
#include <cstdint>

#include "platform/devices/console_board_state.hpp"
#include "platform/devices/uart_state.hpp"

namespace pcsim {

// The serial ports of the [[serial]] tables (in profile order) and the console board's link UART.
struct [[gnu::packed]] SerialPortsState {
    UartState port[2];
    UartState link;
    ConsoleBoardState board;
};
static_assert(sizeof(SerialPortsState) == 3 * 96 + 272);

}  // namespace pcsim
