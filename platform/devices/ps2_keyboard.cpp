#include "platform/devices/ps2_keyboard.hpp"

namespace pcsim {

using namespace ps2kbd;

void Ps2Keyboard::power_on() {
    s_ = {};
    defaults();
    s_.scanning = 1;
}

void Ps2Keyboard::defaults() {
    s_.typematic = 0x2B;  // 10.9 characters a second after 500 ms
    s_.scan_set = 2;
}

void Ps2Keyboard::type(std::span<const uint8_t> scan_bytes) {
    for (uint8_t b : scan_bytes) {
        if (!s_.keys.push(b)) break;
    }
}

void Ps2Keyboard::parameter(uint8_t command, uint8_t byte) {
    switch (command) {
        case kSetIndicators:
            s_.leds = byte & 7;
            reply(kAck);
            break;
        case kSetTypematic:
            s_.typematic = byte & 0x7F;
            reply(kAck);
            break;
        case kScanCodeSet:
            reply(kAck);
            if (byte == 0) {
                reply(s_.scan_set);
            } else if (byte <= 3) {
                s_.scan_set = byte;
            }
            break;
        default:
            break;
    }
}

void Ps2Keyboard::receive(uint8_t byte) {
    if (s_.awaiting) {
        uint8_t command = s_.awaiting;
        s_.awaiting = 0;
        parameter(command, byte);
        return;
    }
    switch (byte) {
        case kReset:
            s_.replies.clear();
            defaults();
            s_.leds = 0;
            s_.scanning = 1;
            reply(kAck);
            reply(kSelfTestPassed);
            break;
        case kResend:
            reply(s_.last_sent);
            break;
        case kSetDefaults:
            defaults();
            reply(kAck);
            break;
        case kDisableScanning:
            defaults();
            s_.scanning = 0;
            reply(kAck);
            break;
        case kEnableScanning:
            s_.scanning = 1;
            reply(kAck);
            break;
        case kSetTypematic:
        case kScanCodeSet:
        case kSetIndicators:
            s_.awaiting = byte;
            reply(kAck);
            break;
        case kIdentify:
            reply(kAck);
            reply(kIdFirst);
            reply(kIdSecond);
            break;
        case kEcho:
            reply(kEcho);
            break;
        default:
            reply(byte >= 0xF7 && byte <= 0xFD ? kAck : kResend);
            break;
    }
}

}  // namespace pcsim
