/*
 * Runs the simulated PC for a host process: port accesses, interrupts, device events, and the
 * start and end of programs. A port access or software interrupt first charges time, runs the
 * device events now due and delivers what they raised, then does its own work. Handlers are host
 * functions reached through stubs in simulated memory, so a process can follow a chain through
 * stubs whose functions it does not hold. begin_process must come before hook_vector; end_process,
 * or reap_process for a program that died, takes the stubs out again. The processor, clock,
 * process table and stub owners sit in the state file's core block.
 */
#include "platform/machine/machine.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/machine/error.hpp"
#include "platform/machine/program_trace.hpp"
#include "platform/machine/protected_mode.hpp"

namespace pcsim {

namespace {

std::string hex(unsigned v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, v);
    return buf;
}

std::string addr(FarPtr p) {
    return hex(p.seg, 4) + ":" + hex(p.off, 4);
}

constexpr int kMaxDispatchDepth = 64;
constexpr int kMaxDeliveryDepth = 16;

}  // namespace

void Chain::operator()(Regs& r) const {
    // At the end of the chain there is nothing to call, so the registers stay as the handler left
    // them.
    if (!prev_.is_null()) m_.call_far(prev_, r);
}

Machine::Machine(StateFile state, Profile profile, std::string dir)
    : dir_(std::move(dir)),
      state_(std::move(state)),
      profile_(std::move(profile)),
      core_(state_.core()),
      mem_(state_.memory(), state_.memory_size(), &core_.cpu),
      clock_(&core_.clock),
      trace_(&core_.trace),
      builtins_(kMaxBuiltins, nullptr),
      own_stubs_(kStubSlots) {
    // With 640 KB the base RAM ends at A0000h, where video memory begins. The ROM range runs from
    // E0000h up to 100000h. Ranges not set here, such as C0000h to DFFFFh, keep the default page
    // kind.
    uint32_t base = profile_.base_memory_kb() * 1024;
    mem_.set_page_kind(0, base, PageKind::ram);
    mem_.set_page_kind(0xA0000, 0x20000, PageKind::ram);  // video memory
    mem_.set_page_kind(0xE0000, 0x20000, PageKind::rom);
    if (mem_.size() > 0x100000) mem_.set_page_kind(0x100000, uint32_t(mem_.size() - 0x100000), PageKind::ram);
    mem_faults_ = std::make_unique<MemoryFaults>(profile_, mem_, clock_);
    if (!mem_faults_->empty()) mem_.set_fault_handler(mem_faults_.get());
}

Machine::~Machine() = default;

// Devices -------------------------------------------------------------------------------------------

// The processor back in real mode, then each device's own start.
void Machine::start_devices(void (Device::*start)()) {
    core_.cpu.cr0 &= ~(kCr0ProtectionEnable | kCr0Paging);
    reset_segments(core_.cpu);
    // The member pointer names a virtual method, so each device's own override runs. The new
    // device states may move their event times, hence the reschedule after the loop.
    for (auto& d : devices_) (d.get()->*start)();
    reschedule();
}

void Machine::power_on_devices() {
    start_devices(&Device::power_on);
}

void Machine::reset_devices() {
    start_devices(&Device::reset);
}

void Machine::lose_power() {
    std::memset(state_.memory(), 0, state_.memory_size());
    for (auto& d : devices_) d->power_lost();
}

void Machine::begin_run_devices() {
    for (auto& d : devices_) d->begin_run();
}

void Machine::reschedule() {
    // next_event_ caches the earliest time over all timed devices, so that begin_access needs one
    // comparison. Whatever changes a device's next event outside run_due_events must bring the
    // cache up to date.
    uint64_t t = kNever;
    for (const Device* d : timed_devices_) t = std::min(t, d->next_event());
    next_event_ = t;
}

