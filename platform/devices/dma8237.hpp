#pragma once
// The 8237 DMA pair of an EISA machine.
//
//   00h-07h   channels 0-3: address (even port) and count (odd port), two bytes each through the
//             controller's byte flip-flop; a write sets base and current together, a read gives the
//             current value
//   08h       status (read: bits 0-3 terminal count reached, cleared by the read; bits 4-7 requests),
//             command (write)
//   09h request, 0Ah single mask bit, 0Bh mode, 0Ch clear the flip-flop, 0Dh master clear (all
//   masked, flip-flop clear), 0Eh clear all masks, 0Fh write all masks
//   C0h-DEh   the second controller (channels 4-7, in words) at even ports: C0h + 4n address, C2h + 4n
//             count, D0h status/command, D2h request, D4h mask, D6h mode, D8h flip-flop, DAh master
//             clear, DCh clear masks, DEh all masks
//   87h 83h 81h 82h (channels 0-3), 8Fh 8Bh 89h 8Ah (4-7)   page registers, readable: address bits
//             16-23
//   487h 483h 481h 482h 48Bh 489h 48Ah   EISA high pages: address bits 24-31, cleared by a write to
//             their low page
//
// A device requests a transfer cycle with serve(): to memory, from memory or verify, through the
// memory's accessors (ROM and write-protected pages stay as they are); the address wraps within its
// 64 KB (channels 4-7: 128 KB) page; a masked channel serves nothing.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/devices/diskette_faults.hpp"
#include "platform/devices/dma8237_state.hpp"
#include "platform/machine/device.hpp"

namespace pcsim {

class Machine;

class Dma8237 : public Device {
  public:
    Dma8237(Machine& m, DmaState* s) : m_(m), s_(s) {}
    const char* name() const override { return "8237 DMA"; }
    void claim(Machine& m) override;

    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t v) override;
    void power_on() override;

    enum class Serve { masked, done, terminal };
    // One cycle of channel `channel` (0-7) for a device: `byte` is what the device gives (from
    // memory: what it gets). terminal: the count ran out with this cycle.
    Serve serve(int channel, uint8_t& byte);
    // Up to bytes.size() cycles of a byte channel (0-3) at once, as serve() would make them one by
    // one; returns the cycles made (0: masked) and sets *terminal when the count ran out.
    size_t serve_block(int channel, std::span<uint8_t> bytes, bool* terminal);
    uint32_t address(int channel) const;  // the physical address of the channel's next cycle
    // The faults of [[faults.diskette]] at `dma` (stuck register bits, bytes changed on the way).
    void set_faults(DisketteFaults* f) { faults_ = f; }

  private:
    DmaControllerState& ctl(int c) { return s_->ctl[c]; }
    void register_out(int c, int reg, uint8_t v);
    uint8_t register_in(int c, int reg);
    static int channel_of_page(uint16_t port, bool high);
    // The count ran out: the status bit, then auto-initialise or mask.
    void reach_terminal(int channel);

    uint8_t stuck(uint16_t port, uint8_t v);
    void corrupt(int channel, std::span<uint8_t> bytes, uint32_t first);

    Machine& m_;
    DmaState* s_;
    DisketteFaults* faults_ = nullptr;
};

}  // namespace pcsim
