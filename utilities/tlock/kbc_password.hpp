#pragma once
// The keyboard controller's password commands as tlock sends them, with their counted hand-shake.

#include <cstdint>
#include <optional>
#include <span>

namespace tlock {

// Command (64h) and data (60h) writes: false when the controller never got ready and the byte was
// not sent.
bool kbc_command(uint8_t command);
bool kbc_data(uint8_t data);
// The controller's next byte; none when it does not come.
std::optional<uint8_t> kbc_read();

// A4h: whether the controller answers FAh (a password installed).
bool password_installed();
// A5h, the codes (up to the first 0), 1Ch, 00h; false when a byte could not be sent.
bool load_password(std::span<const uint8_t> codes);
// RAM 13h, 14h (no byte at lock and unlock), 16h, 17h (left Shift passed over), then A6h.
void lock_keyboard();

// The exchange with the device at extended-CMOS addresses 7F02h and 7F03h.
void xcmos_mailbox_exchange();

}  // namespace tlock