void Machine::run_due_events() {
    // An event that itself accesses ports must not start other events inside it; the outer loop
    // picks those up afterwards.
    if (in_events_) return;
    for (;;) {
        Device* due = nullptr;
        uint64_t t = kNever;
        for (Device* d : timed_devices_) {
            uint64_t n = d->next_event();
            // The strict comparison gives a tie to the device that comes first in timed_devices_.
            if (n < t) {
                t = n;
                due = d;
            }
        }
        // Stored before the test, so the cache is right when the loop ends. on_event has to move
        // the device's next event past the current time, or the loop keeps finding the same event
        // due.
        next_event_ = t;
        if (!due || t > clock_.now()) break;
        in_events_ = true;
        due->on_event(t);
        in_events_ = false;
        // Outside the event: a handler that waits (a beep in INT 09h) sees later events fire.
        deliver_interrupts();
    }
}

IrqLine Machine::claim_irq(int irq, const Device& dev) {
    if (irq < 0 || irq >= kIrqLines)
        throw MachineError(std::string(dev.name()) + ": no IRQ line " + std::to_string(irq));
    const Device*& owner = irq_owners_[size_t(irq)];
    // The same device may claim its line again; only a second device is refused.
    if (owner && owner != &dev) {
        throw MachineError(std::string(dev.name()) + " and " + owner->name() + " both use IRQ " +
                           std::to_string(irq));
    }
    owner = &dev;
    return IrqLine(*this, irq);
}

const Device* Machine::irq_owner(int irq) const {
    return irq >= 0 && irq < kIrqLines ? irq_owners_[size_t(irq)] : nullptr;
}

void Machine::set_irq(int irq, bool high) {
    if (!intc_) return;
    intc_->set_line(irq, high);
    if (high) trace_.record(now(), TraceKind::irq, uint16_t(irq), 1);
    // Delivery is tried only outside an event; during one, the request stays latched in the
    // controller until run_due_events delivers it.
    if (!in_events_) poll_interrupts();  // a device's event delivers after it returns
}

void Machine::pulse_irq(int irq) {
    if (!intc_) return;
    // Rise and fall come together before any delivery, so the handler runs with the line already
    // low.
    intc_->set_line(irq, true);
    intc_->set_line(irq, false);
    trace_.record(now(), TraceKind::irq, uint16_t(irq), 1);
    if (!in_events_) poll_interrupts();
}

// Ports ----------------------------------------------------------------------------------------------

// Where a port access or a software interrupt begins: its cost moves virtual time on, the events
// now due run, and what they raised is delivered before the access itself. Returns the access's
// machine time.
inline uint64_t Machine::begin_access(uint64_t cost_ns) {
    clock_.charge(cost_ns);
    uint64_t t = clock_.now();
    // Events and handlers may spend time of their own, so the clock is read again after each step.
    // The returned time is therefore when the access really takes place, not when it was asked
    // for.
    if (t >= next_event_) {
        run_due_events();
        t = clock_.now();
    }
    if (interrupt_due()) {
        deliver_interrupts();
        t = clock_.now();
    }
    return t;
}

uint8_t Machine::quiet_in8(uint16_t port) {
    // Charges no time, runs no events and leaves no trace, which lets the process bookkeeping
    // sample a port without disturbing the program's timing. The device still sees a normal read.
    Device* d = bus_.owner(port);
    return d ? d->in8(port) : 0xFF;
}

uint8_t Machine::in8(uint16_t port) {
    const uint64_t t = begin_access(clock_.port_cost());
    Device* d = bus_.owner(port);
    const bool tracing = trace_.enabled();
    // Asked ahead of the read, because reading may change the device state that decides the
    // answer.
    const bool secret = tracing && secret_access(d, port, false);
    uint8_t v = d ? d->in8(port) : 0xFF;
    if (tracing) record_port(t, TraceKind::port_in, port, v, secret);
    end_access(port, false, t);
    return v;
}

