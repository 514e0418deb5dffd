#include "platform/bios/key_script_feed.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/bios/bios_state.hpp"
#include "platform/devices/kbc8042.hpp"
#include "platform/machine/machine.hpp"

namespace pcsim {

namespace {

using input::KeyEventKind;

struct ScriptItemSinks {
    std::vector<ScriptItemSink> sinks;
};

bool headless(Machine& m) {
    return (m.core().run_flags & kRunHeadless) != 0;
}

// Lets machine time move on while the program waits in a BIOS call, with interrupts on, as the
// BIOS does.
void wait_a_while(Machine& m, WaitSource) {
    uint32_t saved = m.pushf();
    m.sti();
    m.idle();
    m.popf(saved);
}

// A key item into the keyboard: bytes typed, or a key held down (repeated until its release).
void type_key_item(Kbc8042& kbc, const input::KeyScriptEvent& e) {
    switch (KeyEventKind(e.kind)) {
        case KeyEventKind::KeyDown:
            kbc.key_down({e.scan, e.length});
            break;
        case KeyEventKind::KeyUp:
            kbc.key_up({e.scan, e.length});
            break;
        case KeyEventKind::KeyHold:
            kbc.key_hold({e.hold.make, e.length}, {e.hold.brk, e.arg},
                         uint64_t(e.hold.duration_ms) * 1'000'000);
            break;
        default:
            kbc.type_bytes({e.scan, e.length});
            break;
    }
}

void end_poll_runs(Machine& m) {
    BiosState& st = bios_state(m);
    st.bios_run = {};
    st.port_run = {};
    m.end_quiet_polls();
    m.take_quiet_polls();
}

// A hash of the active text page: a change of the screen is progress too.
uint32_t text_screen_hash(Machine& m) {
    Memory& mem = m.mem();
    uint32_t base = mem.read8(0x449) == 7 ? 0xB0000 : 0xB8000;
    uint32_t start = base + mem.read16(0x44E);
    uint32_t size = std::min<uint32_t>(mem.read16(0x44C), 0x8000);
    if (size == 0) size = 4000;
    // Text pages are plain RAM: read in place (a poll comes before every track of a disk test).
    std::span<const uint8_t> cells = mem.raw(start, size);
    std::vector<uint8_t> copy;
    if (cells.empty()) {
        copy.resize(size);
        mem.read_block(start, copy);
        cells = copy;
    }
    // FNV-1a steps over 8-byte words in four lanes (each step is one-to-one, so a changed word
    // always changes its lane), then the odd bytes, folded to 32 bits.
    constexpr uint64_t kPrime = 0x100000001B3ull;
    uint64_t lane[4] = {0xCBF29CE484222325ull, 1, 2, 3};
    size_t i = 0;
    for (; i + 32 <= cells.size(); i += 32) {
        for (int k = 0; k < 4; ++k) {
            uint64_t w;
            std::memcpy(&w, cells.data() + i + size_t(k) * 8, 8);
            lane[k] = (lane[k] ^ w) * kPrime;
        }
    }
    uint64_t h = lane[0] ^ (lane[1] * 3) ^ (lane[2] * 5) ^ (lane[3] * 7);
    for (; i < cells.size(); ++i) h = (h ^ cells[i]) * kPrime;
    return uint32_t(h ^ (h >> 32));
}

constexpr uint64_t kScreenRecheckNs = 10'000'000;  // 10 ms

void start(Machine& m, PollRun& run) {
    run.polls = 1;
    run.first_ns = m.now();
    run.progress = m.progress_mark();
    run.screen = text_screen_hash(m);
    run.screen_checked_ns = 0;
}

// The program pauses in its busy-wait loop: it waits when a poll found nothing just before and it
// has shown no progress since.
bool idles_after_empty_poll(Machine& m) {
    BiosState& st = bios_state(m);
    const PollRun& run = st.bios_run.polls ? st.bios_run : st.port_run;
    return run.polls > 0 && m.progress_mark() == run.progress && text_screen_hash(m) == run.screen;
}

// The machine time a run of polls has lasted. The controller's ports are polled in counted
// rounds, each one port access long on both clocks: on the real clock the host's time would count
// the reads' own cost too, and a wait of its full count would pass for a second of polling.
uint64_t poll_span(Machine& m, const PollRun& run, WaitSource from) {
    const uint64_t elapsed = m.now() - run.first_ns;
    if (from != WaitSource::port || m.clock().is_virtual()) return elapsed;
    return std::min(elapsed, uint64_t(run.polls) * m.clock().port_cost());
}

// Another empty poll (and `quiet` more that the machine counted for it): true once the program has
// polled without progress for the wait span. The screen is compared when the run starts and, once
// the span is over, now and then (a poll must stay cheap: programs poll the controller in tight
// counted loops).
bool polled_long_enough(Machine& m, WaitSource from, uint64_t quiet) {
    BiosState& st = bios_state(m);
    PollRun& run = from == WaitSource::port ? st.port_run : st.bios_run;
    if (run.polls == 0 || m.progress_mark() != run.progress) {
        start(m, run);
        return false;
    }
    run.polls = uint32_t(std::min<uint64_t>(run.polls + quiet + 1, UINT32_MAX));
    if (m.now() - run.first_ns < kPollWaitSpan && run.polls > kPollsBeforeIdle &&
        from == WaitSource::bios_call) {
        // Polls in a BIOS call let time move on; the controller's ports are polled by counted waits
        // whose rounds last their reads' time, so time moves on by the polls themselves there.
        wait_a_while(m, from);
        run.progress = m.progress_mark();  // what idle ran (timer ticks) is no work of the program
    }
    if (poll_span(m, run, from) < kPollWaitSpan) return false;
    if (run.screen_checked_ns && m.now() - run.screen_checked_ns < kScreenRecheckNs) return true;
    run.screen_checked_ns = m.now();
    if (text_screen_hash(m) == run.screen) return true;
    start(m, run);
    return false;
}

bool at_pause(Machine& m) {
    std::optional<input::KeyScriptEvent> ev = input::next_event(key_script_store(m));
    return ev && KeyEventKind(ev->kind) == KeyEventKind::Pause;
}

// Releases items up to the next key; false while a pause holds it back.
bool release_next(Machine& m, Kbc8042& kbc) {
    input::KeyScriptStore& store = key_script_store(m);
    BiosState& st = bios_state(m);
    for (;;) {
        std::optional<input::KeyScriptEvent> ev = input::next_event(store);
        if (!ev) m.terminate(TermType::script_exhausted, 0);
        switch (KeyEventKind(ev->kind)) {
            case KeyEventKind::Key:
            case KeyEventKind::KeyDown:
            case KeyEventKind::KeyUp:
            case KeyEventKind::KeyHold:
                input::advance(store);
                end_poll_runs(m);
                type_key_item(kbc, *ev);
                return true;
            case KeyEventKind::Pause:
                if (st.pause_end_ns == 0) st.pause_end_ns = m.now() + ev->pause.duration_ns;
                if (m.now() < st.pause_end_ns) return false;
                st.pause_end_ns = 0;
                input::advance(store);
                break;
            default:
                input::advance(store);
                release_device_event(m, *ev);
                break;
        }
    }
}

}  // namespace

input::KeyScriptStore& key_script_store(Machine& m) {
    return m.state().area<input::KeyScriptStore>(Area::input);
}

void keyboard_found_key(Machine& m) {
    end_poll_runs(m);
}

void end_port_poll_run(Machine& m) {
    bios_state(m).port_run = {};
    m.take_quiet_polls();
}

bool keyboard_found_empty(Machine& m, InputWait kind, WaitSource from) {
    return keyboard_found_empty(m, m.find_device<Kbc8042>(), kind, from);
}

bool keyboard_found_empty(Machine& m, Kbc8042* kbc, InputWait kind, WaitSource from) {
    if (!headless(m)) return false;
    const bool port_poll = kind == InputWait::poll && from == WaitSource::port;
    uint64_t quiet = 0;
    if (port_poll) {
        // A pause under way holds everything behind it: a port poll meanwhile has nothing to
        // release, and neither has one before its end (the polls counted meanwhile were such).
        const uint64_t pause_end = bios_state(m).pause_end_ns;
        quiet = m.take_quiet_polls();
        if (pause_end) quiet = 0;
        if (pause_end && m.now() < pause_end) {
            m.quiet_polls_until(pause_end);
            return false;
        }
    }
    if (!kbc || !kbc->keyboard_quiet()) return false;
    bool waiting = kind == InputWait::blocking ||
                   (kind == InputWait::poll ? polled_long_enough(m, from, quiet) : idles_after_empty_poll(m));
    // A pause runs by time alone: it starts at the program's first look at the keyboard, and the
    // item after it goes at the first look once the time has passed.
    if (!waiting && !at_pause(m)) {
        // Until the run's span is over, polls of the controller change nothing but their count.
        if (port_poll) m.quiet_polls_until(bios_state(m).port_run.first_ns + kPollWaitSpan);
        return false;
    }
    uint64_t before = input::remaining(key_script_store(m));
    bool key = release_next(m, *kbc);
    // A pause runs on at a program that waits; a look between its own work costs only its time, so
    // a program that checks the keyboard as it goes keeps its stride.
    if (!key && waiting && kind == InputWait::poll && from == WaitSource::bios_call) wait_a_while(m, from);
    if (kind == InputWait::idle && waiting) end_poll_runs(m);
    return key || input::remaining(key_script_store(m)) != before;
}

void add_script_item_sink(Machine& m, ScriptItemSink sink) {
    m.process_local<ScriptItemSinks>().sinks.push_back(std::move(sink));
}

void release_device_event(Machine& m, const input::KeyScriptEvent& event) {
    for (const ScriptItemSink& sink : m.process_local<ScriptItemSinks>().sinks) sink(m, event);
}

}  // namespace pcsim
