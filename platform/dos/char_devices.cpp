/*
 * Moves bytes between programs and DOS's devices, and lays out in DOS's memory the header chain
 * that describes them. kChain fixes the order of the headers, header_at turns an index into an
 * address, and the lookups rely on the same order. A transfer takes its route by device: CON
 * through the console's line buffer and con_out, printers through INT 17h, serial ports through
 * INT 14h, while the others accept writes and give nothing. Printer and serial errors go to
 * device_critical, whose answer decides whether the byte is tried again, passed over or fails the
 * whole call.
 */
#include "platform/dos/char_devices.hpp"

#include <cstring>
#include <string>

#include "platform/dos/breaks.hpp"
#include "platform/dos/console.hpp"
#include "platform/dos/critical.hpp"
#include "platform/dos/layout.hpp"
#include "platform/dos/mem_io.hpp"
#include "platform/dos/records.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim::dos {
namespace {

struct HeaderSpec {
    CharDevice device;  // none: the block device
    const char* name;
    uint16_t attributes;
};

using namespace device_attr;
// An entry's index is its header's place in DOS's segment. The block device must stay last:
// block_device_header takes the last entry, and device_header falls back on it. A name must fit
// the header's blank-padded field, which gets no terminator.
constexpr HeaderSpec kChain[] = {
    {CharDevice::nul, "NUL", character | nul},
    {CharDevice::con, "CON", character | ioctl | special | stdout_dev | stdin_dev},
    {CharDevice::aux, "AUX", character},
    {CharDevice::prn, "PRN", character | 0x2000},
    {CharDevice::clock, "CLOCK$", character | clock},
    {CharDevice::com1, "COM1", character},
    {CharDevice::lpt1, "LPT1", character | 0x2000},
    {CharDevice::lpt2, "LPT2", character | 0x2000},
    {CharDevice::lpt3, "LPT3", character | 0x2000},
    {CharDevice::com2, "COM2", character},
    {CharDevice::com3, "COM3", character},
    {CharDevice::com4, "COM4", character},
    {CharDevice::none, "", removable_ioctl},
};
constexpr int kChainLength = sizeof kChain / sizeof kChain[0];

FarPtr header_at(int index) {
    return {kDeviceSeg, uint16_t(index * sizeof(DeviceHeader))};
}

int printer_of(CharDevice d) {
    switch (d) {
        case CharDevice::prn:
        case CharDevice::lpt1:
            return 0;
        case CharDevice::lpt2:
            return 1;
        case CharDevice::lpt3:
            return 2;
        default:
            return -1;
    }
}

int serial_of(CharDevice d) {
    switch (d) {
        case CharDevice::aux:
        case CharDevice::com1:
            return 0;
        case CharDevice::com2:
            return 1;
        case CharDevice::com3:
            return 2;
        case CharDevice::com4:
            return 3;
        default:
            return -1;
    }
}

// One byte to a printer, answering critical errors; false when the write is to fail.
bool print_byte(Machine& m, CharDevice d, int printer, uint8_t c, bool& failed) {
    for (;;) {
        Regs r;
        r.set_ah(0x00);
        r.set_al(c);
        r.set_dx(uint16_t(printer));
        m.intr(0x17, r);
        uint8_t st = r.ah();
        uint8_t code = 0xFF;
        // Paper is tested before the I/O error and that before the time-out, so a status of 28h
        // reports 09h and not 0Ah. FFh is kept for no error.
        if (st & 0x20) {
            code = 0x09;
        } else if (st & 0x08) {
            code = 0x0A;
        } else if (st & 0x01) {
            code = 0x02;
        }
        if (code == 0xFF) return true;
        CritAnswer a = device_critical(m, d, true, code);
        if (a == CritAnswer::retry) continue;
        // An ignored error counts the byte as written, so device_write goes on with the next one.
        if (a == CritAnswer::ignore) return true;
        failed = true;
        return false;
    }
}

// Sends or receives one byte, calling INT 14h again as long as the answer is retry. Like
// print_byte it returns false only after setting failed. c changes only on a successful read; an
// ignored read error leaves the caller's value in it.
bool serial_byte(Machine& m, CharDevice d, int port, bool write, uint8_t& c, bool& failed) {
    for (;;) {
        Regs r;
        r.set_ah(write ? 0x01 : 0x02);
        r.set_al(c);
        r.set_dx(uint16_t(port));
        m.intr(0x14, r);
        if (!(r.ah() & 0x80)) {
            if (!write) c = r.al();
            return true;
        }
        CritAnswer a = device_critical(m, d, write, write ? 0x0A : 0x0B);
        if (a == CritAnswer::retry) continue;
        if (a == CritAnswer::ignore) return true;
        failed = true;
        return false;
    }
}

// Serves cooked reads from a line kept in ConsoleState, so a short read leaves the rest for the
// next one. Typing ab and Enter stores four bytes; a read of three returns ab and CR, and the next
// read returns the LF alone without waiting for a key.
Result<uint32_t> con_read(Machine& m, std::span<uint8_t> out) {
    ConsoleState& con = dos_state(m).con;
    if (con.line_position >= con.line_length) {
        // 127 characters with CR LF make at most 129 bytes, which still fits the uint8_t length.
        // con_read_line has echoed the CR already, so only the line feed is echoed here.
        std::string line = con_read_line(m, 127);
        con_out(m, '\n');
        line += "\r\n";
        std::memcpy(con.line, line.data(), line.size());
        con.line_length = uint8_t(line.size());
        con.line_position = 0;
    }
    uint32_t n = 0;
    while (n < out.size() && con.line_position < con.line_length)
        out[n++] = uint8_t(con.line[con.line_position++]);
    return {DosError::none, n};
}

}  // namespace