void Machine::out8(uint16_t port, uint8_t v) {
    const uint64_t t = begin_access(clock_.port_cost());
    Device* d = bus_.owner(port);
    if (trace_.enabled()) record_port(t, TraceKind::port_out, port, v, secret_access(d, port, true));
    if (d) d->out8(port, v);
    end_access(port, true, t);
    // The write may have raised or unmasked a request, which is then delivered before the program
    // goes on.
    poll_interrupts();
}

uint16_t Machine::in16(uint16_t port) {
    Device* d = bus_.owner(port);
    // A split read is two full byte accesses, each with its own cost and trace record. The second
    // port wraps, so FFFFh is followed by 0.
    if (!d || d->io_width(port) < 2) return uint16_t(in8(port) | (in8(uint16_t(port + 1)) << 8));
    const uint64_t t = begin_access(clock_.port_cost());
    uint16_t v = d->in16(port);
    trace_.record(t, TraceKind::port_in, port, v, 2);
    end_access(port, false, t);
    return v;
}

void Machine::out16(uint16_t port, uint16_t v) {
    Device* d = bus_.owner(port);
    if (!d || d->io_width(port) < 2) {
        // Low byte to the lower port first, then the high byte: 1234h to port 300h sends 34h to
        // 300h and 12h to 301h.
        out8(port, uint8_t(v));
        out8(uint16_t(port + 1), uint8_t(v >> 8));
        return;
    }
    const uint64_t t = begin_access(clock_.port_cost());
    trace_.record(t, TraceKind::port_out, port, v, 2);
    d->out16(port, v);
    end_access(port, true, t);
    poll_interrupts();
}

uint32_t Machine::in32(uint16_t port) {
    Device* d = bus_.owner(port);
    // Each half goes through in16, which splits again for a byte-wide device; such a read ends as
    // four byte accesses.
    if (!d || d->io_width(port) < 4) return in16(port) | (uint32_t(in16(uint16_t(port + 2))) << 16);
    const uint64_t t = begin_access(clock_.port_cost());
    uint32_t v = d->in32(port);
    trace_.record(t, TraceKind::port_in, port, v, 4);
    end_access(port, false, t);
    return v;
}

void Machine::out32(uint16_t port, uint32_t v) {
    Device* d = bus_.owner(port);
    if (!d || d->io_width(port) < 4) {
        out16(port, uint16_t(v));
        out16(uint16_t(port + 2), uint16_t(v >> 16));
        return;
    }
    const uint64_t t = begin_access(clock_.port_cost());
    trace_.record(t, TraceKind::port_out, port, v, 4);
    d->out32(port, v);
    end_access(port, true, t);
    poll_interrupts();
}

void Machine::ins16(uint16_t port, FarPtr buffer, uint32_t words) {
    // Time is charged for each word, so events and interrupts can come in the middle of a
    // transfer. Only the first word is traced, which keeps a sector from flooding the trace.
    for (uint32_t i = 0; i < words; ++i) {
        Device* d = bus_.owner(port);
        const uint64_t t = begin_access(clock_.port_cost());
        uint16_t v = !d                      ? 0xFFFF
                     : d->io_width(port) < 2 ? uint16_t(d->in8(port) | d->in8(uint16_t(port + 1)) << 8)
                                             : d->in16(port);
        if (i == 0) trace_.record(t, TraceKind::port_in, port, v, 2);
        end_access(port, true, t);  // a string transfer is the device's work, never a poll
        // The offset wraps within the segment, so a buffer that runs past FFFFh continues at
        // offset 0 of the same segment.
        FarPtr at = buffer + uint16_t(2 * i);
        mem_.write16(mem_.linear(at), v);
    }
}

void Machine::outs16(uint16_t port, FarPtr buffer, uint32_t words) {
    for (uint32_t i = 0; i < words; ++i) {
        const uint64_t t = begin_access(clock_.port_cost());
        // Fetched after begin_access, so the word includes what a handler run there has stored in
        // the buffer.
        uint16_t v = mem_.read16(mem_.linear(buffer + uint16_t(2 * i)));
        if (i == 0) trace_.record(t, TraceKind::port_out, port, v, 2);
        Device* d = bus_.owner(port);
        end_access(port, true, t);
        if (!d) continue;
        if (d->io_width(port) < 2) {
            d->out8(port, uint8_t(v));
            d->out8(uint16_t(port + 1), uint8_t(v >> 8));
        } else {
            d->out16(port, v);
        }
    }
    poll_interrupts();
}

