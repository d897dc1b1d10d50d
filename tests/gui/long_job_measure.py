"""Measures how the window behaves during a long job, as a person with a screen reader
meets it: a 3 GiB file, SHA-2 (256), real keys on a virtual X display.

Not part of ctest (it takes figures, not verdicts). Run it as the accessibility test runs:
    tests/gui/accessibility_test.sh /usr/bin/python3 tests/gui/long_job_measure.py build/release/app/orvanta
Prints: the first accessibility read of the digest field after F5 and the slowest during the job, whether a
second F5 pressed during the job started anything, how long Escape takes to end the job
and closing the window to end the program.
"""

import os
import subprocess
import sys
import tempfile
import time

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from accessibility_test import application, find, start, text_of, wait_for, xdotool  # noqa: E402

SIZE = int(os.environ.get("ORVANTA_MEASURE_BYTES", 3 << 30))


def main():
    work = tempfile.mkdtemp(prefix="orvanta-long-")
    big = os.path.join(work, "dl.iso")
    with open(big, "wb") as out:
        out.truncate(SIZE)  # sparse: its pages come from no disk, as a cached file's do
    bus, manager, program = start(work, big)
    try:
        app = wait_for("the program", application)
        window = wait_for("the window", lambda: find(app, pyatspi.ROLE_FRAME, "Orvanta"))
        field = wait_for("the hash field", lambda: find(window, pyatspi.ROLE_TEXT, "Hash"), 10)
        wait_for("the splash to close",
                 lambda: find(app, pyatspi.ROLE_DIALOG, "Information") is None or None, 10)
        window_id = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Orvanta$"],
                                   capture_output=True, text=True, check=True).stdout.split()[0]
        wait_for("the window manager to activate the window", lambda: subprocess.run(
            ["xdotool", "windowactivate", "--sync", window_id], capture_output=True).returncode == 0, 20)
        xdotool("key", "Down", "Down", "Down")  # SHA-2 (256)

        # 1. A whole job: every read of the field timed; a second F5 once progress shows.
        started = time.monotonic()
        xdotool("key", "F5")
        durations, second_f5, texts = [], False, []
        while True:
            before = time.monotonic()
            text = text_of(field)
            durations.append(time.monotonic() - before)
            if not texts or texts[-1] != text:
                texts.append(text)
            if text.startswith("Computing") and not second_f5:
                xdotool("key", "F5")
                second_f5 = True
            if text and not text.startswith("Computing") and second_f5:
                break
            if time.monotonic() - started > 120:
                sys.exit("the job did not end")
            time.sleep(0.02)
        took = time.monotonic() - started
        first = durations[0]
        # A second job would clear the field and show progress again within a second.
        time.sleep(2.0)
        after = text_of(field)
        durations.sort()
        print("job: %.2f s; %d reads of the field: first after F5 %.3f s, median %.3f s, 95th percentile %.3f s, "
              "slowest %.3f s" % (took, len(durations), first, durations[len(durations) // 2],
                                  durations[len(durations) * 95 // 100], durations[-1]))
        print("progress seen: %s ... %s" % (texts[1] if len(texts) > 1 else "-", texts[-2] if len(texts) > 2 else "-"))
        print("second F5 during the job started another: %s" % (
            "no" if after == texts[-1] else "YES: %r then %r" % (texts[-3:], after)))

        # 2. Escape during a job.
        xdotool("key", "F5")
        wait_for("progress", lambda: text_of(field).startswith("Computing"), 10)
        time.sleep(0.3)
        pressed = time.monotonic()
        xdotool("key", "Escape")
        while text_of(field) != "":
            time.sleep(0.005)
        print("Escape to an empty field: %.3f s (through xdotool and the accessibility bus)"
              % (time.monotonic() - pressed))

        # 3. Closing the window during a job.
        xdotool("key", "F5")
        wait_for("progress", lambda: text_of(field).startswith("Computing"), 10)
        time.sleep(0.3)
        pressed = time.monotonic()
        subprocess.run(["wmctrl", "-c", "Orvanta"], check=False) if subprocess.run(
            ["which", "wmctrl"], capture_output=True).returncode == 0 else xdotool("key", "alt+F4")
        program.wait(timeout=30)
        print("close to program exit: %.3f s, status %d" % (time.monotonic() - pressed, program.returncode))
    finally:
        if program.poll() is None:
            program.terminate()
            program.wait(timeout=10)
        manager.terminate()
        bus.terminate()
        os.remove(big)


if __name__ == "__main__":
    main()
