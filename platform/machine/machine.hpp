#pragma once
// One process's view of the shared machine: memory, ports, clock, interrupts, devices and handlers.
// The state lives in the mapped state file; this object holds what each process needs to act on it
// (device models, its own interrupt handlers, caches).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/machine/clock.hpp"
#include "platform/machine/device.hpp"
#include "platform/machine/far_ptr.hpp"
#include "platform/machine/interrupt_controller.hpp"
#include "platform/machine/io_bus.hpp"
#include "platform/machine/irq_line.hpp"
#include "platform/machine/memory.hpp"
#include "platform/machine/memory_faults.hpp"
#include "platform/machine/profile.hpp"
#include "platform/machine/regs.hpp"
#include "platform/machine/state_file.hpp"
#include "platform/machine/stub.hpp"
#include "platform/machine/trace.hpp"

namespace pcsim {

class Machine;

// Calls the handler that a hook replaced (a far call to the previous vector).
class Chain {
  public:
    Chain(Machine& m, FarPtr prev) : m_(m), prev_(prev) {}
    void operator()(Regs& r) const;
    FarPtr target() const { return prev_; }

  private:
    Machine& m_;
    FarPtr prev_;
};

using Handler = std::function<void(Regs&, const Chain&)>;
using BuiltinHandler = void (*)(Machine&, Regs&);

struct Hook {
    uint8_t vector = 0;
    FarPtr stub;
    bool installed() const { return !stub.is_null(); }
};

class Machine {
  public:
    Machine(StateFile state, Profile profile, std::string dir);
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;
    ~Machine();

    const std::string& dir() const { return dir_; }
    const Profile& profile() const { return profile_; }
    StateFile& state() { return state_; }
    CoreState& core() { return core_; }
    Memory& mem() { return mem_; }
    Clock& clock() { return clock_; }
    Trace& trace() { return trace_; }
    IoBus& bus() { return bus_; }
    uint64_t now() const { return clock_.now(); }

    // Devices ----------------------------------------------------------------------------------
    // Adds a device, which claims its ports and IRQ lines; a later port claim replaces an earlier one.
    template <class T>
    T* add_device(std::unique_ptr<T> dev) {
        T* p = dev.get();
        // Only devices with events of their own are asked for the next one (each access past the
        // next event asks them all): a T that keeps Device's next_event has none, when T is what
        // the object is.
        constexpr bool keeps_default = std::is_same_v<decltype(&T::next_event), uint64_t (Device::*)() const>;
        if (!keeps_default || typeid(*p) != typeid(T)) timed_devices_.push_back(p);
        devices_.push_back(std::move(dev));
        found_.clear();
        p->claim(*this);
        reschedule();
        return p;
    }
    // The first device that is a T. Looked up once per type (DOS and the BIOS ask on every call).
    template <class T>
    T* find_device() const {
        const std::type_info* type = &typeid(T);
        for (const FoundDevice& f : found_) {
            if (f.type == type) return static_cast<T*>(f.device);
        }
        T* p = nullptr;
        for (const auto& d : devices_) {
            if ((p = dynamic_cast<T*>(d.get()))) break;
        }
        found_.push_back({type, p});
        return p;
    }
    void set_interrupt_controller(InterruptController* ic) { intc_ = ic; }
    InterruptController* interrupt_controller() const { return intc_; }
    // Gives a device an IRQ line (0-15). A line has one device: a claim by a second one is refused.
    IrqLine claim_irq(int irq, const Device& dev);
    const Device* irq_owner(int irq) const;
    void set_irq(int irq, bool high);
    void pulse_irq(int irq);
    void power_on_devices();
    // As power_on_devices, for a reset that a program requests (Device::reset).
    void reset_devices();
    // The power is cut: memory is cleared and each device loses what only power kept.
    void lose_power();
    void begin_run_devices();
    uint64_t next_event_time() const { return next_event_; }
    // A device's next event changed (or another process ran): find the earliest again.
    void reschedule();
    void run_due_events();
    // What of the core state and the devices' states a damaged state file has out of range (the
    // clock, process slots, device queues, event times); empty when sound.
    std::string state_damage() const;