void write_device_headers(Machine& m) {
    for (int i = 0; i < kChainLength; ++i) {
        DeviceHeader h{};
        // The last header links to FFFFFFFFh, which ends the chain for a program that walks it.
        h.next = i + 1 < kChainLength ? header_at(i + 1).packed() : 0xFFFFFFFFu;
        h.attributes = kChain[i].attributes;
        if (kChain[i].device == CharDevice::none) {
            h.name[0] = 26;  // units: every drive letter
        } else {
            std::memset(h.name, ' ', sizeof h.name);
            std::memcpy(h.name, kChain[i].name, std::strlen(kChain[i].name));
        }
        store(m, header_at(i), h);
    }
}

FarPtr device_header(CharDevice d) {
    for (int i = 0; i < kChainLength; ++i) {
        if (kChain[i].device == d) return header_at(i);
    }
    return block_device_header();
}

FarPtr block_device_header() {
    return header_at(kChainLength - 1);
}

// Bit 7 is set in each of these values and tells a program that the handle is a device, not a disk
// file. AUX and the COM ports take the default.
uint16_t device_info_word(CharDevice d) {
    switch (d) {
        case CharDevice::con:
            return 0x80D3;
        case CharDevice::nul:
            return 0x8084;
        case CharDevice::clock:
            return 0x80C8;
        case CharDevice::prn:
        case CharDevice::lpt1:
        case CharDevice::lpt2:
        case CharDevice::lpt3:
            return 0xA0C0;
        default:
            return 0x80C0;
    }
}

Result<uint32_t> device_read(Machine& m, CharDevice d, std::span<uint8_t> out) {
    if (d == CharDevice::con) return con_read(m, out);
    int port = serial_of(d);
    // NUL, CLOCK$ and the printers have no serial port and end here with zero bytes and no error.
    if (port < 0 || out.empty()) return {DosError::none, 0};
    uint32_t n = 0;
    bool failed = false;
    while (n < out.size()) {
        // An ignored time-out leaves this zero in place, and it is stored and counted as a
        // received byte.
        uint8_t c = 0;
        if (!serial_byte(m, d, port, false, c, failed)) break;
        out[n++] = c;
    }
    // A failure gives up the count, even when earlier bytes are already in out.
    if (failed) return Result<uint32_t>::failure(err::fail_on_int24);
    return {DosError::none, n};
}

Result<uint32_t> device_write(Machine& m, CharDevice d, std::span<const uint8_t> in) {
    if (d == CharDevice::con) {
        // Checked once, ahead of the first byte, so a break that ends the program leaves none of
        // this block on the screen.
        check_break(m);
        for (uint8_t c : in) con_out(m, c);
        return {DosError::none, uint32_t(in.size())};
    }
    bool failed = false;
    uint32_t n = 0;
    if (int printer = printer_of(d); printer >= 0) {
        for (uint8_t c : in) {
            if (!print_byte(m, d, printer, c, failed)) break;
            ++n;
        }
    } else if (int port = serial_of(d); port >= 0) {
        // c is a copy because serial_byte takes a reference it may write through, while the
        // elements of in are const.
        for (uint8_t c : in) {
            if (!serial_byte(m, d, port, true, c, failed)) break;
            ++n;
        }
    } else {
        n = uint32_t(in.size());
    }
    if (failed) return Result<uint32_t>::failure(err::fail_on_int24);
    return {DosError::none, n};
}

}  // namespace pcsim::dos
