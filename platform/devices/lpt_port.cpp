/*
 * Turns the profile's printer port tables into configurations and emulates the registers behind
 * them. Each access goes from the address to a base and from there through answering to an index,
 * which selects both the entry in ports_ and the bytes in the state block, so the two must keep
 * the same order. Writes store the register first and then compare the status before and after to
 * find an nACK edge, which may pulse an interrupt line. Stuck bits are applied when a register is
 * read, and the stored bytes keep what was written.
 */
#include "platform/devices/lpt_port.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "platform/devices/capture_file.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {

using namespace lpt;

// The comparison is made in 64 bits, so 0x10378 is refused rather than cut down to 0x378, and the
// -1 of a missing base matches nothing.
int base_index(int64_t base) {
    for (int i = 0; i < 3; ++i) {
        if (kLptBases[i] == base) return i;
    }
    return -1;
}

LptAttached attached_kind(const ProfileTable& t) {
    std::string v = t.get_string("attached", "none");
    if (v == "plug") return LptAttached::plug;
    if (v == "printer") return LptAttached::printer;
    if (v == "none") return LptAttached::none;
    t.fail("attached", "expected \"plug\", \"printer\" or \"none\", not \"" + v + "\"");
}

// The port's number in the faults: its place among the machine's ports in the order 3BCh, 378h, 278h.
int port_number(const std::vector<LptPortConfig>& ports, const LptPortConfig& c) {
    // With 278h listed first and 3BCh second, 3BCh is number 1 and 278h number 2, whatever their
    // order in the profile.
    int n = 1;
    for (const LptPortConfig& o : ports) {
        if (base_index(o.base) < base_index(c.base)) ++n;
    }
    return n;
}

void read_port_fault(const ProfileTable& faults, const std::string& key, LptPortConfig& c) {
    std::optional<std::string> v = faults.find_string(key);
    if (!v || *v == "none") return;
    const std::pair<const char*, bool*> kWords[] = {
        {"off_line", &c.printer_faults.off_line},
        {"out_of_paper", &c.printer_faults.out_of_paper},
        {"busy", &c.printer_faults.busy},
        {"error", &c.printer_faults.error},
        {"no_irq", &c.no_irq},
        {"irq_when_disabled", &c.irq_when_disabled},
        {"irq_falling_edge", &c.irq_falling_edge},
    };
    for (const auto& [word, flag] : kWords) {
        if (*v == word) {
            *flag = true;
            return;
        }
    }
    faults.fail(key,
                "expected \"off_line\", \"out_of_paper\", \"busy\", \"error\", \"no_irq\", "
                "\"irq_when_disabled\" or \"irq_falling_edge\", not \"" +
                    *v + "\"");
}

void read_stuck(const ProfileTable& faults, std::vector<LptPortConfig>& ports) {
    std::optional<ProfileTable> t = faults.table("lpt_stuck");
    if (!t) return;
    t->check_keys({"port", "register", "bit", "value"});
    int64_t port = t->get_int("port", 1), bit = t->get_int("bit", -1), value = t->get_int("value", -1);
    std::string reg = t->get_string("register", "");
    LptStuckBit s;
    if (reg == "data")
        s.where = LptStuckBit::Where::data;
    else if (reg == "bidirectional")
        s.where = LptStuckBit::Where::bidirectional;
    else if (reg == "control")
        s.where = LptStuckBit::Where::control;
    else if (reg == "status")
        s.where = LptStuckBit::Where::status;
    else
        t->fail("register",
                "expected \"data\", \"bidirectional\", \"control\" or \"status\", not \"" + reg + "\"");
    // bit and value default to -1 and so must be given, while port falls back to 1.
    if (port < 1 || port > 3) t->fail("port", "expected 1 to 3");
    if (bit < 0 || bit > 7) t->fail("bit", "expected 0 to 7");
    if (value < 0 || value > 1) t->fail("value", "expected 0 or 1");
    s.mask = uint8_t(1u << bit);
    s.value = uint8_t(value);
    // A number beyond the installed ports matches none, and the fault then changes nothing.
    for (LptPortConfig& c : ports) {
        if (port_number(ports, c) == port) c.stuck = s;
    }
}

}  // namespace

