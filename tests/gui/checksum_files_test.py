"""Checksum files made from the window, as a person meets them: real keys on a virtual X
display, the controls found through the accessibility bus.

- Ctrl+S saves NAME.sha256 beside the file, which sha256sum -c accepts; saving again
  after the file changed asks before replacing, keeps the old file on No (the default)
  and writes the new digest on Yes.
- Ctrl+Shift+S, a folder typed in the folder dialog, and the list's window driven by the
  keyboard alone: every control has a name and is reached by Tab, Make saves
  FOLDER.sha256 beside the folder, and sha256sum -c accepts it there.

Run by accessibility_test.sh, as the accessibility test is.
"""

import os
import subprocess
import sys
import tempfile
import time

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from accessibility_test import activate, application, fail, find, focused, labelled, start, text_of, wait_for, xdotool  # noqa: E402

LIST_TITLE = "Make a checksum list of this folder"


def sha256sum_accepts(folder, list_name):
    return subprocess.run(["sha256sum", "--strict", "-c", list_name], cwd=folder,
                          capture_output=True).returncode == 0


def read_bytes(name):
    with open(name, "rb") as source:
        return source.read()


def save_one_file(app, window, work, file_name):
    algorithm = wait_for("the algorithm list", lambda: labelled(window, pyatspi.ROLE_COMBO_BOX, "Algorithm"), 10)
    field = wait_for("the hash field", lambda: find(window, pyatspi.ROLE_TEXT, "Hash"), 10)
    activate("Orvanta")
    for _ in range(12):
        if algorithm.name == "SHA-2 (256)":
            break
        xdotool("key", "Down")
        time.sleep(0.2)
    if algorithm.name != "SHA-2 (256)":
        fail("the list never showed SHA-2 (256): %r" % algorithm.name)
    xdotool("key", "F5")
    wait_for("the digest", lambda: len(text_of(field)) == 64, 20)

    saved = file_name + ".sha256"
    xdotool("key", "ctrl+s")
    wait_for("dl.iso.sha256 beside the file", lambda: os.path.exists(saved), 20)
    if not sha256sum_accepts(work, "dl.iso.sha256"):
        fail("sha256sum -c refuses the saved file: %r" % read_bytes(saved))
    first = read_bytes(saved)

    # The file changes: the digest is taken again, and replacing the old file is asked.
    with open(file_name, "ab") as out:
        out.write(b" and more")
    question = "dl.iso.sha256 already exists. Replace it?"
    activate("Orvanta")
    xdotool("key", "ctrl+s")
    wait_for("the question before replacing", lambda: find(app, pyatspi.ROLE_LABEL, question), 20)
    xdotool("key", "Return")  # No, the default
    wait_for("the question to close", lambda: find(app, pyatspi.ROLE_LABEL, question) is None or None, 10)
    time.sleep(0.5)
    if read_bytes(saved) != first:
        fail("No replaced the file")
    activate("Orvanta")
    xdotool("key", "ctrl+s")
    wait_for("the question again", lambda: find(app, pyatspi.ROLE_LABEL, question), 20)
    xdotool("key", "alt+y")
    wait_for("the new digest in the file", lambda: sha256sum_accepts(work, "dl.iso.sha256"), 20)
    if text_of(field).lower() not in read_bytes(saved).decode():
        fail("the field does not show the digest saved: %r" % text_of(field))
    if [name for name in os.listdir(work) if name.startswith(".dl.iso")]:
        fail("a temporary stayed behind: %r" % os.listdir(work))


