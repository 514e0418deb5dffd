/*
 * Turns the profile's [[serial]] and [faults] tables into port settings, builds a UART and its
 * peripheral for each port plus the console board on its own link, and routes port accesses and
 * timed events to them. The constructor wires the objects together, claim takes bus ranges and IRQ
 * lines, and power_on resets the UARTs. An access that reaches a UART, and every event, ends in
 * update_irqs, which works out both IRQ levels afresh. The on-board port's address is asked for at
 * each use, so a move takes effect at once.
 */
#include "platform/devices/serial_ports.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "platform/devices/capture_file.hpp"
#include "platform/devices/device_states.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {

constexpr uint16_t kLinkEnd = cib::kLinkBase + 7;

// Whatever is not 3F8h counts as 2, so the base must have been checked first.
int com_number(uint16_t base) {
    return base == kCom1Base ? 1 : 2;
}

UartKind uart_kind(const ProfileTable& t) {
    std::string v = t.get_string("uart", "16550a");
    if (v == "16550a") return UartKind::u16550a;
    if (v == "16450") return UartKind::u16450;
    if (v == "8250") return UartKind::u8250;
    t.fail("uart", "expected \"16550a\", \"16450\" or \"8250\", not \"" + v + "\"");
}

SerialAttached attached_kind(const ProfileTable& t) {
    std::string v = t.get_string("attached", "plug");
    if (v == "plug") return SerialAttached::plug;
    if (v == "printer") return SerialAttached::printer;
    if (v == "none") return SerialAttached::none;
    t.fail("attached", "expected \"plug\", \"printer\" or \"none\", not \"" + v + "\"");
}

// A key holds one word, so a port has at most one of these faults, besides a stuck bit from its
// own table.
void read_line_fault(const ProfileTable& faults, const std::string& key, SerialPortConfig& c) {
    std::optional<std::string> v = faults.find_string(key);
    if (!v) return;
    UartFaults& u = c.uart_faults;
    SerialLineFaults& l = c.line_faults;
    // The pointers lead into this port's settings, so the table is built anew for each call.
    const std::pair<const char*, bool*> kWords[] = {
        {"timeout", &l.timeout},
        {"no_receive", &u.no_receive},
        {"transmitter_stuck", &u.transmitter_stuck},
        {"no_irq", &u.no_irq},
        {"fifo_drop", &u.fifo_drop},
        {"printer_cts_off", &l.printer_cts_off},
        {"printer_dsr_off", &l.printer_dsr_off},
        {"printer_busy", &l.printer_busy},
        {"plug_rts_cts", &l.plug_rts_cts},
        {"plug_rts_dcd", &l.plug_rts_dcd},
        {"plug_dtr_dsr", &l.plug_dtr_dsr},
        {"plug_tx_rx", &l.plug_tx_rx},
    };
    if (*v == "none") return;
    for (const auto& [word, flag] : kWords) {
        if (*v == word) {
            *flag = true;
            return;
        }
    }
    faults.fail(key,
                "expected a serial-port fault (\"timeout\", \"no_receive\", \"transmitter_stuck\", "
                "\"no_irq\", \"fifo_drop\", \"printer_cts_off\", \"printer_dsr_off\", \"printer_busy\", "
                "\"plug_rts_cts\", \"plug_rts_dcd\", \"plug_dtr_dsr\", \"plug_tx_rx\"), not \"" +
                    *v + "\"");
}

void read_stuck(const ProfileTable& faults, std::vector<SerialPortConfig>& ports) {
    std::optional<ProfileTable> t = faults.table("uart_stuck");
    if (!t) return;
    t->check_keys({"port", "register", "bit", "value"});
    // The defaults for bit and value lie outside the ranges checked below, so leaving either out
    // is refused, while a missing port means COM1.
    int64_t port = t->get_int("port", 1), bit = t->get_int("bit", -1), value = t->get_int("value", -1);
    std::string reg = t->get_string("register", "");
    UartStuckBit s;
    if (reg == "lcr")
        s.where = UartStuckBit::Where::lcr;
    else if (reg == "rbr")
        s.where = UartStuckBit::Where::rbr;
    else if (reg == "line")
        s.where = UartStuckBit::Where::line;
    else
        t->fail("register", "expected \"lcr\", \"rbr\" or \"line\", not \"" + reg + "\"");
    if (port < 1 || port > 2) t->fail("port", "expected 1 or 2");
    if (bit < 0 || bit > 7) t->fail("bit", "expected 0 to 7");
    if (value < 0 || value > 1) t->fail("value", "expected 0 or 1");
    // The bit is known to be 0 to 7 here, so the mask fits a byte: bit 3 gives 08h.
    s.mask = uint8_t(1u << bit);
    s.value = uint8_t(value);
    for (SerialPortConfig& c : ports) {
        if (com_number(c.base) == port) c.uart_faults.stuck = s;
    }
}

