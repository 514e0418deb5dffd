/*
 * Answers the host's bytes on the auxiliary port from a queue of replies. Movement adds up in two
 * counters and the buttons are kept beside them; `packet` turns both into three bytes when the
 * host asks with EBh. Commands with a parameter leave their code in `awaiting`, and the next byte
 * completes them.
 */
#include "platform/devices/ps2_mouse.hpp"

#include <algorithm>

namespace pcsim {

using namespace ps2mouse;

void Ps2Mouse::power_on() {
    s_ = {};
    s_.cell_x = s_.cell_y = -1;
    defaults();
}

// The movement counters and buttons are not touched here, which is why the reset clears the
// counters itself.
void Ps2Mouse::defaults() {
    s_.awaiting = 0;
    s_.reporting = 0;
    s_.scaling21 = 0;
    s_.resolution = 2;  // 4 counts/mm
    s_.rate = 100;
}

void Ps2Mouse::move_by(int dx, int dy) {
    // The limit lies far beyond the 255 counts a packet can carry, so a large movement still
    // reports overflow while the sum stays bounded.
    s_.dx = std::clamp(s_.dx + dx, -65536, 65536);
    s_.dy = std::clamp(s_.dy + dy, -65536, 65536);
}

void Ps2Mouse::set_buttons(uint8_t buttons) {
    s_.buttons = buttons & (kLeft | kRight | kMiddle);
}

void Ps2Mouse::packet() {
    uint8_t status = uint8_t(kAlwaysOne | s_.buttons);
    // Returns the low byte of a count and adds its flags to `status`: -3 gives FDh with the sign
    // bit, 300 gives FFh with overflow, and -300 gives 01h with both.
    auto axis = [&status](int32_t v, uint8_t sign, uint8_t overflow) {
        if (v > 255 || v < -255) {
            status |= overflow;
            v = v > 0 ? 255 : -255;
        }
        if (v < 0) status |= sign;
        return uint8_t(v & 0xFF);
    };
    // Both axes are worked out before the first reply, because the status byte is sent first and
    // needs their sign and overflow bits.
    uint8_t x = axis(s_.dx, kXSign, kXOverflow);
    uint8_t y = axis(s_.dy, kYSign, kYOverflow);
    reply(status);
    reply(x);
    reply(y);
    // Counts cut off by the clamp are lost, not carried into the next packet.
    s_.dx = s_.dy = 0;
}

void Ps2Mouse::receive(uint8_t byte) {
    if (config_.device == AuxDevice::none) return;
    if (config_.device == AuxDevice::loopback) {
        // A plug returns before the queue is cleared, so echoed bytes wait behind one another.
        reply(byte);
        return;
    }
    s_.replies.clear();  // a byte from the host ends what the mouse had still to send
    if (s_.awaiting) {
        uint8_t command = s_.awaiting;
        s_.awaiting = 0;
        // With a stuck rate the byte is still acknowledged, and the status request goes on
        // reporting the old rate.
        if (command == kSetSampleRate && !config_.rate_stuck) s_.rate = byte;
        if (command == kSetResolution) s_.resolution = byte & 3;
        reply(kAck);
        return;
    }
    switch (byte) {
        case kReset:
            defaults();
            s_.dx = s_.dy = 0;
            // The configured bytes replace the whole answer, including the acknowledge.
            if (config_.reset_replies) {
                for (uint8_t b : *config_.reset_replies) reply(b);
            } else {
                reply(kAck);
                reply(kSelfTestPassed);
                reply(kMouseId);
            }
            break;
        case kScaling11:
            if (!config_.scaling_stuck) s_.scaling21 = 0;
            reply(kAck);
            break;
        case kScaling21:
            s_.scaling21 = 1;
            reply(kAck);
            break;
        case kSetResolution:
        case kSetSampleRate:
            s_.awaiting = byte;
            reply(kAck);
            break;
        case kStatusRequest:
            reply(kAck);
            reply(uint8_t((s_.scaling21 ? kStatusScaling21 : 0) | (s_.reporting ? kStatusReporting : 0) |
                          s_.buttons));
            reply(s_.resolution);
            reply(s_.rate);
            break;
        case kReadData:
            reply(kAck);
            packet();
            break;
        case kIdentify:
            reply(kAck);
            reply(kMouseId);
            break;
        case kEnableReporting:
            s_.reporting = 1;
            reply(kAck);
            break;
        case kDisableReporting:
            s_.reporting = 0;
            reply(kAck);
            break;
        case kSetDefaults:
            defaults();
            reply(kAck);
            break;
        default:
            reply(kResend);
            break;
    }
}

}  // namespace pcsim
