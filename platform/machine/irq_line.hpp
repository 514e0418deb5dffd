#pragma once
// An interrupt request line of the system board as the device that claimed it drives it
// (Machine::claim_irq). A default-made line drives nothing.

namespace pcsim {

class Machine;

inline constexpr int kIrqLines = 16;

class IrqLine {
  public:
    IrqLine() = default;
    IrqLine(Machine& m, int irq) : m_(&m), irq_(irq) {}

    int number() const { return irq_; }
    // The line's level: an edge-triggered input requests on the rise, a level-triggered one while high.
    void set(bool high) const;
    // A rise and a fall at once.
    void pulse() const;

  private:
    Machine* m_ = nullptr;
    int irq_ = -1;
};

}  // namespace pcsim