    // Ports: each access costs port time, is traced, and is a point where interrupts are delivered.
    uint8_t in8(uint16_t port);
    // A port read by the platform itself (a bus master, the end-of-program record): no program
    // time, no trace and no progress.
    uint8_t quiet_in8(uint16_t port);
    uint16_t in16(uint16_t port);
    uint32_t in32(uint16_t port);
    void out8(uint16_t port, uint8_t v);
    void out16(uint16_t port, uint16_t v);
    void out32(uint16_t port, uint32_t v);
    // String I/O (REP INSW / OUTSW): `words` words between a port and a far buffer, each costed as a
    // port access, traced once (the first word, the count in the entry's width field's place).
    void ins16(uint16_t port, FarPtr buffer, uint32_t words);
    void outs16(uint16_t port, FarPtr buffer, uint32_t words);

    // Memory as a program reaches it (real-mode far pointers; a point where interrupts are delivered).
    uint8_t peek8(FarPtr p) {
        poll_interrupts();
        return mem_.read8(mem_.linear(p));
    }
    uint16_t peek16(FarPtr p) {
        poll_interrupts();
        return uint16_t(mem_.read8(mem_.linear(p)) | (mem_.read8(mem_.linear(p + 1)) << 8));
    }
    uint32_t peek32(FarPtr p) { return peek16(p) | (uint32_t(peek16(p + 2)) << 16); }
    void poke8(FarPtr p, uint8_t v) {
        poll_interrupts();
        mem_.write8(mem_.linear(p), v);
    }
    void poke16(FarPtr p, uint16_t v) {
        poke8(p, uint8_t(v));
        poke8(p + 1, uint8_t(v >> 8));
    }
    void poke32(FarPtr p, uint32_t v) {
        poke16(p, uint16_t(v));
        poke16(p + 2, uint16_t(v >> 16));
    }

    // Interrupts -------------------------------------------------------------------------------
    FarPtr vector(uint8_t n) const;
    // Where interrupt n goes: the vector table's entry, or with PE set its IDT gate's stub.
    FarPtr interrupt_target(uint8_t n);
    void set_vector(uint8_t n, FarPtr target);
    // A software interrupt (INT n) with the register set; IF is cleared in the handler and restored.
    void intr(uint8_t n, Regs& r);
    // A far call to a handler address (chaining, event subroutines, far-callable modules).
    void call_far(FarPtr target, Regs& r);
    // A far jump: follows the far JMPs (EAh) it lands on, as the processor would, and runs the
    // handler it reaches; nothing jumps back, so a handler that returns ends the program.
    [[noreturn]] void jump_far(FarPtr target, Regs& r);
    // True when the target is another program's handler: a call to it passes down its chain, as
    // that program's code cannot run in this one.
    bool foreign_handler(FarPtr target) const;
    bool interrupts_enabled() const { return core_.cpu.vif != 0; }
    void cli() { core_.cpu.vif = 0; }
    void sti() {
        core_.cpu.vif = 1;
        deliver_interrupts();
    }
    uint32_t pushf() const { return 0x0002u | (core_.cpu.vif ? uint32_t(kIF) : 0u); }
    void popf(uint32_t flags) {
        core_.cpu.vif = (flags & kIF) ? 1 : 0;
        if (core_.cpu.vif) deliver_interrupts();
    }
    void raise_nmi() {
        ++core_.cpu.nmi_raises;
        core_.cpu.nmi_pending = 1;
        deliver_interrupts();
    }
    // Decides whether NMI reaches the processor (port 70h bit 7, system-control bits); default: always.
    void set_nmi_gate(std::function<bool()> gate) { nmi_gate_ = std::move(gate); }
    // Delivers what the PIC lets through while IF is set, and a pending NMI.
    void deliver_interrupts();
    MemoryFaults* memory_faults() const { return mem_faults_.get(); }
    void poll_interrupts() {
        if (interrupt_due()) deliver_interrupts();
    }
    // A busy-wait loop's pause: delivers interrupts, lets input arrive and, in virtual time, jumps
    // to the next event.
    void idle();
    // A point where the operator is shown the picture (a keyboard wait, a long wait); the runtime's
    // snapshot writer listens here.
    void set_present_hook(std::function<void()> hook) { present_hook_ = std::move(hook); }
    void present() {
        if (present_hook_) present_hook_();
    }
    // Called from idle() before time moves: input front-ends (terminal, key script) poll here.
    void add_idle_hook(std::function<void()> hook) { idle_hooks_.push_back(std::move(hook)); }

