#pragma once
// The machine this process runs on, and the calls a program makes on it: port I/O, software
// interrupts, memory through far pointers, the interrupt flag and the idle point of busy waits.
// A program is bound to exactly one machine for its life; tests bind one per fixture.

#include <cstdint>

#include "platform/machine/cpu_time.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

Machine& machine();
bool has_machine();

class MachineBinding {
  public:
    explicit MachineBinding(Machine& m);
    MachineBinding(const MachineBinding&) = delete;
    MachineBinding& operator=(const MachineBinding&) = delete;
    ~MachineBinding();

  private:
    Machine* prev_;
};

inline uint8_t inb(uint16_t port) {
    return machine().in8(port);
}
inline uint16_t inw(uint16_t port) {
    return machine().in16(port);
}
inline uint32_t ind(uint16_t port) {
    return machine().in32(port);
}
inline void outb(uint16_t port, uint8_t v) {
    machine().out8(port, v);
}
inline void outw(uint16_t port, uint16_t v) {
    machine().out16(port, v);
}
inline void outd(uint16_t port, uint32_t v) {
    machine().out32(port, v);
}
inline void intr(uint8_t n, Regs& r) {
    machine().intr(n, r);
}
// A far jump (JMP FAR): never returns.
[[noreturn]] inline void jump_far(FarPtr target, Regs& r) {
    machine().jump_far(target, r);
}
// A busy-wait loop's pause; after a look at the keyboard that found nothing, it tells the
// key-script feed that the program waits.
inline void idle() {
    Machine& m = machine();
    if (!m.program_idle()) m.idle();  // a key released now is seen before time moves on
}
// A counted busy loop of `steps` steps of `cycles` processor cycles (kCycles...); stop() can end
// it early. Returns the steps run.
inline uint64_t count_loop(uint64_t steps, uint32_t cycles, const std::function<bool()>& stop = {}) {
    return counted_loop(machine(), steps, cycles, stop);
}
// One round of a counted poll (a count-bounded loop reading a device's status until its timing
// changes it): the round lasts its read's bus time, clock.port_cost_ns, on both clocks. Virtual time
// charged that at the read; on the real clock the round waits until the host clock has moved as far.
inline void counted_poll_round() {
    Machine& m = machine();
    if (!m.clock().is_virtual()) spend_time(m, m.clock().port_cost());
}
inline void cli() {
    machine().cli();
}
inline void sti() {
    machine().sti();
}
inline uint32_t pushf() {
    return machine().pushf();
}
inline void popf(uint32_t f) {
    machine().popf(f);
}
inline uint8_t peekb(FarPtr p) {
    return machine().peek8(p);
}
inline uint16_t peekw(FarPtr p) {
    return machine().peek16(p);
}
inline void pokeb(FarPtr p, uint8_t v) {
    machine().poke8(p, v);
}
inline void pokew(FarPtr p, uint16_t v) {
    machine().poke16(p, v);
}
// The `n` bytes of a far buffer in place, at the address the program's far pointer gives; null
// when the range is not all plain memory.
inline uint8_t* far_bytes(FarPtr p, uint32_t n) {
    Memory& mem = machine().mem();
    return mem.raw(mem.linear(p), n).data();
}

// The bytes a form manager's near heap may hand out in all, as the profile plants it ([faults]
// form_heap_bytes, checked when the run starts); -1 without a budget.
inline int64_t form_heap_budget() {
    return machine().profile().root().get_int("faults.form_heap_bytes", -1);
}

}  // namespace pcsim
