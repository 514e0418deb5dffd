#!/usr/bin/env python3
"""Key-to-screen latency of a program on the terminal, measured through tmux.

The test manager runs in a detached tmux session of its own (80x25) on a fresh machine; on its
language menu the script sends Down and Up in turn and times each key from `send-keys` until
`capture-pane -e` shows a different screen. The same measure of `cat` echoing in a pane is the
floor that tmux itself sets. Esc is never sent: its escape-sequence wait is not part of the measure.

Usage: bench/terminal_latency.py BUILD_DIR [SAMPLES]
"""

import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

COLS, ROWS = 80, 25
TIMEOUT_S = 5.0  # for the program to start and show its screens
LOST_S = 1.0  # a key that has changed nothing by then counts as lost


class Tmux:
    """A tmux server on a socket of its own in the work directory, so that nothing else of the
    user's is touched and nothing is left behind."""

    def __init__(self, work):
        self.socket = os.path.join(work, "tmux.socket")
        self.running = False

    def run(self, *args, check=True):
        return subprocess.run(["tmux", "-S", self.socket, *args], check=check, capture_output=True, text=True)

    def start(self, name, command):
        self.run("new-session", "-d", "-s", name, "-x", str(COLS), "-y", str(ROWS), command)
        self.running = True

    def capture(self, name):
        return self.run("capture-pane", "-p", "-e", "-t", name).stdout

    def send(self, name, key):
        self.run("send-keys", "-t", name, key)

    def stop(self):
        if self.running:
            self.run("kill-server", check=False)
            self.running = False


def wait_for(tmux, name, predicate, timeout=TIMEOUT_S):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        screen = tmux.capture(name)
        if predicate(screen):
            return screen
        time.sleep(0.001)
    raise RuntimeError(f"pane {name}: the expected screen did not come within {timeout} s")


def measure(tmux, name, keys, samples):
    """Milliseconds from each key to the first capture that differs from the screen before it, and
    the number of keys that changed nothing within a second (a program that drops keys typed while
    it is busy); those are left out of the figures."""
    figures = []
    lost = 0
    screen = tmux.capture(name)
    for i in range(samples):
        # A random pause puts the keys at every phase of the program's drawing.
        time.sleep(random.uniform(0.02, 0.06))
        start = time.monotonic()
        tmux.send(name, keys[i % len(keys)])
        try:
            screen = wait_for(tmux, name, lambda s, before=screen: s != before, timeout=LOST_S)
        except RuntimeError:
            lost += 1
            screen = tmux.capture(name)
            continue
        figures.append((time.monotonic() - start) * 1000.0)
    return figures, lost


def report(label, measured):
    figures, lost = measured
    if not figures:
        print(f"{label:<34} no key changed the screen")
        return
    ordered = sorted(figures)
    p95 = ordered[min(len(ordered) - 1, int(round(0.95 * len(ordered))) - 1)]
    print(f"{label:<34} median {statistics.median(ordered):6.1f} ms   95th percentile {p95:6.1f} ms"
          f"   ({len(ordered)} keys" + (f", {lost} changed nothing" if lost else "") + ")")


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: terminal_latency.py BUILD_DIR [SAMPLES]")
    if shutil.which("tmux") is None:
        print("terminal_latency: tmux is not installed; skipped")
        return
    build = os.path.abspath(sys.argv[1])
    samples = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    pcsim = os.path.join(build, "tools", "pcsim", "pcsim")

    # Ctrl-C (even where a shell started the script with it ignored), SIGTERM and SIGHUP end the
    # script through the clean-up below.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    for sig in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, lambda *_: sys.exit(130))
    with tempfile.TemporaryDirectory() as work:
        tmux = Tmux(work)
        try:
            machine = os.path.join(work, "m")
            subprocess.run([pcsim, "new", machine], check=True, capture_output=True)

            tmux.start("floor", "stty -icanon; cat")
            time.sleep(0.2)
            floor = measure(tmux, "floor", ["x"], samples)

            tmux.start("program", f"cd {work} && exec {pcsim} --machine {machine} run 'B:\\TESTHUB.EXE'")
            wait_for(tmux, "program", lambda s: "System Test Manager" in s)
            tmux.send("program", "Enter")
            wait_for(tmux, "program", lambda s: "Italiano" in s)
            time.sleep(0.2)
            program = measure(tmux, "program", ["Down", "Up"], samples)

            report("cat echoing in a pane (the floor)", floor)
            report("test manager's language menu", program)
        finally:
            tmux.stop()


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        sys.exit(130)