    // Progress and input waits ---------------------------------------------------------------------
    // What shows that the program works: file and disk work, port work with a device other than the
    // keyboard, timer, interrupt and clock chips (Device::shows_progress). The key-script feed tells
    // a program that polls while it works from one that polls because it waits by this mark.
    void mark_progress() { ++core_.progress; }
    uint64_t progress_mark() const { return core_.progress; }
    // A device found its input empty when the program read it (the keyboard controller's buffer):
    // the input-wait handler (the key-script feed) hears of it once the port access is done.
    // (InputWait::taken: the program took a byte instead.)
    void report_empty_input(InputWait kind) { pending_input_wait_ = int(kind); }
    // The handler answers whether it released input for the program.
    void set_input_wait_handler(std::function<bool(InputWait)> h) { input_wait_handler_ = std::move(h); }
    // The running program pauses in a busy-wait loop (pcsim::idle); true when input was released
    // for it instead.
    bool program_idle() {
        end_quiet_polls();
        return input_wait_handler_ && input_wait_handler_(InputWait::idle);
    }
    // The handler's word, after a poll, that further polls of the empty input change nothing before
    // machine time `until_ns` as long as the program shows no progress and writes no port (a pause
    // under way, a run of polls short of its span): until then the machine counts them instead of
    // calling it. Any call of the handler ends the quiet span.
    void quiet_polls_until(uint64_t until_ns) {
        quiet_until_ns_ = until_ns;
        quiet_progress_ = core_.progress;
    }
    void end_quiet_polls() { quiet_until_ns_ = 0; }
    // The polls counted in quiet spans since the last call.
    uint64_t take_quiet_polls() { return std::exchange(quiet_polls_, 0); }

    // One object of each type per process for the layers above (the key-script feed's sinks), made
    // on first use.
    template <class T>
    T& process_local() {
        std::shared_ptr<void>& p = locals_[std::type_index(typeid(T))];
        if (!p) p = std::make_shared<T>();
        return *static_cast<T*>(p.get());
    }

    // Handlers ---------------------------------------------------------------------------------
    // Built-in BIOS and DOS handlers: the same id means the same handler in every process.
    void register_builtin(uint16_t id, BuiltinHandler fn);
    FarPtr builtin_stub(uint16_t id) const {
        return {kBuiltinStubSeg, uint16_t(kBuiltinStubBase + id * kStubSize)};
    }
    // Writes the stub bytes of a built-in handler (at its standard place, or elsewhere in ROM).
    void write_builtin_stub(uint16_t id);
    void write_builtin_stub_at(FarPtr at, uint16_t id);
    // A stub owned by this process that calls h; freed at the program's end.
    FarPtr make_stub(Handler h, FarPtr prev = {});
    void free_stub(FarPtr stub);
    Hook hook_vector(uint8_t n, Handler h);
    // Puts the previous vector back when the vector still points at the hook's stub; frees the stub.
    void unhook(Hook& hook);
    uint32_t stub_pool_base() const;  // physical address of the program stub pool

    // Processes --------------------------------------------------------------------------------
    // Registers the running host process as the machine's current program (a child of the current
    // one); the trace's start event names it by `path` (else `name`) and gives its command tail.
    int begin_process(const std::string& name, std::string_view path = {}, std::string_view tail = {});
    // Records how this program ended and puts back what it left pointing into itself.
    void end_process(TermType term, uint8_t exit_code);
    // The parent's cleanup for a child that ended without end_process (crashed or killed).
    // `pic_at_start`: the PIC masks when the program was started, for the record of one that
    // crashed (its own record of them went with it).
    void reap_process(int slot, const uint8_t* pic_at_start = nullptr);
    int slot() const { return slot_; }
    uint16_t owner_tag() const { return owner_tag_; }
    const EndRecord* last_end_record() const;

    // Ends the running program abnormally with a diagnostic (a vector with no handler, nesting too deep).
    [[noreturn]] void fatal(const std::string& message);
    void set_fatal_handler(std::function<void(const std::string&)> h) { fatal_handler_ = std::move(h); }
    // Ends the running program now, from wherever it is (handlers included): DOS's terminate path when
    // DOS is installed, else the platform's record of the end and the host process's exit.
    // TermType::script_exhausted leaves the screen as it is and ends the whole run.
    [[noreturn]] void terminate(TermType term, uint8_t exit_code);
    // The end of a program that runs inside the host process that holds the machine (pcsim's first
    // program): the same steps as terminate, then the host exit status it would have ended with is
    // returned. While `ends_in_process` is set, terminate throws ProgramEnded with that status
    // instead of ending the host process.
    int end_in_process(TermType term, uint8_t exit_code);
    void set_ends_in_process(bool on) { ends_in_process_ = on; }
    void set_terminate_handler(std::function<void(TermType, uint8_t)> h) {
        terminate_handler_ = std::move(h);
    }
    // Runs just before the host process ends through terminate (the terminal is given back here).
    void add_exit_hook(std::function<void()> hook) { exit_hooks_.push_back(std::move(hook)); }

