"""The window that checks a whole checksum list, as a person with a screen reader and a
keyboard meets it, through the accessibility bus with real keys.

- A list given as the argument opens the check window. Every entry is a row with its
  algorithm and result, failures first; the results are those orvanta-sum -c gives in
  the list's folder, but for names that leave the folder (../, an absolute name, a link
  pointing outside), which wait. Reading them takes a confirmation, given by keys.
- Every control is named and reached by Tab; Escape closes the window once it is done.
- A signed list names its signer; a list changed after it was signed checks nothing.

Run by accessibility_test.sh with the program and orvanta-sum.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from accessibility_test import activate, application, descendants, fail, find, focused, text_of, wait_for, xdotool  # noqa: E402

PROGRAM = sys.argv[1]
ORVANTA_SUM = sys.argv[2]


def start(work, *arguments):
    environment = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       HOME=work, XDG_RUNTIME_DIR=work)
    return subprocess.Popen([PROGRAM, *arguments], env=environment)


def check_window(app, title):
    def probe():
        for index in range(app.childCount):
            child = app.getChildAtIndex(index)
            if child is not None and child.name == title:
                return child
        return None
    window = wait_for("the window " + title, probe, 30)
    if window.getRole() not in (pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW):
        fail("the check window is announced as %s" % window.getRoleName())
    return window


def label_starting(window, prefix):
    for child in descendants(window):
        if child.getRole() == pyatspi.ROLE_LABEL and child.name.startswith(prefix):
            return child
    return None


def rows(window):
    """The entries as (file, algorithm, result), top to bottom."""
    for child in descendants(window):
        if child.getRole() in (pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE) \
                and child.name == "Entries":
            table = child.queryTable()
            return [tuple(table.getAccessibleAt(row, column).name for column in range(3))
                    for row in range(table.nRows)]
    return None


def has_focus(window, name):
    button = find(window, pyatspi.ROLE_PUSH_BUTTON, name)
    return button is not None and button.getState().contains(pyatspi.STATE_FOCUSED)


def summary(window):
    """The summary line, once the check is over."""
    for child in descendants(window):
        if child.getRole() == pyatspi.ROLE_LABEL and " OK" in child.name and child.name[0].isdigit():
            return child.name
    return None


def checker_says(folder, list_name):
    """orvanta-sum -c run in the list's folder: name -> its word for the line."""
    out = subprocess.run([ORVANTA_SUM, "-c", list_name], cwd=folder, capture_output=True).stdout.decode()
    said = {}
    for line in out.splitlines():
        name, _, verdict = line.rpartition(": ")
        said[name] = verdict
    return said


def in_checker_words(result):
    if result in ("OK", "FAILED"):
        return result
    if result == "missing" or result.startswith("unreadable"):
        return "FAILED open or read"
    return None


def write(path, data):
    with open(path, "wb") as out:
        out.write(data)