ConsoleBoardState& board_state(Machine& m) {
    return m.state().area<DeviceStates>(Area::devices).serial.board;
}

}  // namespace

void console_board_button(Machine& m, uint8_t mask, int how) {
    ConsoleBoardState& b = board_state(m);
    if (how == 0) {
        b.buttons = uint8_t(b.buttons & ~mask);
        // A release also withdraws a click not yet reported; its mark would otherwise end a later,
        // held press after one report.
        b.clicks = uint8_t(b.clicks & ~mask);
    } else {
        b.buttons |= mask;
        if (how == 2) b.clicks |= mask;
    }
}

void console_board_ups_reading(Machine& m, uint8_t reading) {
    board_state(m).ups_reading = reading;
}

std::string console_board_panel(Machine& m) {
    SerialPorts* ports = m.find_device<SerialPorts>();
    // Without a link there is no board object to ask for the text.
    if (!ports || !ports->console_board()) return "no console board\n";
    const ConsoleBoardState& b = board_state(m);
    auto on = [&](uint8_t led) { return (b.leds & led) ? "on" : "off"; };
    std::string out = "lcd: " + ports->console_board()->visible_text() + "\n";
    out += std::string("keyboard password LED: ") + on(cib::kLedKeyboard) + "\n";
    out += std::string("system password LED: ") + on(cib::kLedSystem) + "\n";
    out += std::string("network password LED: ") + on(cib::kLedNetwork) + "\n";
    out += std::string("battery low LED: ") + on(cib::kLedBatteryLow) + "\n";
    out += "volume: " + std::to_string(b.volume) + "\n";
    out += std::string("test mode: ") + (b.test_mode ? "on" : "off") + "\n";
    out += "ups reading: " + std::to_string(b.ups_reading) + "\n";
    return out;
}

std::vector<SerialPortConfig> serial_ports_of(const Profile& p, const std::string& machine_dir) {
    std::vector<SerialPortConfig> out;
    const ProfileTable& root = p.root();
    for (const ProfileTable& t : root.tables("serial")) {
        t.check_keys({"base", "onboard", "uart", "attached", "capture"});
        SerialPortConfig c;
        int64_t base = t.get_int("base", -1);
        // With only two bases allowed and each usable once, the list never outgrows the two UART
        // states the constructor indexes.
        if (base != kCom1Base && base != kCom2Base)
            t.fail("base", "expected 0x3F8 or 0x2F8, not " + std::to_string(base));
        c.base = uint16_t(base);
        for (const SerialPortConfig& other : out) {
            if (other.base == c.base) t.fail("base", "this port is given twice");
        }
        c.onboard = t.get_bool("onboard", false);
        if (c.onboard) {
            for (const SerialPortConfig& other : out) {
                // follow_onboard_base supplies a single address, so two on-board ports would land
                // on the same one.
                if (other.onboard) t.fail("onboard", "only one port is the system board's");
            }
        }
        c.kind = uart_kind(t);
        c.attached = attached_kind(t);
        if (t.has("capture") && c.attached != SerialAttached::printer)
            t.fail("capture", "only a printer has a capture file");
        // The default name follows the base, not the place in the profile: a printer at 2F8h
        // writes com2.out even when its table comes first.
        if (c.attached == SerialAttached::printer)
            c.capture =
                capture_file_path(t, machine_dir, "com" + std::to_string(com_number(c.base)) + ".out");
        out.push_back(std::move(c));
    }
    // Faults name a port by its COM number, so they are applied once all the tables have been
    // read.
    if (std::optional<ProfileTable> faults = root.table("faults")) {
        for (SerialPortConfig& c : out)
            read_line_fault(*faults, "com" + std::to_string(com_number(c.base)), c);
        read_stuck(*faults, out);
    }
    return out;
}

SerialPorts::SerialPorts(Machine& m, SerialPortsState* s) : m_(m), s_(s) {
    std::vector<SerialPortConfig> cfgs = serial_ports_of(m.profile(), m.dir());
    for (size_t i = 0; i < cfgs.size(); ++i) {
        Port p;
        p.cfg = std::move(cfgs[i]);
        // The index is the table's place in the profile, and it picks the state slot: a lone COM2
        // uses port[0].
        p.uart = std::make_unique<Uart>(m, &s->port[i], p.cfg.kind, p.cfg.uart_faults);
        p.peripheral =
            make_serial_peripheral(p.cfg.attached, *p.uart, s->port[i], p.cfg.line_faults, p.cfg.capture);
        // The peripheral needs the UART to be built, so the UART learns of its peripheral only
        // afterwards.
        p.uart->attach(p.peripheral.get());
        // Moving the port moves only the owning pointers; the UART and peripheral stay where they
        // are, and the plug's reference to its UART holds.
        ports_.push_back(std::move(p));
    }
    bool has_link = false;
    board_cfg_ = console_board_config(m.profile().root(), &has_link);
    if (has_link) {
        UartFaults link_faults;
        link_ = std::make_unique<Uart>(m, &s->link, UartKind::u16550a, link_faults);
        board_ = std::make_unique<ConsoleBoard>(&s->board, *link_, board_cfg_);
        link_->attach(board_.get());
    }
}