  private:
    uint64_t begin_access(uint64_t cost_ns);
    void start_devices(void (Device::*start)());
    // An unmasked request is latched while interrupts are on, or an NMI waits.
    bool interrupt_due() const {
        return (core_.cpu.vif && intc_ && intc_->any_request()) || core_.cpu.nmi_pending;
    }
    void dispatch(FarPtr target, Regs& r, int vector);
    void record_end(int slot, const std::vector<uint8_t>& vectors_before, uint8_t pic0, uint8_t pic1,
                    uint8_t p61, uint8_t p92);
    void release_stubs_of(uint16_t owner_tag, int slot, EndRecord* rec);
    // Whether the trace records this access redacted; asked before the access, and only while tracing.
    bool secret_access(const Device* d, uint16_t port, bool write) const {
        return d && bus_.may_redact(port, write) &&
               ((trace_.redacting_keys() && d->carries_keys(port, write)) || d->secret_now(port, write));
    }
    void record_port(uint64_t t, TraceKind kind, uint16_t port, uint8_t v, bool secret) {
        if (secret)
            trace_.record(t, kind, port, 0, uint8_t(1 | kTraceRedacted));
        else
            trace_.record(t, kind, port, v, 1);
    }
    // After a port access: the device's progress, and an empty input it reported.
    void end_access(uint16_t port, bool write, uint64_t t) {
        if (bus_.shows_progress(port, write)) ++core_.progress;
        if (write) quiet_until_ns_ = 0;  // a command may have put a device to work
        if (pending_input_wait_ >= 0) {
            if (pending_input_wait_ == int(InputWait::poll) && core_.progress == quiet_progress_ &&
                t < quiet_until_ns_) {
                pending_input_wait_ = -1;
                ++quiet_polls_;
                return;
            }
            take_input_wait();
        }
    }
    void take_input_wait();

    std::string dir_;
    StateFile state_;
    Profile profile_;
    CoreState& core_;
    Memory mem_;
    std::unique_ptr<MemoryFaults> mem_faults_;
    Clock clock_;
    Trace trace_;
    IoBus bus_;
    InterruptController* intc_ = nullptr;
    std::vector<std::unique_ptr<Device>> devices_;
    std::vector<Device*> timed_devices_;  // those of devices_ that may have events
    struct FoundDevice {
        const std::type_info* type;
        void* device;  // the T* found, or null
    };
    mutable std::vector<FoundDevice> found_;  // find_device's answers; cleared when a device is added
    std::array<const Device*, kIrqLines> irq_owners_{};
    uint64_t next_event_ = kNever;
    bool in_events_ = false;
    int delivery_depth_ = 0;
    int dispatch_depth_ = 0;
    std::function<bool()> nmi_gate_;
    std::vector<std::function<void()>> idle_hooks_;
    std::function<void()> present_hook_;
    std::vector<BuiltinHandler> builtins_;
    std::vector<Handler> own_stubs_;  // indexed by stub pool slot
    int slot_ = -1;
    uint16_t owner_tag_ = 0;
    std::vector<uint8_t> start_vectors_;
    uint8_t start_pic_[2] = {0xFF, 0xFF};
    uint8_t start_p61_ = 0, start_p92_ = 0;
    std::function<void(const std::string&)> fatal_handler_;
    std::function<void(TermType, uint8_t)> terminate_handler_;
    bool ends_in_process_ = false;
    std::vector<std::function<void()>> exit_hooks_;
    int pending_input_wait_ = -1;  // an InputWait reported during the access under way
    uint64_t quiet_until_ns_ = 0;  // polls before this time, at quiet_progress_, are only counted
    uint64_t quiet_progress_ = 0;
    uint64_t quiet_polls_ = 0;
    std::function<bool(InputWait)> input_wait_handler_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> locals_;
};

inline void IrqLine::set(bool high) const {
    if (m_) m_->set_irq(irq_, high);
}

inline void IrqLine::pulse() const {
    if (m_) m_->pulse_irq(irq_);
}

// Host exit status of a program that ended through the platform rather than with its own code.
inline constexpr int kExitScriptExhausted = 125;

// Thrown by Machine::terminate for a program that ends in process: the host exit status.
struct ProgramEnded {
    int status;
};
inline constexpr int kExitAbnormal = 255;

}  // namespace pcsim