def test_a_list_checked_whole(work, app_of):
    folder = os.path.join(work, "download")
    outside = os.path.join(work, "outside")
    os.makedirs(folder)
    os.makedirs(outside)
    write(os.path.join(folder, "good.iso"), b"good")
    write(os.path.join(folder, "bad.iso"), b"bad")
    write(os.path.join(outside, "secret"), b"secret")
    os.symlink("../outside", os.path.join(folder, "sneaky"))
    listing = subprocess.run(["sha256sum", "good.iso", "bad.iso", "../outside/secret", "sneaky/secret",
                              os.path.join(outside, "secret")], cwd=folder, capture_output=True,
                             check=True).stdout
    listing += b"0" * 64 + b"  missing.iso\n"
    write(os.path.join(folder, "SHA256SUMS"), listing)
    write(os.path.join(folder, "bad.iso"), b"BAD")

    program = start(work, os.path.join(folder, "SHA256SUMS"))
    try:
        app = app_of()
        window = check_window(app, "Check SHA256SUMS")
        wait_for("the summary", lambda: summary(window), 30)
        found = rows(window)
        if found is None:
            fail("no table named Entries")
        said = checker_says(folder, "SHA256SUMS")
        leaving = {"../outside/secret", "sneaky/secret", os.path.join(outside, "secret")}
        if {name for name, _, _ in found} != set(said):
            fail("rows %r, orvanta-sum said %r" % (found, said))
        for name, algorithm, result in found:
            if name in leaving:
                if "leaves the list's folder" not in result:
                    fail("%s leaves the folder but reads %r" % (name, result))
                continue
            if in_checker_words(result) != said[name]:
                fail("%s: the window says %r, orvanta-sum -c %r" % (name, result, said[name]))
            if algorithm == "":
                fail("%s has no algorithm" % name)
        # Failures first: FAILED and missing above what waits, OK last.
        ranks = [0 if r[2] in ("FAILED", "missing") else 2 if r[2] == "OK" else 1 for r in found]
        if ranks != sorted(ranks):
            fail("failures are not first: %r" % found)
        if summary(window) != "1 OK, 1 FAILED, 1 missing, 3 outside the list's folder, not read":
            fail("the summary reads %r" % summary(window))
        if label_starting(window, "Signature: not signed") is None:
            fail("an unsigned list is not said to be unsigned")

        # Keys only: Tab from the entries reaches each enabled button in turn.
        wait_for("the splash to close",
                 lambda: find(app, pyatspi.ROLE_DIALOG, "Information") is None or None, 10)
        activate("Check SHA256SUMS")
        wait_for("the entries to have the focus",
                 lambda: (focused(window) or window).name == "Entries" or None, 10)
        order = ["Read names outside the folder…", "Copy report", "Digest of the list itself", "Close"]
        for name in order:
            xdotool("key", "Tab")
            wait_for("Tab to reach " + name, lambda name=name: has_focus(window, name), 10)
        for name in order:
            button = find(window, pyatspi.ROLE_PUSH_BUTTON, name)
            if not button.description:
                fail("%s says nothing of what it does" % name)
        # Back to the confirmation; Space asks, and Alt+Y says yes.
        for _ in range(3):
            xdotool("key", "shift+Tab")
        wait_for("the confirmation button", lambda: has_focus(window, "Read names outside the folder…"), 10)
        xdotool("key", "space")
        wait_for("the question", lambda: find(app, pyatspi.ROLE_DIALOG, "Names outside the folder")
                 or find(app, pyatspi.ROLE_ALERT, "Names outside the folder"), 10)
        xdotool("key", "alt+y")
        wait_for("the names outside to be read",
                 lambda: summary(window) == "4 OK, 1 FAILED, 1 missing" or None, 30)
        for name, _, result in rows(window):
            if in_checker_words(result) != said[name]:
                fail("after confirming, %s: the window says %r, orvanta-sum -c %r" % (name, result, said[name]))

        # Escape closes the window once the check is over; the program goes on.
        activate("Check SHA256SUMS")
        xdotool("key", "Escape")
        wait_for("the check window to close",
                 lambda: all(app.getChildAtIndex(i).name != "Check SHA256SUMS" for i in range(app.childCount)) or None,
                 10)
        if program.poll() is not None:
            fail("the program ended with the check window")
    finally:
        program.terminate()
        program.wait(timeout=10)