void Machine::take_input_wait() {
    InputWait kind = InputWait(pending_input_wait_);
    // Cleared before the handler is called, so that port accesses made by the handler do not take
    // the same wait again.
    pending_input_wait_ = -1;
    end_quiet_polls();
    if (input_wait_handler_) input_wait_handler_(kind);
}

// Interrupts -----------------------------------------------------------------------------------------

FarPtr Machine::vector(uint8_t n) const {
    // A table entry holds the offset first and the segment after it: vector 21h has its offset at
    // 84h and its segment at 86h.
    return {mem_.read16(n * 4u + 2), mem_.read16(n * 4u)};
}

void Machine::set_vector(uint8_t n, FarPtr target) {
    mem_.write16(n * 4u, target.off);
    mem_.write16(n * 4u + 2, target.seg);
}

void Machine::intr(uint8_t n, Regs& r) {
    const uint64_t t = begin_access(clock_.call_cost());
    trace_.record(t, TraceKind::interrupt, n, r.ax(), 0);
    // The handler starts with interrupts off, as with the INT instruction. The caller's flag comes
    // back afterwards, and requests held up meanwhile are delivered at once if it was on.
    uint8_t saved = core_.cpu.vif;
    core_.cpu.vif = 0;
    dispatch(interrupt_target(n), r, n);
    core_.cpu.vif = saved;
    if (saved) poll_interrupts();
}

void Machine::call_far(FarPtr target, Regs& r) {
    // A far call enters with CS at the target's segment (a loaded module finds its image by it).
    const uint16_t caller_cs = r.cs;
    r.cs = target.seg;
    // Unlike intr, this leaves the interrupt flag alone; -1 tells dispatch that no vector is
    // involved, which matters only for its error text.
    dispatch(target, r, -1);
    r.cs = caller_cs;
}

void Machine::jump_far(FarPtr target, Regs& r) {
    constexpr uint8_t kFarJump = 0xEA;
    constexpr int kMaxJumps = 16;
    // Follows real far jump instructions until something else is found. The bytes EA 34 12 78 56
    // lead to 5678:1234, since the offset is stored before the segment. After 16 jumps, one more
    // is taken as an endless loop.
    for (int jumps = 0; mem_.read8(mem_.linear(target)) == kFarJump; ++jumps) {
        if (jumps == kMaxJumps) fatal("far jumps without end at " + addr(target));
        auto word = [this, target](uint16_t at) {
            return uint16_t(mem_.read8(mem_.linear(target + at)) |
                            (mem_.read8(mem_.linear(target + uint16_t(at + 1))) << 8));
        };
        target = {word(3), word(1)};
    }
    r.cs = target.seg;
    dispatch(target, r, -1);
    // A jump leaves no return address, so there is nowhere to go if the handler comes back.
    fatal("the handler reached by a far jump to " + addr(target) + " returned");
}

bool Machine::foreign_handler(FarPtr target) const {
    // False for built-in handlers, which have owner 0, for this program's own stubs and where
    // there is no stub.
    std::optional<StubInfo> s = read_stub(mem_, mem_.linear(target));
    return s && s->owner != 0 && s->owner != owner_tag_;
}

