#!/usr/bin/env python3
"""Reads a file that another process keeps rewriting in place, as a user who can take no
read lease on it, and counts the digests of bytes that were never the file.

A root-owned 0644 file of SIZE bytes is rewritten at offset 0, all 'A' then all 'B', in
a tight loop; each run of the reader (orvanta-sum, or the window's job through its test
driver) must print the digest of one of the two contents or refuse the file. Run as root.

Usage: torn_read_proof.py RUNS SIZE PROGRAM [ARG...]   (the file's name is appended)
"""
import hashlib
import os
import pwd
import subprocess
import sys
import tempfile


def rewriter(path, size):
    pid = os.fork()
    if pid == 0:
        fd = os.open(path, os.O_WRONLY)
        blocks = (b"A" * size, b"B" * size)
        try:
            while True:
                for block in blocks:
                    os.pwrite(fd, block, 0)
        finally:
            os._exit(0)
    return pid


def main():
    if len(sys.argv) < 4 or os.geteuid() != 0:
        sys.exit(__doc__)
    runs, size, command = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
    nobody = pwd.getpwnam("nobody")
    whole = {hashlib.sha256(c * size).hexdigest(): c.decode() for c in (b"A", b"B")}
    whole.update({hashlib.md5(c * size).hexdigest().upper(): c.decode() for c in (b"A", b"B")})
    with tempfile.TemporaryDirectory() as top:
        os.chmod(top, 0o755)
        path = os.path.join(top, "rewritten")
        with open(path, "wb") as f:
            f.write(b"A" * size)
        os.chmod(path, 0o644)
        child = rewriter(path, size)
        tally = {"whole": 0, "refused": 0, "torn": 0}
        try:
            for _ in range(runs):
                done = subprocess.run(
                    ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}", "--clear-groups",
                     *command, path], capture_output=True, text=True)
                words = done.stdout.split()
                digest = next((w for w in words if len(w) in (32, 64)), None)
                if digest is None:
                    tally["refused"] += 1
                elif digest in whole:
                    tally["whole"] += 1
                else:
                    tally["torn"] += 1
        finally:
            os.kill(child, 9)
            os.waitpid(child, 0)
    print(f"{' '.join(command)}: {runs} runs of {size} bytes: {tally}")
    sys.exit(1 if tally["torn"] else 0)


if __name__ == "__main__":
    main()