void SerialPorts::claim(Machine& m) {
    bool com1 = false, com2 = false;
    for (const Port& p : ports_) {
        // An on-board port can be moved to either base, so it claims both ranges and both IRQs:
        // on-board COM1 alone takes 3F8h-3FFh and 2F8h-2FFh. The flags keep a range from being
        // claimed twice when COM2 is present too.
        com1 = com1 || p.cfg.base == kCom1Base || p.cfg.onboard;
        com2 = com2 || p.cfg.base == kCom2Base || p.cfg.onboard;
    }
    if (com1) {
        m.bus().claim(kCom1Base, kCom1Base + 7, this);
        irq4_ = m.claim_irq(4, *this);
    }
    if (com2) {
        m.bus().claim(kCom2Base, kCom2Base + 7, this);
        irq3_ = m.claim_irq(3, *this);
    }
    if (link_) m.bus().claim(cib::kLinkBase, kLinkEnd, this);
}

void SerialPorts::power_on() {
    for (Port& p : ports_) p.uart->power_on();
    if (link_) {
        link_->power_on();
        link_->write(uart::kFcr, uart::kFcrEnable);  // the link's receive FIFO is on from power-on
        board_->power_on();
    }
    // Last, so that the lines show the UARTs as they stand after the reset.
    update_irqs();
}

uint16_t SerialPorts::base_now(const Port& p) const {
    if (p.cfg.onboard && onboard_base_) return onboard_base_();
    return p.cfg.base;
}

bool SerialPorts::shows_progress(uint16_t port, bool write) const {
    if (port >= cib::kLinkBase && port <= kLinkEnd)
        return false;  // the console board's exchanges poll it and redraw its panel
    return write;
}

Uart* SerialPorts::answering(uint16_t port) {
    if (port >= cib::kLinkBase && port <= kLinkEnd) {
        // With the no_uart fault the range stays claimed but nothing answers, so reads give FFh.
        return link_ && board_cfg_.fault != CibFault::no_uart ? link_.get() : nullptr;
    }
    // An on-board port moved onto another port's base answers nowhere; that port keeps answering.
    uint16_t base = uint16_t(port & ~7u);
    Uart* moved_here = nullptr;
    for (Port& p : ports_) {
        if (base_now(p) != base) continue;
        // A port at its own base wins whatever the order of the list; a moved one is only
        // remembered. With COM1 moved to 2F8h, COM2 is returned there.
        if (base_now(p) == p.cfg.base) return p.uart.get();
        moved_here = p.uart.get();
    }
    const bool shared =
        std::any_of(ports_.begin(), ports_.end(), [&](const Port& p) { return p.cfg.base == base; });
    return shared ? nullptr : moved_here;
}

uint8_t SerialPorts::in8(uint16_t port) {
    Uart* u = answering(port);
    if (!u) return 0xFF;
    uint8_t v = u->read(port & 7);
    // A read can change the interrupt state, as when reading the IIR takes back the THRE
    // interrupt, so the lines are worked out again.
    update_irqs();
    return v;
}

void SerialPorts::out8(uint16_t port, uint8_t v) {
    Uart* u = answering(port);
    if (!u) return;
    u->write(port & 7, v);
    update_irqs();
    // A write can start a character and so change the time next_event gives.
    m_.reschedule();
}

uint64_t SerialPorts::next_event() const {
    uint64_t t = kNever;
    for (const Port& p : ports_) t = std::min({t, p.uart->next_event(), p.peripheral->next_event()});
    if (link_) t = std::min({t, link_->next_event(), board_->next_event()});
    return t;
}

void SerialPorts::on_event(uint64_t now) {
    for (Port& p : ports_) {
        // All devices are told, not just the one whose time came, and a UART runs before what is
        // plugged into it.
        p.uart->on_event(now);
        p.peripheral->on_event(now);
    }
    if (link_) {
        link_->on_event(now);
        board_->on_event(now);
    }
    update_irqs();
}

void SerialPorts::update_irqs() {
    // Both start low on each call, so a line drops once no UART asks for it.
    bool level4 = false, level3 = false;
    for (Port& p : ports_) {
        uint16_t base = base_now(p);
        // A port that does not answer at its present base raises no interrupt. The IRQ follows
        // that base: COM1 moved to a free 2F8h uses IRQ 3.
        if (answering(base) != p.uart.get() || !p.uart->irq_asserted()) continue;
        if (base == kCom1Base) level4 = true;
        if (base == kCom2Base) level3 = true;
    }
    irq4_.set(level4);
    irq3_.set(level3);
}

}  // namespace pcsim