void Machine::dispatch(FarPtr target, Regs& r, int vec) {
    std::optional<StubInfo> s = read_stub(mem_, mem_.linear(target));
    if (!s) {
        if (vec >= 0)
            fatal("interrupt " + hex(unsigned(vec), 2) + "h points at " + addr(target) +
                  ", where there is no handler");
        fatal("far call to " + addr(target) + ", where there is no handler");
    }
    // Counts nested calls and also each step past another program's stub, so a chain that loops
    // back on itself ends here instead of exhausting the host stack.
    if (dispatch_depth_ >= kMaxDispatchDepth)
        fatal("interrupt handlers nested too deeply at " + addr(target));
    ++dispatch_depth_;
    if (s->owner == 0) {
        BuiltinHandler fn = s->id < builtins_.size() ? builtins_[s->id] : nullptr;
        if (!fn) fatal("no built-in handler " + std::to_string(s->id) + " at " + addr(target));
        fn(*this, r);
    } else if (s->owner == owner_tag_ && s->id < own_stubs_.size() && own_stubs_[s->id]) {
        // A copy, because the handler may unhook itself while it runs, and free_stub then clears
        // the stored function.
        Handler h = own_stubs_[s->id];
        h(r, Chain(*this, s->prev));
    } else if (!s->prev.is_null()) {
        // A handler of another program (or one already taken out): pass on down the chain.
        dispatch(s->prev, r, vec);
    }
    --dispatch_depth_;
}

void Machine::deliver_interrupts() {
    // At the limit the requests simply stay pending; a later delivery takes them.
    if (delivery_depth_ >= kMaxDeliveryDepth) return;
    ++delivery_depth_;
    // The NMI ignores the interrupt flag and goes first, through vector 2. A closed gate leaves it
    // pending; with no gate set it passes.
    if (core_.cpu.nmi_pending && !core_.cpu.nmi_blocked && (!nmi_gate_ || nmi_gate_())) {
        core_.cpu.nmi_pending = 0;
        Regs r;
        uint8_t saved = core_.cpu.vif;
        core_.cpu.vif = 0;
        dispatch(interrupt_target(2), r, 2);
        core_.cpu.vif = saved;
    }
    while (core_.cpu.vif && intc_ && intc_->interrupt_pending()) {
        uint8_t v = intc_->acknowledge();
        Regs r;
        // The flag is off while the handler runs and on again after it, as IRET would restore it;
        // the loop condition has already shown that it was on.
        core_.cpu.vif = 0;
        dispatch(interrupt_target(v), r, v);
        core_.cpu.vif = 1;
    }
    --delivery_depth_;
}

FarPtr Machine::interrupt_target(uint8_t n) {
    if (!protected_mode(core_.cpu)) return vector(n);
    std::string why;
    if (std::optional<FarPtr> t = gate_target(*this, n, &why)) return *t;
    fatal("interrupt " + hex(n, 2) + "h in protected mode: " + why);
}

void Machine::idle() {
    if (clock_.now() >= next_event_) run_due_events();
    deliver_interrupts();
    // Hooks run after the due work and before time moves, so a request that a hook raises is
    // delivered below without skipping ahead.
    for (auto& h : idle_hooks_) h();
    if (core_.cpu.vif && intc_ && intc_->interrupt_pending()) {
        deliver_interrupts();
        return;
    }
    uint64_t t = clock_.now();
    // With no event scheduled, time moves on by 1 ms. Virtual time jumps straight to the next
    // event, even 50 ms away, while a clock that is not virtual goes at most 1 ms at a time, so
    // idle returns often.
    uint64_t target = next_event_ == kNever ? t + kNsPerMs : next_event_;
    if (!clock_.is_virtual()) target = std::min(target, t + kNsPerMs);
    clock_.advance_to(target);
    run_due_events();
    deliver_interrupts();
}

// Handlers -------------------------------------------------------------------------------------------

void Machine::register_builtin(uint16_t id, BuiltinHandler fn) {
    if (id >= kMaxBuiltins) throw MachineError("built-in handler id out of range");
    builtins_[id] = fn;
}

void Machine::write_builtin_stub(uint16_t id) {
    write_builtin_stub_at(builtin_stub(id), id);
}

void Machine::write_builtin_stub_at(FarPtr at, uint16_t id) {
    // Owner 0 marks a built-in handler, and the null previous pointer makes it the end of its
    // chain.
    write_stub(mem_, at.linear(), {id, 0, {}}, true);
}