std::vector<LptPortConfig> lpt_ports_of(const Profile& p, const std::string& machine_dir) {
    const ProfileTable& root = p.root();
    std::vector<LptPortConfig> out;
    if (!root.has("parallel")) {
        out.push_back({});
        return out;
    }
    for (const ProfileTable& t : root.tables("parallel")) {
        t.check_keys({"base", "onboard", "attached", "capture", "station"});
        LptPortConfig c;
        int64_t base = t.get_int("base", -1);
        if (base_index(base) < 0)
            t.fail("base", "expected 0x3BC, 0x378 or 0x278, not " + std::to_string(base));
        c.base = uint16_t(base);
        // c is not in the list yet, so each table is checked against those before it, and every
        // pair still meets once.
        for (const LptPortConfig& o : out) {
            if (o.base == c.base) t.fail("base", "this port is given twice");
            if (o.onboard && t.get_bool("onboard", false))
                t.fail("onboard", "only one port is the system board's");
        }
        c.onboard = t.get_bool("onboard", false);
        c.attached = attached_kind(t);
        if (t.has("station")) {
            if (t.has("attached"))
                t.fail("station", "a station plug is the port's peripheral: no attached beside it");
            int64_t n = t.get_int("station", 0);
            if (n < 0 || n > 255) t.fail("station", "expected a station number from 0 to 255");
            c.attached = LptAttached::station;
            c.station = uint8_t(n);
        }
        if (t.has("capture") && c.attached != LptAttached::printer)
            t.fail("capture", "only a printer has a capture file");
        out.push_back(c);
    }
    // Numbers count all ports, so file names and faults wait until the list is full: a printer at
    // 378h listed before a port at 3BCh gets lpt2.out by default.
    for (size_t i = 0; i < out.size(); ++i) {
        const ProfileTable t = root.tables("parallel")[i];
        if (out[i].attached == LptAttached::printer)
            out[i].capture =
                capture_file_path(t, machine_dir, "lpt" + std::to_string(port_number(out, out[i])) + ".out");
    }
    if (std::optional<ProfileTable> faults = root.table("faults")) {
        for (LptPortConfig& c : out) read_port_fault(*faults, "lpt" + std::to_string(port_number(out, c)), c);
        read_stuck(*faults, out);
    }
    return out;
}

LptPorts::LptPorts(Machine& m, LptPortState* s) : m_(m), s_(s) {
    for (LptPortConfig& c : lpt_ports_of(m.profile(), m.dir())) {
        Port p;
        // Built before cfg takes c over, since the move may empty c.capture.
        p.peripheral = make_lpt_peripheral(c.attached, c.printer_faults, c.capture, c.station);
        p.cfg = std::move(c);
        ports_.push_back(std::move(p));
    }
}

void LptPorts::claim(Machine& m) {
    // The system board can move its port among the three bases, so with one on board all three
    // ranges are claimed; a base where nothing answers then reads FFh.
    bool onboard = std::any_of(ports_.begin(), ports_.end(), [](const Port& p) { return p.cfg.onboard; });
    bool irq7 = false, irq5 = false;
    for (uint16_t base : kLptBases) {
        bool used = onboard;
        for (const Port& p : ports_) used = used || p.cfg.base == base;
        if (!used) continue;
        m.bus().claim(base, uint16_t(base + 2), this);
        (base == 0x278 ? irq5 : irq7) = true;
    }
    // 3BCh and 378h share IRQ 7, so the flags let each line be claimed once at most.
    if (irq7) irq7_ = m.claim_irq(7, *this);
    if (irq5) irq5_ = m.claim_irq(5, *this);
}

void LptPorts::power_on() {
    *s_ = {};
}

// The board is asked anew at each access, so a move takes effect at once, and latch and control go
// along with the port.
uint16_t LptPorts::base_now(const Port& p) const {
    if (p.cfg.onboard && onboard_base_) return onboard_base_();
    return p.cfg.base;
}

