"""The window as a screen reader sees it, through the accessibility bus.

Run by accessibility_test.sh inside a private D-Bus session on a virtual X display with a
window manager. Starts the program as a file manager's "Open With" does, finds every
control by its accessible name, drives one digest through them and the keyboard, and
compares it with the clipboard.
"""

import os
import subprocess
import sys
import tempfile
import time

import pyatspi

PROGRAM = sys.argv[1]
MD5_OF_ABC = "900150983CD24FB0D6963F7D28E17F72"
SHA1_OF_ABC = "A9993E364706816ABA3E25717850C26C9CD0D89D"


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, probe, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            found = probe()
        except Exception:  # the tree changes under us while windows come and go
            found = None
        if found:
            return found
        time.sleep(0.2)
    fail("timed out waiting for " + what)


def descendants(node):
    try:
        count = node.childCount
    except Exception:
        return
    for index in range(count):
        try:
            child = node.getChildAtIndex(index)
        except Exception:
            continue
        if child is None:
            continue
        yield child
        yield from descendants(child)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name and app.name.lower() == "orvanta":
            return app
    return None


def find(node, role, name):
    for child in descendants(node):
        if child.getRole() == role and child.name == name:
            return child
    return None


def labelled(node, role, label):
    """The control of role whose label (the labelled-by relation) is called label: how a
    drop-down list, which is named by its choice, says what it is for."""
    for child in descendants(node):
        if child.getRole() != role:
            continue
        for relation in child.getRelationSet():
            if relation.getRelationType() != pyatspi.RELATION_LABELLED_BY:
                continue
            for index in range(relation.getNTargets()):
                if relation.getTarget(index).name.strip() == label:
                    return child
    return None


def focused(node):
    for child in descendants(node):
        try:
            if child.getState().contains(pyatspi.STATE_FOCUSED):
                return child
        except Exception:
            continue
    return None


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], check=True)


def activate(title):
    # The start-up splash stands over the main window for a second and a half (longer
    # in a slow build), and a window manager gives the focus to it meanwhile.
    wait_for("the splash to close", lambda: not subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--name", "^Information$"],
        capture_output=True, text=True).stdout.split(), 60)

    def activated():
        # Looked up again each time: the first id found may be gone or not yet mapped.
        ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title],
                             capture_output=True, text=True).stdout.split()
        return any(subprocess.run(["xdotool", "windowactivate", "--sync", window_id],
                                  capture_output=True, timeout=30).returncode == 0 for window_id in ids)
    wait_for("the window manager to activate " + title, activated, 60)


def start(work, file_name):
    """The accessibility bus, the window manager and the program with file_name, as a
    desktop starts them; work is the program's home."""
    bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    manager = subprocess.Popen(["metacity", "--sm-disable"], stderr=subprocess.DEVNULL)
    environment = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       HOME=work, XDG_RUNTIME_DIR=work)
    time.sleep(1)
    return bus, manager, subprocess.Popen([PROGRAM, file_name], env=environment)


