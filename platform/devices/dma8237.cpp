/*
 * Keeps the registers of two four-channel DMA controllers and moves bytes between devices and the
 * machine's memory. Port accesses enter through in8 and out8, which pick a controller register or
 * a page register. A device then calls serve or serve_block, which build the address from what the
 * ports set, step address and count, and end a run through reach_terminal. Both sides work on the
 * state behind s_, so a transfer's progress shows in later port reads.
 */
#include "platform/devices/dma8237.hpp"

#include <algorithm>
#include <cstring>

#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {

constexpr uint16_t kPagePorts[8] = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};
constexpr uint16_t kHighPageBase = 0x400;
constexpr uint8_t kModeTransferMask = 0x0C, kModeVerify = 0x00, kModeToMemory = 0x04, kModeFromMemory = 0x08;
constexpr uint8_t kModeDecrement = 0x20, kModeAutoInit = 0x10;

}  // namespace

void Dma8237::claim(Machine& m) {
    m.bus().claim(0x00, 0x0F, this);
    m.bus().claim(0xC0, 0xDF, this);
    for (int ch = 0; ch < 8; ++ch) {
        m.bus().claim(kPagePorts[ch], kPagePorts[ch], this);
        if (ch != 4)
            m.bus().claim(uint16_t(kHighPageBase + kPagePorts[ch]), uint16_t(kHighPageBase + kPagePorts[ch]),
                          this);
    }
}

void Dma8237::power_on() {
    std::memset(s_, 0, sizeof *s_);
    // The zeroed state would leave the channels open, so they are masked until software unmasks
    // them.
    for (int c = 0; c < 2; ++c) ctl(c).mask = 0x0F;
}

int Dma8237::channel_of_page(uint16_t port, bool high) {
    for (int ch = 0; ch < 8; ++ch) {
        if (uint16_t(kPagePorts[ch] + (high ? kHighPageBase : 0)) == port) return ch;
    }
    return -1;
}

uint8_t Dma8237::register_in(int c, int reg) {
    DmaControllerState& k = ctl(c);
    if (reg < 8) {
        DmaChannelState& ch = k.ch[reg / 2];
        uint16_t v = reg % 2 ? ch.current_count : ch.current_address;
        uint8_t b = k.flip_flop ? uint8_t(v >> 8) : uint8_t(v);
        // The flip-flop belongs to the controller, not the channel: reading one register also
        // decides which half the next access to another one reaches.
        k.flip_flop ^= 1;
        return b;
    }
    switch (reg) {
        case 8: {
            uint8_t v = k.status;
            k.status &= 0xF0;
            return v;
        }
        case 15:
            return uint8_t(0xF0 | k.mask);
        default:
            return 0xFF;
    }
}

void Dma8237::register_out(int c, int reg, uint8_t v) {
    DmaControllerState& k = ctl(c);
    if (reg < 8) {
        DmaChannelState& ch = k.ch[reg / 2];
        uint16_t base = reg % 2 ? ch.base_count : ch.base_address;
        // Replaces one half only: from 1234h, writing FFh and then 00h gives 12FFh and then 00FFh.
        // Current is reloaded after each byte, so a transfer's position is lost at the first.
        base = k.flip_flop ? uint16_t((base & 0x00FF) | v << 8) : uint16_t((base & 0xFF00) | v);
        if (reg % 2) {
            ch.base_count = ch.current_count = base;
        } else {
            ch.base_address = ch.current_address = base;
        }
        k.flip_flop ^= 1;
        return;
    }
    switch (reg) {
        case 8:
            k.command = v;
            break;
        case 9:
            k.request = v & 0x04 ? uint8_t(k.request | 1 << (v & 3)) : uint8_t(k.request & ~(1 << (v & 3)));
            break;
        case 10:
            k.mask = v & 0x04 ? uint8_t(k.mask | 1 << (v & 3)) : uint8_t(k.mask & ~(1 << (v & 3)));
            break;
        case 11:
            k.ch[v & 3].mode = uint8_t(v & 0xFC);
            break;
        case 12:
            k.flip_flop = 0;
            break;
        case 13:
            k.command = 0;
            k.status = 0;
            k.request = 0;
            k.flip_flop = 0;
            k.mask = 0x0F;
            break;
        case 14:
            k.mask = 0;
            break;
        case 15:
            k.mask = v & 0x0F;
            break;
        default:
            break;
    }
}

uint8_t Dma8237::stuck(uint16_t port, uint8_t v) {
    if (!faults_ || faults_->empty()) return v;
    const DisketteFault* f = faults_->fire_any(DisketteWhere::dma, DisketteEffect::stuck,
                                               [port](const DisketteFault& x) { return x.arg[0] == port; });
    if (!f) return v;
    // The high byte of arg[1] is the bit number and its bit 0 the level: 0301h forces bit 3 high,
    // so 00h reads as 08h.
    uint8_t bit = uint8_t(1u << (f->arg[1] >> 8));
    return (f->arg[1] & 1) ? uint8_t(v | bit) : uint8_t(v & ~bit);
}

// A byte changed on its way: offset OFF of the transfer since the channel was programmed.
void Dma8237::corrupt(int channel, std::span<uint8_t> bytes, uint32_t first) {
    if (!faults_ || faults_->empty()) return;
    const DisketteFault* f = faults_->fire_any(
        DisketteWhere::dma, DisketteEffect::corrupt,
        [&](const DisketteFault& x) { return x.arg[0] >= first && x.arg[0] < first + bytes.size(); });
    (void)channel;
    // The offset counts from the start of the transfer, so `first` is taken off to index this run:
    // offset 180h in a run starting at 100h is bytes[80h]. The caller's buffer itself changes.
    if (f) bytes[f->arg[0] - first] ^= uint8_t(f->arg[1]);
}

