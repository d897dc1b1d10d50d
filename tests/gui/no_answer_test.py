"""The window when others do not answer, through the accessibility bus with real keys.

- A clipboard owner that never sends its text: the window stays alive while it asks,
  Escape gives up, and after two seconds it says the clipboard did not answer.
- A file on a FUSE file system whose daemon is stopped: every open of it waits in the
  kernel for an answer that does not come. The window answers the accessibility bus,
  Escape gives up the compute, and closing the window ends the program, though a thread
  may stay held in the kernel until then.
- Compare while that open is held, and the file rewritten meanwhile (same size, times
  put back): the digest known of the old version must not be reused; the verdict is of
  the file as it was opened.

Run by accessibility_test.sh, as the accessibility test is, with the clipboard owner
program (tests/gui/clipboard_owner.cpp). Mounts with bindfs (Debian's package); skips
(status 77) where no FUSE file system can be mounted here.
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
MD5_OF_ABD = "4911E516E5AA21D327512E0C8B197616"
OWNER = sys.argv[2]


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

        # A clipboard owner that never answers.
        owner = subprocess.Popen([OWNER, "--silent"], stdout=subprocess.PIPE)
        try:
            if owner.stdout.readline().strip() != b"ready":
                fail("the silent clipboard owner did not start")
            xdotool("windowactivate", "--sync", window_id)
            xdotool("key", "ctrl+v")
            time.sleep(0.5)
            answered_within("a read of the field while the clipboard is asked", lambda: text_of(field), 5)
            xdotool("key", "Escape")  # gives up: no box comes
            time.sleep(3)
            if find(app, pyatspi.ROLE_LABEL, "The clipboard did not answer.") is not None:
                fail("a box came after Escape gave the clipboard up")
            answered_within("a read of the field after Escape", lambda: text_of(field), 5)
            xdotool("key", "ctrl+v")
            wait_for("the window to say the clipboard did not answer",
                     lambda: find(app, pyatspi.ROLE_LABEL, "The clipboard did not answer."), 20)
            xdotool("key", "Return")
            wait_for("the box to close",
                     lambda: find(app, pyatspi.ROLE_LABEL, "The clipboard did not answer.") is None or None, 10)
        finally:
            owner.kill()
            owner.wait()

        # Compare while the open is held by the stopped daemon, the file rewritten meanwhile
        # in place with the same size and its times put back. MD5 of the old version is
        # known; the job must see the new version and compute anew.
        digest_file = os.path.join(work, "pasted.txt")
        with open(digest_file, "w") as out:
            out.write(MD5_OF_ABD.lower() + "  abc.txt\n")
        owner = subprocess.Popen([OWNER, "--serve", digest_file], stdout=subprocess.PIPE)
        try:
            if owner.stdout.readline().strip() != b"ready":
                fail("the clipboard owner did not start")
            daemon.send_signal(signal.SIGSTOP)
            xdotool("windowactivate", "--sync", window_id)
            xdotool("key", "ctrl+v")
            wait_for("the window to say it is opening the file", lambda: text_of(field).startswith("Opening"), 20)
            backing = os.path.join(source, "abc.txt")
            times = os.stat(backing)
            with open(backing, "r+b") as out:
                out.write(b"abd")
            os.utime(backing, ns=(times.st_atime_ns, times.st_mtime_ns))
            time.sleep(1.5)  # past the kernel's cache of the mount's attributes
            daemon.send_signal(signal.SIGCONT)
            verdict = wait_for("a verdict", lambda: find(app, pyatspi.ROLE_LABEL, "The digests match")
                               or find(app, pyatspi.ROLE_LABEL, "The digests differ"), 20)
            if verdict.name != "The digests match":
                fail("the rewritten file was judged by the old version's digest: %r" % verdict.name)
            xdotool("key", "Return")
            wait_for("the verdict to close",
                     lambda: find(app, pyatspi.ROLE_LABEL, "The digests match") is None or None, 10)
            if text_of(field) != MD5_OF_ABD:
                fail("the field shows %r after the compare, not the new version's MD5" % text_of(field))
        finally:
            daemon.send_signal(signal.SIGCONT)
            owner.kill()
            owner.wait()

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