int LptPorts::answering(uint16_t base) const {
    int found = -1;
    for (size_t i = 0; i < ports_.size(); ++i) {
        if (base_now(ports_[i]) != base) continue;
        if (found >= 0) return -1;
        found = int(i);
    }
    return found;
}

uint8_t LptPorts::latch(uint16_t base) const {
    int i = answering(base);
    return i < 0 ? 0xFF : s_->data[i];
}

uint8_t LptPorts::status_of(int i) const {
    const Port& p = ports_[size_t(i)];
    uint8_t v = p.peripheral->status(s_->data[i], s_->control[i]);
    // Edges are found from this value too, so a stuck nACK bit hides level changes and only the
    // printer's pulse still counts.
    return p.cfg.stuck.where == LptStuckBit::Where::status ? p.cfg.stuck.apply(v) : v;
}

// An nACK edge from a register write, or the printer's acknowledge pulse.
void LptPorts::edge(int i, uint8_t old_status, bool pulsed) {
    const Port& p = ports_[size_t(i)];
    if (p.cfg.no_irq) return;
    uint8_t now = status_of(i);
    // A pulse goes low and comes back within one write, so the two status values look alike and it
    // counts as both edges.
    bool rising = (!(old_status & kStatusAck) && (now & kStatusAck)) || pulsed;
    bool falling = ((old_status & kStatusAck) && !(now & kStatusAck)) || pulsed;
    bool fires = p.cfg.irq_falling_edge ? falling : rising;
    if (!fires) return;
    // out8 has already stored the new control byte, so a write that raises INIT and sets bit 4
    // together does interrupt.
    if (!(s_->control[i] & kControlIrq) && !p.cfg.irq_when_disabled) return;
    const IrqLine& line = base_now(p) == 0x278 ? irq5_ : irq7_;
    line.pulse();
}

uint8_t LptPorts::in8(uint16_t port) {
    uint16_t base = 0;
    for (uint16_t b : kLptBases) {
        if (port >= b && port <= b + 2) base = b;
    }
    int i = answering(base);
    if (i < 0) return 0xFF;
    const Port& p = ports_[size_t(i)];
    switch (port - base) {
        case kData: {
            const bool mode = bidirectional(p);
            uint8_t v = s_->data[i];
            if (mode && (s_->control[i] & kControlInput)) v = 0xFF;  // nothing drives the pins
            // The stuck bit comes last, so it shows in the latch and in the undriven FFh alike:
            // bit 0 stuck at 0 turns FFh into FEh.
            if (p.cfg.stuck.where == LptStuckBit::Where::data ||
                (mode && p.cfg.stuck.where == LptStuckBit::Where::bidirectional))
                v = p.cfg.stuck.apply(v);
            return v;
        }
        case kStatus:
            return status_of(i);
        default: {
            uint8_t v = uint8_t(s_->control[i] | 0xC0);
            return p.cfg.stuck.where == LptStuckBit::Where::control ? p.cfg.stuck.apply(v) : v;
        }
    }
}

void LptPorts::out8(uint16_t port, uint8_t v) {
    uint16_t base = 0;
    for (uint16_t b : kLptBases) {
        if (port >= b && port <= b + 2) base = b;
    }
    int i = answering(base);
    if (i < 0) return;
    // Taken before the registers change, because the loop-back plug derives its status from them:
    // with data 0, control 00h to 04h goes from 37h to 77h, a rising nACK.
    uint8_t old_status = status_of(i);
    if (port == base + kData) {
        s_->data[i] = v;
        edge(i, old_status, false);
    } else if (port == base + kControl) {
        uint8_t old = s_->control[i];
        s_->control[i] = uint8_t(v & 0x3F);
        // The data latch must hold the byte by now, as the strobe is what hands it to the printer.
        bool pulsed = ports_[size_t(i)].peripheral->control_written(old, s_->control[i], s_->data[i]);
        edge(i, old_status, pulsed);
    }
}

}  // namespace pcsim