def make_folder_list(app, work):
    folder = os.path.join(work, "Photos")
    os.makedirs(os.path.join(folder, "sub", "deeper"))
    os.makedirs(os.path.join(folder, "empty"))
    for name, content in [("with space.jpg", b"one"), ("back\\slash", b"two"), ("new\nline", b"three"),
                          ("sub/deeper/x.txt", b"x" * 300000)]:
        with open(os.path.join(folder, name), "wb") as out:
            out.write(content)

    activate("Orvanta")
    xdotool("key", "ctrl+shift+s")
    dialog = wait_for("the folder dialog",
                      lambda: find(app, pyatspi.ROLE_DIALOG, "Make a checksum list of a folder"), 20)
    del dialog
    time.sleep(0.5)
    xdotool("key", "ctrl+a")
    xdotool("type", "--delay", "20", folder)
    time.sleep(0.5)
    xdotool("key", "Escape")  # the completer's list, if it came; the name stays typed
    time.sleep(0.3)
    if find(app, pyatspi.ROLE_DIALOG, "Make a checksum list of a folder") is None:
        fail("Escape closed the folder dialog instead of the completer")
    xdotool("key", "Return")
    window = wait_for("the list's window", lambda: find(app, pyatspi.ROLE_DIALOG, LIST_TITLE), 20)
    folder_field = wait_for("the folder field", lambda: find(window, pyatspi.ROLE_TEXT, "Folder"), 10)
    if text_of(folder_field) != folder:
        fail("the window names %r, not the folder" % text_of(folder_field))
    save_as = wait_for("the save field", lambda: find(window, pyatspi.ROLE_TEXT, "Save as"), 10)
    if text_of(save_as) != folder + ".sha256":
        fail("the list goes to %r by default" % text_of(save_as))
    activate(LIST_TITLE)

    # Tab goes round every control, each with a name a screen reader says.
    met = []
    for _ in range(8):
        now = wait_for("a focused control", lambda: focused(window), 10)
        if not now.name:
            fail("a control without a name has the focus: %s" % now.getRoleName())
        met.append((now.getRoleName(), now.name))
        xdotool("key", "Tab")
        time.sleep(0.2)
    names = {name for _, name in met}
    for wanted in ["Folder", "Save as", "Choose where to save the list", "Make", "Cancel"]:
        if wanted not in names:
            fail("Tab never reached %s: %r" % (wanted, met))
    if "combo box" not in {role for role, _ in met}:
        fail("Tab never reached the algorithm list: %r" % met)

    for _ in range(8):
        if focused(window).name == "Make":
            break
        xdotool("key", "Tab")
        time.sleep(0.2)
    xdotool("key", "space")
    wait_for("the list to be saved",
             lambda: any(child.getRole() == pyatspi.ROLE_LABEL and child.name.startswith("Saved ")
                         for child in _labels(window)), 30)
    if not sha256sum_accepts(work, "Photos.sha256"):
        fail("sha256sum -c refuses the folder's list: %r" % read_bytes(os.path.join(work, "Photos.sha256")))
    lines = read_bytes(os.path.join(work, "Photos.sha256")).count(b"\n")
    if lines != 4:  # four files; the newline in a name is escaped
        fail("the list has %d lines, not 4" % lines)
    xdotool("key", "Escape")
    wait_for("the list's window to close", lambda: find(app, pyatspi.ROLE_DIALOG, LIST_TITLE) is None or None, 10)


def _labels(window):
    from accessibility_test import descendants
    return [child for child in descendants(window) if child.getRole() == pyatspi.ROLE_LABEL]


def main():
    work = tempfile.mkdtemp(prefix="orvanta-lists-")
    file_name = os.path.join(work, "dl.iso")
    with open(file_name, "wb") as out:
        out.write(b"the image")
    bus, manager, program = start(work, file_name)
    try:
        app = wait_for("the program on the accessibility bus", application)
        window = wait_for("the main window", lambda: find(app, pyatspi.ROLE_FRAME, "Orvanta"))
        wait_for("the splash to close",
                 lambda: find(app, pyatspi.ROLE_DIALOG, "Information") is None or None, 10)
        save_one_file(app, window, work, file_name)
        make_folder_list(app, work)
        print("PASS: a checksum file saved and replaced when asked; a folder's list made by keys")
    finally:
        program.terminate()
        program.wait(timeout=10)
        manager.terminate()
        bus.terminate()


if __name__ == "__main__":
    main()