uint32_t Machine::stub_pool_base() const {
    // The pool takes the top of base memory, so its place follows from the profile and is the same
    // for each process that opens the machine.
    return profile_.base_memory_kb() * 1024 - kStubSlots * kStubSize;
}

FarPtr Machine::make_stub(Handler h, FarPtr prev) {
    if (slot_ < 0) throw MachineError("a handler was installed outside a program");
    for (int i = 0; i < kStubSlots; ++i) {
        if (core_.stubs.owner[i] != 0) continue;
        core_.stubs.owner[i] = owner_tag_;
        uint32_t phys = stub_pool_base() + uint32_t(i) * kStubSize;
        // The stub in shared memory holds the slot, the owner and the previous handler; the
        // function itself stays in this process, in own_stubs_ under the same slot number.
        write_stub(mem_, phys, {uint16_t(i), owner_tag_, prev}, false);
        own_stubs_[size_t(i)] = std::move(h);
        // Splits the address so that the offset is below 16: 9F804h becomes 9F80:0004.
        return {uint16_t(phys >> 4), uint16_t(phys & 0xF)};
    }
    fatal("no room for another interrupt handler");
}

void Machine::free_stub(FarPtr stub) {
    uint32_t phys = mem_.linear(stub);
    uint32_t base = stub_pool_base();
    if (phys < base || phys >= base + kStubSlots * kStubSize) return;
    size_t i = (phys - base) / kStubSize;
    // The owner mark is deliberately kept, so make_stub cannot reuse the slot before
    // release_stubs_of frees it.
    if (core_.stubs.owner[i] != owner_tag_) return;
    // The bytes stay until the program ends, so a chain still running through them passes on.
    own_stubs_[i] = nullptr;
}

Hook Machine::hook_vector(uint8_t n, Handler h) {
    FarPtr prev = vector(n);
    FarPtr stub = make_stub(std::move(h), prev);
    set_vector(n, stub);
    return {n, stub};
}

void Machine::unhook(Hook& hook) {
    if (!hook.installed()) return;
    // If another handler was hooked on top, the vector is left alone. The stub then stays in the
    // middle of the chain, where dispatch finds no function for it and passes on to the previous
    // handler.
    if (vector(hook.vector) == hook.stub) {
        if (auto s = read_stub(mem_, mem_.linear(hook.stub))) set_vector(hook.vector, s->prev);
    }
    free_stub(hook.stub);
    hook.stub = {};
}

// Processes ------------------------------------------------------------------------------------------

int Machine::begin_process(const std::string& name, std::string_view path, std::string_view tail) {
    ProcessTable& pt = core_.procs;
    int s = -1;
    for (int i = 0; i < kMaxProcesses; ++i) {
        // A program that has ended still holds its slot until reap_process frees it, so its exit
        // code can be read.
        if (pt.slot[i].state == uint8_t(ProcState::free)) {
            s = i;
            break;
        }
    }
    if (s < 0) throw MachineError("too many programs nested on this machine");
    ProcessEntry& e = pt.slot[s];
    uint8_t parent = pt.current;
    // A new generation for each use of the slot keeps its tag apart from that of the slot's last
    // user.
    e.generation = uint8_t(e.generation + 1);
    e.host_pid = int32_t(getpid());
    e.psp = 0;
    e.state = uint8_t(ProcState::running);
    e.parent = parent < kMaxProcesses ? parent : 0xFF;
    e.term_type = 0;
    e.exit_code = 0;
    std::memset(e.name, 0, sizeof e.name);
    std::memcpy(e.name, name.data(), std::min(name.size(), sizeof e.name - 1));
    if (e.parent != 0xFF) pt.slot[e.parent].state = uint8_t(ProcState::waiting);
    pt.current = uint8_t(s);
    slot_ = s;
    // Slot plus one in the low byte keeps the tag from ever being 0, the mark of a free or
    // built-in stub. Slot 2 in generation 5 gives 0503h.
    owner_tag_ = uint16_t((s + 1) | (e.generation << 8));
    // The 256 vectors of 4 bytes as they are now; end_process compares against this copy.
    start_vectors_.resize(1024);
    mem_.read_block(0, start_vectors_);
    if (intc_) {
        start_pic_[0] = intc_->mask(0);
        start_pic_[1] = intc_->mask(1);
    }
    start_p61_ = quiet_in8(0x61) & 0x0F;
    start_p92_ = quiet_in8(0x92);
    trace_program_start(trace_, now(), path.empty() ? std::string_view(name) : path, tail);
    return s;
}

