#!/usr/bin/env python3
"""Counts torn digests: a root-owned file of SIZE bytes rewritten in place by another
process (all 'A', then all 'B', each in one pwrite at offset 0, through the page cache or
with O_DIRECT), read by nobody (who may take no read lease) with orvanta-sum, beside a
process that keeps a processor busy. A digest of neither content is torn; a refusal
("file changed as we read it") is the sound answer while the file is being written.

Usage (as root): bench/torn_reads.py [--binary PATH] [--reads N] [--size BYTES]
                                     [--writers buffered,direct] [--jobs 1,8,64]
Each case reads the file N times (runs of 100 operands). Exits 1 if any digest was torn.
Not run by ./test: it measures a rate, it does not check a promise.
"""
import argparse
import hashlib
import mmap
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def rewriter(path, size, direct):
    pid = os.fork()
    if pid == 0:
        try:
            fd = os.open(path, os.O_WRONLY | (os.O_DIRECT if direct else 0))
            blocks = []
            for fill in (b"A", b"B"):
                block = mmap.mmap(-1, size)  # page-aligned, as O_DIRECT wants
                block.write(fill * size)
                blocks.append(block)
            while True:
                for block in blocks:
                    os.pwritev(fd, [block], 0)
        finally:
            os._exit(0)
    return pid


def busy():
    pid = os.fork()
    if pid == 0:
        while True:
            pass
    return pid


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--binary", default=os.path.join(HERE, "..", "build", "release", "cli", "orvanta-sum"))
    parser.add_argument("--reads", type=int, default=10000)
    parser.add_argument("--size", type=int, default=102400)
    parser.add_argument("--writers", default="buffered,direct")
    parser.add_argument("--jobs", default="1,8,64")
    args = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit("run as root: the file is root's, and nobody reads it")
    binary = os.path.abspath(args.binary)
    whole = {hashlib.md5(fill * args.size).hexdigest() for fill in (b"A", b"B")}
    per_run = 100
    any_torn = False
    # /var/tmp rather than /tmp: O_DIRECT needs a file system that takes it.
    with tempfile.TemporaryDirectory(dir="/var/tmp") as top:
        os.chmod(top, 0o755)
        path = os.path.join(top, "rewritten")
        for writer in args.writers.split(","):
            direct = writer == "direct"
            with open(path, "wb") as f:
                f.write(b"A" * args.size)
            os.chmod(path, 0o644)
            children = [rewriter(path, args.size, direct), busy()]
            try:
                for jobs in args.jobs.split(","):
                    tally = {"whole": 0, "refused": 0, "torn": 0}
                    for _ in range((args.reads + per_run - 1) // per_run):
                        done = subprocess.run(["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                               binary, "--no-progress", "-a", "md5", "-j", jobs] + [path] * per_run,
                                              capture_output=True, text=True)
                        for line in done.stdout.splitlines():
                            tally["whole" if line.split()[0] in whole else "torn"] += 1
                        tally["refused"] += done.stderr.count("file changed as we read it")
                    any_torn = any_torn or tally["torn"] > 0
                    print(f"{writer} rewriter, -j {jobs}: {tally}", flush=True)
            finally:
                for child in children:
                    os.kill(child, 9)
                    os.waitpid(child, 0)
    sys.exit(1 if any_torn else 0)


if __name__ == "__main__":
    main()
