"""A file on a FUSE file system whose daemon is stopped: every open of it waits in the
kernel for an answer that does not come. The window must stay alive all the same: it
answers the accessibility bus, Escape gives up the compute, and closing the window ends
the program, though a thread may stay held in the kernel until then.

Run by accessibility_test.sh, as the accessibility test is. Mounts with bindfs (Debian's
package); skips (status 77) where no FUSE file system can be mounted here.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from accessibility_test import application, fail, find, start, text_of, wait_for, xdotool  # noqa: E402

MD5_OF_ABC = "900150983CD24FB0D6963F7D28E17F72"


def mount(source, target):
    if shutil.which("bindfs") is None or not os.path.exists("/dev/fuse"):
        print("SKIP: no bindfs or no /dev/fuse, so no FUSE file system can be mounted")
        sys.exit(77)
    daemon = subprocess.Popen(["bindfs", "-f", "--no-allow-other", source, target], stderr=subprocess.PIPE)
    deadline = time.monotonic() + 10
    while not os.path.ismount(target):
        if daemon.poll() is not None or time.monotonic() > deadline:
            print("SKIP: bindfs could not mount here: %s" % daemon.stderr.read().decode(errors="replace"))
            sys.exit(77)
        time.sleep(0.05)
    return daemon


def answered_within(what, probe, seconds):
    """Runs probe, a read over the accessibility bus, in the time given, or fails."""
    started = time.monotonic()
    value = probe()
    took = time.monotonic() - started
    if took > seconds:
        fail("%s took %.1f s" % (what, took))
    return value, took


def main():
    work = tempfile.mkdtemp(prefix="orvanta-stall-")
    source, target = os.path.join(work, "source"), os.path.join(work, "mnt")
    os.mkdir(source)
    os.mkdir(target)
    with open(os.path.join(source, "abc.txt"), "wb") as out:
        out.write(b"abc")
    daemon = mount(source, target)
    program = bus = manager = None
    try:
        file_name = os.path.join(target, "abc.txt")
        with open(file_name, "rb") as check:  # the mount serves the file while its daemon runs
            if check.read() != b"abc":
                fail("the mount does not serve the file")
        bus, manager, program = start(work, file_name)
        app = wait_for("the program", application)
        window = wait_for("the window", lambda: find(app, pyatspi.ROLE_FRAME, "Orvanta"))
        field = wait_for("the hash field", lambda: find(window, pyatspi.ROLE_TEXT, "Hash"), 10)
        wait_for("the splash to close",
                 lambda: find(app, pyatspi.ROLE_DIALOG, "Information") is None or None, 10)
        window_id = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Orvanta$"],
                                   capture_output=True, text=True, check=True).stdout.split()[0]
        wait_for("the window manager to activate the window", lambda: subprocess.run(
            ["xdotool", "windowactivate", "--sync", window_id], capture_output=True).returncode == 0, 20)
        xdotool("key", "Down")  # MD5
        xdotool("key", "F5")
        wait_for("the MD5 digest while the file system answers", lambda: text_of(field) == MD5_OF_ABC, 20)

        # The daemon stops: every request to the mount now waits.
        daemon.send_signal(signal.SIGSTOP)
        for attempt in range(3):
            xdotool("windowactivate", "--sync", window_id)
            xdotool("key", "F5")
            wait_for("the window to say it is opening the file",
                     lambda: text_of(field).startswith("Opening"), 20)
            # The window answers while its job waits in the kernel.
            answered_within("a read of the field during the stalled open", lambda: text_of(field), 5)
            pressed = time.monotonic()
            xdotool("key", "Escape")
            wait_for("Escape to give up the stalled compute", lambda: text_of(field) == "", 10)
            print("attempt %d: Escape to an empty field in %.2f s" % (attempt + 1, time.monotonic() - pressed))

        # Closing the window ends the program, though the jobs' threads still wait.
        pressed = time.monotonic()
        xdotool("windowactivate", "--sync", window_id)
        xdotool("key", "alt+F4")
        try:
            program.wait(timeout=20)
        except subprocess.TimeoutExpired:
            fail("closing the window did not end the program while the mount was stalled")
        print("close to program exit in %.2f s, status %d" % (time.monotonic() - pressed, program.returncode))
        if program.returncode != 0:
            fail("the program ended with status %d" % program.returncode)
        print("PASS: the window stayed alive over a stalled mount; Escape and close worked")
    finally:
        daemon.send_signal(signal.SIGCONT)
        if program is not None and program.poll() is None:
            program.kill()
            program.wait(timeout=10)
        subprocess.run(["fusermount", "-u", target], check=False)
        daemon.terminate()
        daemon.wait(timeout=10)
        for process in (manager, bus):
            if process is not None:
                process.terminate()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