void Machine::release_stubs_of(uint16_t tag, int slot, EndRecord* rec) {
    uint32_t base = stub_pool_base();
    auto owned = [&](FarPtr p) {
        uint32_t phys = mem_.linear(p);
        if (phys < base || phys >= base + kStubSlots * kStubSize) return false;
        return core_.stubs.owner[(phys - base) / kStubSize] == tag;
    };
    for (int v = 0; v < 256; ++v) {
        FarPtr t = vector(uint8_t(v));
        bool changed = false;
        // Skips all stubs of the tag at the head of the chain. If the vector leads to two of them
        // and then to a built-in handler, it ends up at the built-in one.
        while (owned(t)) {
            auto s = read_stub(mem_, mem_.linear(t));
            t = s ? s->prev : FarPtr{};
            changed = true;
        }
        if (changed) {
            set_vector(uint8_t(v), t);
            if (rec) rec->vectors_restored[v / 8] |= uint8_t(1u << (v % 8));
        }
    }
    // Only after the vectors are repaired, because the walk above needs the owners and the
    // previous pointers in the stub bytes.
    for (int i = 0; i < kStubSlots; ++i) {
        if (core_.stubs.owner[i] != tag) continue;
        core_.stubs.owner[i] = 0;
        uint8_t zero[kStubSize] = {};
        mem_.write_block(base + uint32_t(i) * kStubSize, zero);
    }
    (void)slot;
}

void Machine::end_process(TermType term, uint8_t exit_code) {
    if (slot_ < 0) return;
    ProcessTable& pt = core_.procs;
    ProcessEntry& e = pt.slot[slot_];
    EndRecordLog& log = core_.ends;
    // The log is a ring: a new record overwrites the oldest once kEndRecords are in it, while the
    // sequence number goes on counting.
    EndRecord& rec = log.rec[log.next_sequence % kEndRecords];
    rec = {};
    rec.sequence = log.next_sequence++;
    std::memcpy(rec.program, e.name, sizeof rec.program);
    for (int v = 0; v < 256; ++v) {
        uint16_t off = mem_.read16(uint32_t(v) * 4), seg = mem_.read16(uint32_t(v) * 4 + 2);
        uint16_t off0 = uint16_t(start_vectors_[v * 4] | (start_vectors_[v * 4 + 1] << 8));
        uint16_t seg0 = uint16_t(start_vectors_[v * 4 + 2] | (start_vectors_[v * 4 + 3] << 8));
        // Compared before the stubs are released, so a vector that is about to be put back still
        // counts as changed.
        if (off != off0 || seg != seg0) rec.vectors_changed[v / 8] |= uint8_t(1u << (v % 8));
    }
    release_stubs_of(owner_tag_, slot_, &rec);
    std::fill(own_stubs_.begin(), own_stubs_.end(), nullptr);
    rec.pic_mask_before[0] = start_pic_[0];
    rec.pic_mask_before[1] = start_pic_[1];
    if (intc_) {
        rec.pic_mask_after[0] = intc_->mask(0);
        rec.pic_mask_after[1] = intc_->mask(1);
    }
    rec.port61_before = start_p61_;
    rec.port61_after = quiet_in8(0x61) & 0x0F;  // bits 4-7 follow time and status, not the program
    rec.port92_before = start_p92_;
    rec.port92_after = quiet_in8(0x92);
    rec.left_protected = leave_protected_mode(core_.cpu) ? 1 : 0;
    trace_program_end(trace_, now(), program_end_event(rec, term, exit_code));
    e.term_type = uint8_t(term);
    e.exit_code = exit_code;
    e.state = uint8_t(ProcState::ended);
    pt.current = e.parent;
    if (e.parent != 0xFF) pt.slot[e.parent].state = uint8_t(ProcState::running);
    // No slot means no program: a second end_process does nothing, and make_stub refuses new
    // handlers.
    slot_ = -1;
    owner_tag_ = 0;
}