def main():
    work = tempfile.mkdtemp(prefix="orvanta-a11y-")
    file_name = os.path.join(work, "abc.txt")
    with open(file_name, "wb") as out:
        out.write(b"abc")

    bus, manager, program = start(work, file_name)
    try:
        app = wait_for("the program on the accessibility bus", application)
        window = wait_for("the main window as a frame",
                          lambda: find(app, pyatspi.ROLE_FRAME, "Orvanta"))

        controls = {}
        for role, name in [(pyatspi.ROLE_PUSH_BUTTON, "Open File"),
                           (pyatspi.ROLE_PUSH_BUTTON, "Calculate Hash"),
                           (pyatspi.ROLE_PUSH_BUTTON, "Info"),
                           (pyatspi.ROLE_TEXT, "File"),
                           (pyatspi.ROLE_TEXT, "Hash")]:
            controls[name] = wait_for(name, lambda role=role, name=name: find(window, role, name), 10)
        controls["Algorithm"] = wait_for("the list labelled Algorithm",
                                         lambda: labelled(window, pyatspi.ROLE_COMBO_BOX, "Algorithm"), 10)
        if controls["Algorithm"].name != "MD4":
            fail("the list shows %r, not MD4" % controls["Algorithm"].name)
        for name, shortcut in [("Open File", "Ctrl+O"), ("Calculate Hash", "F5"), ("Info", "F1")]:
            if shortcut not in controls[name].description:
                fail("%s does not say its shortcut: %r" % (name, controls[name].description))

        # The file came from the command line, as "Open With" gives it.
        if text_of(controls["File"]) != file_name:
            fail("the file field shows %r" % text_of(controls["File"]))

        # Wait for the splash to go, then choose MD5 with a real key press on the list,
        # which has the keyboard focus, and compute through the button's action.
        wait_for("the splash to close",
                 lambda: find(app, pyatspi.ROLE_DIALOG, "Information") is None or None, 10)
        window_id = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Orvanta$"],
                                   capture_output=True, text=True, check=True).stdout.split()[0]
        xdotool("windowactivate", "--sync", window_id)
        xdotool("key", "Down")
        action = controls["Calculate Hash"].queryAction()
        action.doAction(0)
        wait_for("the MD5 digest in the hash field", lambda: text_of(controls["Hash"]) == MD5_OF_ABC, 20)
        if controls["Algorithm"].name != "MD5":
            fail("the list shows %r after Down, not MD5" % controls["Algorithm"].name)

        # Keys as a person presses them: Ctrl+C copies the digest, Ctrl+V compares the
        # clipboard with it, and the verdict box says they match.
        xdotool("key", "ctrl+c")
        time.sleep(0.5)
        xdotool("key", "ctrl+v")
        verdict = wait_for("the verdict", lambda: find(app, pyatspi.ROLE_LABEL, "The digests match"), 20)
        del verdict
        xdotool("key", "Return")
        wait_for("the verdict to close",
                 lambda: find(app, pyatspi.ROLE_LABEL, "The digests match") is None or None, 10)

        # After a compute the digest field has the focus, so a screen reader reads the
        # digest; Escape goes back to the list.
        xdotool("windowactivate", "--sync", window_id)
        xdotool("key", "Escape")
        wait_for("the list to take the focus back",
                 lambda: (focused(window) or controls["Hash"]).getRole() == pyatspi.ROLE_COMBO_BOX, 10)
        xdotool("key", "Down")  # SHA-1
        xdotool("key", "F5")
        field = wait_for("the focus on the hash field after F5",
                         lambda: (lambda f: f if f is not None and f.getRole() == pyatspi.ROLE_TEXT
                                  and f.name == "Hash" else None)(focused(window)), 20)
        if text_of(field) != SHA1_OF_ABC:
            fail("the focused field reads %r, not the SHA-1 digest" % text_of(field))
        if not field.description.endswith("SHA-1 of abc.txt"):
            fail("the field's description is %r" % field.description)

        # Tab reaches every control in reading order, as a screen reader announces them,
        # and comes round to the list; Escape from the digest went to the list above.
        def focused_name():
            node = focused(window)
            if node is None:
                return None
            if node.getRole() == pyatspi.ROLE_COMBO_BOX:
                return "Algorithm"
            return node.name
        order = ["Calculate Hash", "Hash", "Info", "File", "Open File", "Algorithm"]
        xdotool("key", "Escape")
        wait_for("the list to take the focus", lambda: focused_name() == "Algorithm", 10)
        for name in order:
            xdotool("key", "Tab")
            wait_for("Tab to reach %s" % name, lambda name=name: focused_name() == name, 10)
        xdotool("key", "shift+Tab")
        wait_for("Shift+Tab to go back to Open File", lambda: focused_name() == "Open File", 10)
        # Space on the focused Calculate Hash button computes, as a click does.
        xdotool("key", "Tab", "Tab")
        wait_for("Calculate Hash to take the focus", lambda: focused_name() == "Calculate Hash", 10)
        xdotool("key", "space")
        wait_for("the digest field to take the focus after Space",
                 lambda: focused_name() == "Hash" and text_of(controls["Hash"]) == SHA1_OF_ABC, 20)

        # F1: the Information window, announced as a dialog; its links are links, and
        # Tab reaches them.
        xdotool("key", "F1")
        dialog = wait_for("the Information dialog", lambda: find(app, pyatspi.ROLE_DIALOG, "Information"), 20)
        links = [child for child in descendants(dialog) if child.getRole() == pyatspi.ROLE_LINK]
        if len(links) != 2:
            fail("the Information window has %d links, not the web and mail ones" % len(links))
        xdotool("key", "Tab")
        wait_for("a link to take the focus",
                 lambda: (focused(dialog) or dialog).getRole() == pyatspi.ROLE_LINK, 10)
        xdotool("key", "Escape")

        # A name that is not UTF-8, as an old archive gives it: Latin-1 "caf\xe9.txt" on
        # the command line. The field shows it with a replacement character; the digest is
        # of the file the bytes name.
        program.terminate()
        program.wait(timeout=10)
        latin1 = os.path.join(work.encode(), b"caf\xe9.txt")
        with open(latin1, "wb") as out:
            out.write(b"abc")
        program = subprocess.Popen([PROGRAM.encode(), latin1], env=dict(
            os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", HOME=work, XDG_RUNTIME_DIR=work))
        app = wait_for("the program again", application)
        window = wait_for("its window", lambda: find(app, pyatspi.ROLE_FRAME, "Orvanta"))
        shown = latin1.decode("utf-8", errors="replace")
        field_file = wait_for("the Latin-1 name in the file field", lambda: (lambda f: f if f is not None and text_of(f)
                              == shown else None)(find(window, pyatspi.ROLE_TEXT, "File")), 20)
        del field_file
        wait_for("the splash to close",
                 lambda: find(app, pyatspi.ROLE_DIALOG, "Information") is None or None, 10)
        window_id = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Orvanta$"],
                                   capture_output=True, text=True, check=True).stdout.split()[0]
        xdotool("windowactivate", "--sync", window_id)
        xdotool("key", "Down", "F5")
        hash_field = wait_for("the hash field", lambda: find(window, pyatspi.ROLE_TEXT, "Hash"), 10)
        wait_for("the MD5 digest of the Latin-1 file", lambda: text_of(hash_field) == MD5_OF_ABC, 20)
        print("PASS: every control found by its name; one digest driven through them")
    finally:
        program.terminate()
        program.wait(timeout=10)
        manager.terminate()
        bus.terminate()


if __name__ == "__main__":
    main()
