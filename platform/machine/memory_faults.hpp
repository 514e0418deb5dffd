#pragma once
// Planted faults of RAM, from the profile's [[faults.memory]] tables. The pages a fault touches take
// the access-by-access path; every other page stays at host speed. Effects follow the access order.
//
//   kind = "stuck"          address, bit, value: bit `bit` (0-7) of the byte at `address` reads `value`
//   kind = "coupled"        address, bit, to: a write to `address` flips bit `bit` of the byte at `to`
//   kind = "alias"          line, from: from `from` up, address line `line` is ignored (a cell answers
//                           for both addresses)
//   kind = "decay"          address, bit, ms: the byte at `address` reads with bit `bit` flipped once its
//                           dword has not been rewritten for `ms` milliseconds of machine time
//   kind = "parity"         address: a read of the byte latches the parity error (port 61h bit 7, NMI)
//   kind = "channel_check"  address, slot: a read raises an I/O channel check from the board in `slot`

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/machine/clock.hpp"
#include "platform/machine/memory.hpp"
#include "platform/machine/profile.hpp"

namespace pcsim {

struct MemoryFault {
    enum class Kind : uint8_t { stuck, coupled, alias, decay, parity, channel_check };
    Kind kind;
    uint32_t address = 0;  // alias: `from`
    uint32_t to = 0;
    int bit = 0;  // alias: the address line
    int value = 0;
    int slot = 0;
    uint64_t decay_ns = 0;
};

class MemoryFaults : public MemoryFaultHandler {
  public:
    // Reads and checks the tables (a bad one is refused naming file, line and key); marks the pages.
    MemoryFaults(const Profile& profile, Memory& mem, const Clock& clock);

    bool empty() const { return faults_.empty(); }
    const std::vector<MemoryFault>& faults() const { return faults_; }
    // Where the system board's parity logic and the slots' channel check are told of a fault read.
    void set_parity_sink(std::function<void()> f) { parity_ = std::move(f); }
    void set_channel_check_sink(std::function<void(int slot)> f) { channel_check_ = std::move(f); }

    uint8_t fault_read8(uint32_t phys, uint8_t* cells) override;
    void fault_write8(uint32_t phys, uint8_t value, uint8_t* cells) override;

  private:
    uint32_t cell_of(uint32_t phys) const;

    std::vector<MemoryFault> faults_;
    std::vector<uint64_t> written_ns_;  // per fault: the last write of a decaying dword
    const Clock& clock_;
    std::function<void()> parity_;
    std::function<void(int)> channel_check_;
};

}  // namespace pcsim