def test_signed_lists(work, app_of):
    if shutil.which("gpg") is None or not os.path.exists("/usr/bin/gpgv"):
        print("gpg or gpgv missing: signed lists not tried")
        return
    home = os.path.join(work, "gnupg")
    os.makedirs(home, mode=0o700)

    def gpg(*args, data=b""):
        return subprocess.run(["gpg", "--homedir", home, "--batch", "--yes", "--quiet", *args],
                              input=data, capture_output=True, check=True, timeout=120).stdout

    gpg("--passphrase", "", "--quick-gen-key", "Publisher <release@example.org>", "ed25519", "sign", "never")
    keyring = os.path.join(work, "trusted.gpg")
    gpg("--output", keyring, "--export", "Publisher")
    folder = os.path.join(work, "release")
    os.makedirs(folder)
    write(os.path.join(folder, "dl.iso"), b"release")
    listing = subprocess.run(["sha256sum", "dl.iso"], cwd=folder, capture_output=True, check=True).stdout
    signed = gpg("--local-user", "Publisher", "--clearsign", "--output", "-", data=listing)
    write(os.path.join(folder, "CHECKSUM"), signed)
    write(os.path.join(folder, "ALTERED-CHECKSUM"), signed.replace(listing[:8], b"00000000"))
    subprocess.run(["gpgconf", "--homedir", home, "--kill", "all"], timeout=60)

    for list_name, signature, verdict in [
            ("CHECKSUM", "Signature: signed by Publisher <release@example.org>", "1 OK"),
            ("ALTERED-CHECKSUM", "Signature: the signature does not match", "Nothing was checked: the signature"),
    ]:
        program = start(work, "--keyring=" + keyring, os.path.join(folder, list_name))
        try:
            window = check_window(app_of(), "Check " + list_name)
            label = wait_for("the signature's verdict", lambda: label_starting(window, signature), 60)
            if list_name == "CHECKSUM" and keyring not in label.name:
                fail("the verdict %r does not name the keyring" % label.name)
            wait_for("the summary " + verdict, lambda: label_starting(window, verdict), 30)
            if list_name == "ALTERED-CHECKSUM" and rows(window):
                fail("a list changed after signing had lines checked: %r" % rows(window))
        finally:
            program.terminate()
            program.wait(timeout=10)

    # The same lists beside the download, compared from the main window by its key: the
    # verdict names the signer, and a list changed after signing compares nothing.
    for list_name, headline, note in [
            ("CHECKSUM", "The digests match", "CHECKSUM: signed by Publisher <release@example.org>"),
            ("ALTERED-CHECKSUM", "ALTERED-CHECKSUM: the signature does not match: this list was changed after it "
             "was signed. Nothing in it was compared.", None),
    ]:
        beside = os.path.join(work, "beside-" + list_name)
        os.makedirs(beside)
        shutil.copy(os.path.join(folder, "dl.iso"), beside)
        shutil.copy(os.path.join(folder, list_name), beside)
        program = start(work, "--keyring=" + keyring, os.path.join(beside, "dl.iso"))
        try:
            app = app_of()
            window = wait_for("the main window", lambda: find(app, pyatspi.ROLE_FRAME, "Orvanta"))
            activate("Orvanta")
            # The lists beside the file are looked for once it is chosen, off the window's
            # thread: the key does nothing until they are found.
            box = None
            for _ in range(20):
                xdotool("key", "ctrl+shift+v")
                deadline = time.monotonic() + 3
                while box is None and time.monotonic() < deadline:
                    time.sleep(0.2)
                    box = find(app, pyatspi.ROLE_LABEL, headline)
                if box is not None:
                    break
            if box is None:
                fail("Compare with %s never gave %r" % (list_name, headline))
            if note is not None:
                labels = [child.name for child in descendants(app) if child.getRole() == pyatspi.ROLE_LABEL]
                if not any(note in label and keyring in label for label in labels):
                    fail("the verdict does not say who signed the list: %r" % labels)
            else:
                field = find(window, pyatspi.ROLE_TEXT, "Hash")
                if text_of(field):
                    fail("a list changed after signing had a digest computed: %r" % text_of(field))
            xdotool("key", "Return")
            wait_for("the verdict to close", lambda: find(app, pyatspi.ROLE_LABEL, headline) is None or None, 10)
            if note is not None:
                # A compute (the list is on SHA-2 (256) since the match): the field then says
                # with the digest what the list beside it says, signer and all.
                xdotool("key", "F5")
                field = find(window, pyatspi.ROLE_TEXT, "Hash")
                wait_for("the field to say the list's signer", lambda: "CHECKSUM beside it: the digests match "
                         "(signed by Publisher" in (field.description or "") or None, 30)
        finally:
            program.terminate()
            program.wait(timeout=10)


def main():
    work = tempfile.mkdtemp(prefix="orvanta-check-")
    bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    manager = subprocess.Popen(["metacity", "--sm-disable"], stderr=subprocess.DEVNULL)
    time.sleep(1)
    app_of = lambda: wait_for("the program on the accessibility bus", application)  # noqa: E731
    try:
        test_a_list_checked_whole(work, app_of)
        test_signed_lists(work, app_of)
    finally:
        manager.terminate()
        bus.terminate()
        shutil.rmtree(work, ignore_errors=True)
    print("PASS")


if __name__ == "__main__":
    main()
