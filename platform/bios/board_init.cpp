#include "platform/bios/board_init.hpp"

#include "platform/machine/machine.hpp"

namespace pcsim {

void init_interrupt_controllers(Machine& m) {
    m.out8(0x20, 0x11);  // ICW1: edge, cascade, ICW4 follows
    m.out8(0x21, 0x08);  // ICW2: vectors 08h-0Fh
    m.out8(0x21, 0x04);  // ICW3: slave on IRQ 2
    m.out8(0x21, 0x01);  // ICW4: 8086 mode
    m.out8(0xA0, 0x11);
    m.out8(0xA1, 0x70);  // vectors 70h-77h
    m.out8(0xA1, 0x02);  // cascade identity 2
    m.out8(0xA1, 0x01);
    m.out8(0x21, 0xF8);
    m.out8(0xA1, 0xFF);
}

void init_system_timer(Machine& m) {
    m.out8(0x43, 0x36);  // channel 0, low then high byte, mode 3, binary
    m.out8(0x40, 0x00);
    m.out8(0x40, 0x00);
}

void init_real_time_clock(Machine& m) {
    cmos_write(m, 0x0A, 0x26);
    cmos_write(m, 0x0B, 0x02);
    cmos_read(m, 0x0C);
    cmos_read(m, 0x0D);
}

unsigned char cmos_read(Machine& m, unsigned char reg) {
    m.out8(0x70, uint8_t(reg & 0x7F));
    return m.in8(0x71);
}

void cmos_write(Machine& m, unsigned char reg, unsigned char value) {
    m.out8(0x70, uint8_t(reg & 0x7F));
    m.out8(0x71, value);
}

}  // namespace pcsim