uint8_t Dma8237::in8(uint16_t port) {
    if (port <= 0x0F) return stuck(port, register_in(0, port));
    // Registers lie two ports apart here: C6h becomes register 3, the count of channel 5.
    if (port >= 0xC0 && port <= 0xDF) return port & 1 ? 0xFF : stuck(port, register_in(1, (port - 0xC0) / 2));
    if (int ch = channel_of_page(port, false); ch >= 0) return stuck(port, s_->ctl[ch / 4].ch[ch % 4].page);
    if (int ch = channel_of_page(port, true); ch >= 0) return s_->ctl[ch / 4].ch[ch % 4].high_page;
    return 0xFF;
}

void Dma8237::out8(uint16_t port, uint8_t v) {
    if (port <= 0x0F) return register_out(0, port, v);
    if (port >= 0xC0 && port <= 0xDF) {
        if (!(port & 1)) register_out(1, (port - 0xC0) / 2, v);
        return;
    }
    if (int ch = channel_of_page(port, false); ch >= 0) {
        DmaChannelState& c = s_->ctl[ch / 4].ch[ch % 4];
        c.page = v;
        // Software must therefore write the low page before the high one; in the other order the
        // high page is lost.
        c.high_page = 0;
        return;
    }
    if (int ch = channel_of_page(port, true); ch >= 0) s_->ctl[ch / 4].ch[ch % 4].high_page = v;
}

uint32_t Dma8237::address(int channel) const {
    const DmaChannelState& c = s_->ctl[channel / 4].ch[channel % 4];
    uint32_t high = uint32_t(c.high_page) << 24;
    if (channel < 4) return high | uint32_t(c.page) << 16 | c.current_address;
    // The word address supplies bit 16, so bit 0 of the page is dropped: page 03h with address
    // 8001h gives 20000h | 10002h = 30002h.
    return high | uint32_t(c.page & 0xFE) << 16 | uint32_t(c.current_address) << 1;
}

Dma8237::Serve Dma8237::serve(int channel, uint8_t& byte) {
    DmaControllerState& k = ctl(channel / 4);
    int n = channel % 4;
    if (k.mask & (1 << n)) return Serve::masked;
    DmaChannelState& c = k.ch[n];
    uint32_t at = address(channel);
    switch (c.mode & kModeTransferMask) {
        case kModeToMemory:
            m_.mem().write8(at, byte);
            break;
        case kModeFromMemory:
            byte = m_.mem().read8(at);
            break;
        case kModeVerify:
        default:
            break;
    }
    c.current_address = uint16_t(c.mode & kModeDecrement ? c.current_address - 1 : c.current_address + 1);
    // Tested before the decrement because the count holds one less than the cycles to make: a
    // count of 1FFh gives 512 cycles.
    bool terminal = c.current_count == 0;
    c.current_count = uint16_t(c.current_count - 1);
    if (!terminal) return Serve::done;
    reach_terminal(channel);
    return Serve::terminal;
}

// Must run after the caller has stepped address and count, since auto-initialise overwrites both
// with their base values. Without it, the mask bit stops the channel until software clears it.
void Dma8237::reach_terminal(int channel) {
    DmaControllerState& k = ctl(channel / 4);
    int n = channel % 4;
    DmaChannelState& c = k.ch[n];
    k.status |= uint8_t(1 << n);
    if (c.mode & kModeAutoInit) {
        c.current_address = c.base_address;
        c.current_count = c.base_count;
    } else {
        k.mask |= uint8_t(1 << n);
    }
}

size_t Dma8237::serve_block(int channel, std::span<uint8_t> bytes, bool* terminal) {
    *terminal = false;
    DmaControllerState& k = ctl(channel / 4);
    int n = channel % 4;
    DmaChannelState& c = k.ch[n];
    // Word channels and descending transfers go through serve() and make at most one cycle per
    // call, so a caller must go by the returned count.
    if (channel >= 4 || (c.mode & kModeDecrement) || bytes.empty()) {
        if (bytes.empty()) return 0;
        Serve sv = serve(channel, bytes[0]);
        *terminal = sv == Serve::terminal;
        return sv == Serve::masked ? 0 : 1;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        if (k.mask & (1 << n)) break;
        // A run that stays in the 64 KB page and ends at the count at the latest.
        size_t run = std::min<size_t>(
            {bytes.size() - done, size_t(0x10000 - c.current_address), size_t(c.current_count) + 1});
        // With address FF00h, count 1FFh and 512 bytes offered, the first run is 100h bytes. The
        // address then wraps to 0000h under the same page, and a second run of 100h uses up the
        // count.
        uint32_t at = address(channel);
        std::span<uint8_t> part = bytes.subspan(done, run);
        switch (c.mode & kModeTransferMask) {
            case kModeToMemory:
                // Base minus current is the number of cycles since programming or the last reload,
                // so this has to come before the count is stepped.
                corrupt(channel, part, uint32_t(c.base_count - c.current_count));
                m_.mem().write_block(at, part);
                break;
            case kModeFromMemory:
                m_.mem().read_block(at, part);
                break;
            default:
                break;
        }
        c.current_address = uint16_t(c.current_address + run);
        // Compared as size_t, since a count of FFFFh means 10000h cycles, which 16 bits cannot
        // hold.
        bool ends = run == size_t(c.current_count) + 1;
        c.current_count = uint16_t(c.current_count - run);
        done += run;
        if (ends) {
            reach_terminal(channel);
            *terminal = true;
            // Stops even when the channel was reloaded, so the caller learns of the terminal count
            // before offering the remaining bytes.
            break;
        }
    }
    return done;
}

}  // namespace pcsim