void Machine::reap_process(int s, const uint8_t* pic_at_start) {
    if (s < 0 || s >= kMaxProcesses) return;
    ProcessTable& pt = core_.procs;
    ProcessEntry& e = pt.slot[s];
    // A program that ended by itself has done its own cleanup, so only its slot is freed.
    // Otherwise its tag is rebuilt from the slot and generation.
    if (e.state != uint8_t(ProcState::ended)) {
        uint16_t tag = uint16_t((s + 1) | (e.generation << 8));
        EndRecordLog& log = core_.ends;
        EndRecord& rec = log.rec[log.next_sequence % kEndRecords];
        rec = {};
        rec.sequence = log.next_sequence++;
        std::memcpy(rec.program, e.name, sizeof rec.program);
        release_stubs_of(tag, s, &rec);
        // The vectors from the program's start are not at hand here, so only those that were put
        // back can be reported as changed.
        std::memcpy(rec.vectors_changed, rec.vectors_restored, sizeof rec.vectors_changed);
        rec.left_protected = leave_protected_mode(core_.cpu) ? 1 : 0;
        if (intc_) {
            rec.pic_mask_after[0] = intc_->mask(0);
            rec.pic_mask_after[1] = intc_->mask(1);
            if (pic_at_start) std::memcpy(rec.pic_mask_before, pic_at_start, sizeof rec.pic_mask_before);
        }
        trace_program_end(trace_, now(), program_end_event(rec, TermType::abnormal, 0));
        e.term_type = uint8_t(TermType::abnormal);
        e.exit_code = 0;
        // The slots above the crashed one were its children; they are gone too.
        pt.current = e.parent;
        if (e.parent != 0xFF) pt.slot[e.parent].state = uint8_t(ProcState::running);
    }
    e.state = uint8_t(ProcState::free);
    reschedule();
}

const EndRecord* Machine::last_end_record() const {
    const EndRecordLog& log = core_.ends;
    // next_sequence is already one past the newest record; 0 means no program has ended yet.
    if (log.next_sequence == 0) return nullptr;
    return &log.rec[(log.next_sequence - 1) % kEndRecords];
}

void Machine::fatal(const std::string& message) {
    if (fatal_handler_) fatal_handler_(message);
    std::fprintf(stderr, "pcsim: %s\n", message.c_str());
    // Does not return: terminate throws or exits the process. Callers rely on this and have no
    // code for going on.
    terminate(TermType::abnormal, uint8_t(kExitAbnormal));
}

int Machine::end_in_process(TermType term, uint8_t exit_code) {
    if (terminate_handler_) terminate_handler_(term, exit_code);
    // The clock is saved and the program taken out of the machine before the exit hooks run. All
    // output streams are flushed last, since _exit would drop what they still hold.
    clock_.save();
    end_process(term, exit_code);
    for (auto& hook : exit_hooks_) hook();
    std::fflush(nullptr);
    return term == TermType::script_exhausted ? kExitScriptExhausted : exit_code;
}

void Machine::terminate(TermType term, uint8_t exit_code) {
    const bool unwind = ends_in_process_;
    const int status = end_in_process(term, exit_code);
    // When the program runs inside its host, the exception unwinds to the host with the status;
    // otherwise the process exits at once, without running destructors.
    if (unwind) throw ProgramEnded{status};
    _exit(status);
}

}  // namespace pcsim
