#!/usr/bin/env python3
"""orvanta-sum while other processes work against it: a name moved away and back, a
file rewritten in place, a user's inotify instances used up, a stop signal, more jobs
than processors.

Usage: hostile_test.py BINARY [TestClass ...]

The fixture and helpers are those of orvanta_sum_test.py; ORVANTA_SUM_EMULATOR and
ORVANTA_READ_SHIM mean what they mean there. Most groups need root.
"""

import hashlib
import os
import pty
import pwd
import re
import select
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import time
import unittest

sys.dont_write_bytecode = True  # nothing left behind in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import orvanta_sum_test as base  # noqa: E402

PROGRAM = base.PROGRAM


def md5(data):
    return hashlib.md5(data).hexdigest()


def message(name, reason):
    return "%s: %s: %s" % (PROGRAM, name, reason)


class Hostile(base.Fixture):
    """The fixture, plus child processes that live as long as the test."""

    def tearDown(self):
        self.doCleanups()  # the children go before the files they work on
        super().tearDown()

    def python(self, code, *args, prefix=(), **kw):
        """A Python child running code (sys.argv[1:] = args), killed when the test ends."""
        child = subprocess.Popen(list(prefix) + [sys.executable, "-c", code] + [str(a) for a in args], **kw)
        self.addCleanup(self.finish, child)
        return child

    def open_for_writing_within(self, path, seconds):
        """Opens the FIFO path for writing once a reader has it open; None if none came
        in time (opening it blocking would hang the test for a run that never gets there)."""
        deadline = time.monotonic() + seconds
        while True:
            try:
                fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
            except OSError as error:
                if error.errno != 6 or time.monotonic() > deadline:  # ENXIO: no reader yet
                    return None
                time.sleep(0.005)
                continue
            os.set_blocking(fd, True)
            return fd

    @staticmethod
    def finish(proc):
        """Ends proc if it still runs and closes its pipes."""
        if proc.poll() is None:
            proc.kill()
        proc.wait()
        for stream in (proc.stdin, proc.stdout, proc.stderr):
            if stream:
                stream.close()

    @staticmethod
    def read_lines_within(fd, count, seconds):
        """What fd gives until it has given count lines, the time is up or it ends."""
        data = b""
        deadline = time.monotonic() + seconds
        while data.count(b"\n") < count:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                break
            try:
                chunk = os.read(fd, 4096)
            except OSError:  # a terminal whose other side is gone
                break
            if not chunk:
                break
            data += chunk
        return data


class RenameRaceTest(Hostile):
    """A name that another process keeps moving away and back (rename x.hidden -> x ->
    x.hidden in a loop), given again and again among 64 small files.

    The name only ever holds x.hidden's bytes, so every digest printed under it is of
    those bytes, and every other file gets its own digest. Catches bytes read for the
    name credited to another file of the same batch (or the other way round) when the
    name was gone at one look and back at the next."""

    RUNS = 40  # per form and job count
    KEPT = 8192  # small files of this size are read into a batch and digested together

    RENAMER = """
import os
while True:
    os.rename("x.hidden", "x")
    os.rename("x", "x.hidden")
"""

    def start_renamer(self):
        self.python(self.RENAMER, cwd=self.dir)

    def names(self):
        return sum((["k%02d" % i, "x"] for i in range(64)), [])

    X_REFUSALS = {message("x", "No such file or directory"), message("x", "file changed as we read it")}

    def assert_digests(self, result, expected, seen):
        code, out, err = result
        shown = [line.split("  ", 1) for line in out.decode().splitlines()]
        refusals = err.decode().splitlines()
        for digest, name in shown:
            self.assertEqual(digest, expected[name], "the digest printed for %s" % name)
        self.assertEqual([name for _, name in shown if name != "x"], ["k%02d" % i for i in range(64)])
        self.assertLessEqual(set(refusals), self.X_REFUSALS)
        self.assertEqual(len(shown) + len(refusals), 128)
        self.assertEqual(code, 1 if refusals else 0)
        seen["x digested"] += sum(name == "x" for _, name in shown)
        seen["x refused"] += len(refusals)

    def test_each_digest_is_of_the_bytes_its_name_held(self):
        expected = {"k%02d" % i: md5(base.pattern(self.KEPT, i)) for i in range(64)}
        for i in range(64):
            self.write("k%02d" % i, base.pattern(self.KEPT, i))
        self.write("x.hidden", base.pattern(self.KEPT, 100))
        expected["x"] = md5(base.pattern(self.KEPT, 100))
        listed = "".join(n + "\n" for n in self.names()).encode()
        self.start_renamer()
        seen = {"x digested": 0, "x refused": 0}
        forms = {"arguments": (["--"] + self.names(), None), "files-from a pipe": (["--files-from", "-"], listed)}
        for form, (operands, piped) in forms.items():
            for jobs in ("1", "2", "8"):
                with self.subTest(form=form, jobs=jobs):
                    for _ in range(self.RUNS):
                        result = base.ours(["-a", "md5", "-j", jobs] + operands, cwd=self.dir, input_bytes=piped)
                        self.assert_digests(result, expected, seen)
        # Both outcomes came up, so the name did move while the runs read it.
        self.assertTrue(all(seen.values()), seen)

    def test_the_name_never_checks_ok_against_its_neighbours_digest(self):
        # Every k file holds K and the list says K for x too: x reading OK means it was
        # given a neighbour's bytes.
        shared = base.pattern(self.KEPT, 1)
        for i in range(64):
            self.write("k%02d" % i, shared)
        self.write("x.hidden", base.pattern(self.KEPT, 2))
        self.write("sums", "".join("%s  %s\n" % (md5(shared), n) for n in self.names()).encode())
        self.start_renamer()
        verdicts = {"x: FAILED": 0, "x: FAILED open or read": 0}
        for jobs in ("1", "2", "8"):
            with self.subTest(jobs=jobs):
                for _ in range(self.RUNS):
                    code, out, err = base.ours(["-a", "md5", "-j", jobs, "-c", "sums"], cwd=self.dir)
                    lines = out.decode().splitlines()
                    self.assertEqual([l for l in lines if not l.startswith("x: ")],
                                     ["k%02d: OK" % i for i in range(64)])
                    for line in lines:
                        if line.startswith("x: "):
                            self.assertNotEqual(line, "x: OK", "x was given a neighbour's bytes")
                            self.assertIn(line, verdicts)
                            verdicts[line] += 1
                    self.assertEqual(len(lines), 128)
                    for line in err.decode().splitlines():
                        if line not in self.X_REFUSALS:
                            self.assertRegex(line, "^%s: WARNING: [0-9]+ (listed files? could not be read|"
                                                   "computed checksums? did NOT match)$" % PROGRAM)
                    self.assertEqual(code, 1)
        self.assertTrue(all(verdicts.values()), verdicts)


class RenameRaceInLanesTest(RenameRaceTest):
    """The same with files longer than a piece: read a piece at a time in lanes, many of
    them open at once (always at one job), the name's bytes never credited to a
    neighbour in its lane set."""

    KEPT = 3 * 262144 + 17
    RUNS = 10


class Rewritten(Hostile):
    """A root-owned 0644 file that a root process rewrites in place, all A then all B,
    read by a user who may take no lease on it. The rewrites come back to back in spells
    of a tenth of a second, with a pause of 40 to 100 ms after each: a file written in
    the last few tens of milliseconds is refused, one whose writes have settled is read,
    and reads keep meeting the start and the end of a spell."""

    REWRITER = """
import mmap, os, random, sys, time
path, size, direct = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "1"
fd = os.open(path, os.O_WRONLY | (os.O_DIRECT if direct else 0))
blocks = []
for fill in (b"A", b"B"):
    block = mmap.mmap(-1, size)  # page-aligned, as O_DIRECT wants
    block.write(fill * size)
    blocks.append(block)
while True:
    spell = time.monotonic() + 0.1
    while time.monotonic() < spell:
        for block in blocks:
            os.pwritev(fd, [block], 0)
    time.sleep(random.uniform(0.04, 0.1))
"""

    def rewritten(self, size, direct=False):
        """Starts the rewriter; the file's name, the digests of its two contents and the
        rewriting process."""
        self.write("rewritten", b"A" * size)
        os.chmod(self.path("rewritten"), 0o644)
        if direct:
            try:
                os.close(os.open(self.path("rewritten"), os.O_WRONLY | os.O_DIRECT))
            except OSError as error:
                if error.errno == 22:  # EINVAL
                    self.skipTest("this file system refuses O_DIRECT")
                raise
        rewriter = self.python(self.REWRITER, self.path("rewritten"), size, int(direct))
        return "rewritten", {md5(fill * size) for fill in (b"A", b"B")}, rewriter

    REFUSAL = message("rewritten", "file changed as we read it")

    def tally(self, result, whole, operands, tally):
        """Adds one run's outcomes to tally; fails on anything but a whole digest, a
        torn one, a refusal, or one note."""
        code, out, err = result
        digests = [line.split("  ", 1)[0] for line in out.decode().splitlines()]
        messages = err.decode().splitlines()
        refusals = sum(m == self.REFUSAL for m in messages)
        notes = [m for m in messages if m != self.REFUSAL]
        self.assertLessEqual(len(notes), 1, "a note said more than once in a run: %r" % notes)
        self.assertEqual(len(digests) + refusals, operands)
        self.assertEqual(code, 1 if refusals else 0)
        tally["whole"] += sum(d in whole for d in digests)
        tally["torn"] += sum(d not in whole for d in digests)
        tally["refused"] += refusals
        return notes


class InotifyTest(Rewritten):
    """Another process of the reading user holds that user's inotify instances (all but
    one, or all of them) while the file is read many times at once.

    Catches threads that find no instance left and read without any watch, so that a
    write under way when the read began goes unseen and a mix of A and B is printed as
    the file's digest; and a note about the missing instances said once per file rather
    than once per run."""

    OPERANDS = 100
    RUNS = 20

    HOLDER = """
import ctypes, os, resource, sys
# The user's limit, not this process's descriptors, must be what stops it.
resource.setrlimit(resource.RLIMIT_NOFILE, (resource.getrlimit(resource.RLIMIT_NOFILE)[1],) * 2)
libc = ctypes.CDLL(None, use_errno=True)
held = []
while True:
    fd = libc.inotify_init1(os.O_CLOEXEC)
    if fd < 0:
        break
    held.append(fd)
error = ctypes.get_errno()
for fd in held[:int(sys.argv[1])]:
    os.close(fd)
print(len(held), error, flush=True)
sys.stdin.read()
"""

    PROBE = """
import ctypes, os
libc = ctypes.CDLL(None)
taken = 0
while taken < 4 and libc.inotify_init1(os.O_CLOEXEC) >= 0:
    taken += 1
print(taken)
"""

    @staticmethod
    def spare_uid():
        """A user id that no account names and no process runs as. Instances are counted
        per user: nobody's are used by the other groups, run at the same time."""
        named = {entry.pw_uid for entry in pwd.getpwall()}
        running = set()
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open("/proc/%s/status" % pid) as f:
                    running.update(int(l.split()[2]) for l in f if l.startswith("Uid:"))
            except OSError:
                pass
        return next(uid for uid in range(64000, 1000, -1) if uid not in named and uid not in running)

    def as_spare_user(self):
        nobody = self.as_nobody()
        if nobody is None:
            self.skipTest("needs root and setpriv to read as a user who gets no lease")
        prefix, command = nobody
        uid = self.spare_uid()
        prefix = [prefix[0], "--reuid=%d" % uid, "--regid=%d" % uid, "--clear-groups", "--"]
        return prefix, command

    def hold_instances(self, prefix, left):
        """Takes the user's inotify instances but left, in a process kept alive."""
        holder = self.python(self.HOLDER, left, prefix=prefix, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        held, error = map(int, holder.stdout.readline().split())
        if error != 24:  # EMFILE: the user's limit was reached
            self.skipTest("inotify_init1 failed with errno %d, not at the user's limit" % error)
        _, probed, _ = base.run(prefix + [sys.executable, "-c", self.PROBE])
        self.assertEqual(int(probed), left, "instances left to the user besides the %d held" % (held - left))
        return holder

    CASES = [  # (instances left to the user, None: nothing held; jobs)
        (1, "8"),
        (0, "8"),
        (None, "64"),
    ]

    def test_every_digest_is_of_one_content_whatever_instances_are_left(self):
        prefix, command = self.as_spare_user()
        for left, jobs in self.CASES:
            with self.subTest(left=left, jobs=jobs):
                name, whole, rewriter = self.rewritten(100000)
                children = [rewriter] + ([self.hold_instances(prefix, left)] if left is not None else [])
                tally = {"whole": 0, "torn": 0, "refused": 0}
                try:
                    for _ in range(self.RUNS):
                        result = base.run(prefix + command + ["-a", "md5", "-j", jobs] + [name] * self.OPERANDS,
                                          cwd=self.dir)
                        notes = self.tally(result, whole, self.OPERANDS, tally)
                        if left is None:  # a note about instances only when some are held
                            self.assertEqual(notes, [])
                finally:
                    for child in children:  # the instances go back before the next case
                        self.finish(child)
                self.assertEqual(tally["torn"], 0, tally)
                self.assertGreater(tally["whole"], 0, tally)


class TornWriteTest(Rewritten):
    """The rewritten file read as nobody at 1, 8 and 64 jobs, beside a process that keeps
    a processor busy (so that a reader is descheduled in the middle of its work).

    Catches a write that was under way when the read began and that neither the file's
    times nor the watch report in time: its mix of A and B printed as the file's digest.
    A direct (O_DIRECT) write takes no lock a reader may wait on, so one under way from
    before the first read to after the second cannot be ruled out by a user who does not
    own the file; bench/torn_reads.py measured none in 30,000 reads, and this test allows
    one in a thousand, where the reader without a second read past the cache gave one in
    twelve."""

    OPERANDS = 50
    RUNS = 8

    def runs(self, size, direct=False):
        nobody = self.as_nobody()
        if nobody is None:
            self.skipTest("needs root and setpriv to read as a user who gets no lease")
        prefix, command = nobody
        name, whole, _ = self.rewritten(size, direct)
        self.python("while True: pass")
        tallies = {}
        for jobs in ("1", "8", "64"):
            tally = tallies[jobs] = {"whole": 0, "torn": 0, "refused": 0}
            for _ in range(self.RUNS):
                result = base.run(prefix + command + ["-a", "md5", "-j", jobs] + [name] * self.OPERANDS, cwd=self.dir)
                self.tally(result, whole, self.OPERANDS, tally)
        return tallies

    def test_buffered_rewrites_are_never_digested_torn(self):
        tallies = self.runs(100000)
        for jobs, tally in tallies.items():
            with self.subTest(jobs=jobs):
                self.assertEqual(tally["torn"], 0, tally)
                self.assertGreater(tally["whole"], 0, tally)

    def test_buffered_rewrites_of_files_in_lanes_are_never_digested_torn(self):
        # Longer than a piece, and given many times: read a piece at a time by lanes
        # (always at one job), many reads of the file open at once.
        tallies = self.runs(3 * 262144 + 17)
        for jobs, tally in tallies.items():
            with self.subTest(jobs=jobs):
                self.assertEqual(tally["torn"], 0, tally)

    def test_direct_rewrites_are_all_but_never_digested_torn(self):
        tallies = self.runs(102400, direct=True)  # O_DIRECT writes whole blocks
        reads = sum(sum(t.values()) for t in tallies.values())
        torn = sum(t["torn"] for t in tallies.values())
        self.assertLessEqual(torn, reads // 1000, tallies)

    def test_a_file_dated_ahead_of_the_clock_is_read_not_waited_for(self):
        """A recent file is read again once its writes have had time to end; a time an
        hour ahead (set by hand, or another machine's clock) must not hold it for that
        hour. Run with a timeout: a wait for the file's time ends the run as a fault."""
        nobody = self.as_nobody()
        if nobody is None:
            self.skipTest("needs root and setpriv to read as a user who gets no lease")
        prefix, command = nobody
        self.write("ahead", b"dated ahead")
        os.chmod(self.path("ahead"), 0o644)
        ahead = time.time() + 3600
        os.utime(self.path("ahead"), (ahead, ahead))
        result = subprocess.run(prefix + command + ["-a", "md5", "ahead"], cwd=self.dir,
                                capture_output=True, timeout=60)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(result.stdout, ("%s  ahead\n" % md5(b"dated ahead")).encode())


class SharedFileRewriteTest(Rewritten):
    """A file of many pieces, rewritten in place all A then all B with pauses between the
    writes, read as nobody by BLAKE3 at 1, 8 and 64 jobs: the threads of a run hash its
    pieces side by side and out of order.

    Catches a piece of one content merged with pieces of the other (a subtree computed
    from a buffer already read into again, or a read past a write that the version check
    missed): a digest that is neither all A nor all B."""

    SIZE = 9 * 262144 + 5
    OPERANDS = 12
    RUNS = 10

    # Spells of rewrites 10 ms apart, then a pause of 100 to 250 ms: a file written within
    # the last few tens of milliseconds is refused, and one left alone a little longer
    # is read and must come out whole, even when each read takes tens of milliseconds
    # (under the thread sanitizer, beside other tests).
    PAUSED_REWRITER = """
import os, random, sys, time
path, size = sys.argv[1], int(sys.argv[2])
fd = os.open(path, os.O_WRONLY)
blocks = [fill * size for fill in (b"A", b"B")]
while True:
    spell = time.monotonic() + 0.1
    while time.monotonic() < spell:
        for block in blocks:
            os.pwrite(fd, block, 0)
            time.sleep(0.01)
    time.sleep(random.uniform(0.1, 0.25))
"""

    def test_pieces_hashed_side_by_side_are_of_one_content(self):
        if not shutil.which("b3sum"):
            self.skipTest("b3sum is not installed")
        nobody = self.as_nobody()
        if nobody is None:
            self.skipTest("needs root and setpriv to read as a user who gets no lease")
        prefix, command = nobody
        whole = set()
        for fill in (b"A", b"B"):
            self.write("whole", fill * self.SIZE)
            whole.add(base.run(["b3sum", "--no-names", "whole"], cwd=self.dir)[1].decode().strip())
        self.write("rewritten", b"A" * self.SIZE)
        os.chmod(self.path("rewritten"), 0o644)
        self.python(self.PAUSED_REWRITER, self.path("rewritten"), self.SIZE)
        for jobs in ("1", "8", "64"):
            tally = {"whole": 0, "torn": 0, "refused": 0}
            with self.subTest(jobs=jobs):
                for _ in range(self.RUNS):
                    result = base.run(prefix + command + ["-a", "blake3", "-j", jobs] + ["rewritten"] * self.OPERANDS,
                                      cwd=self.dir)
                    self.tally(result, whole, self.OPERANDS, tally)
                self.assertEqual(tally["torn"], 0, tally)
                self.assertGreater(tally["whole"], 0, tally)


class LeasedRewriteTest(Hostile):
    """Files read under a read lease while other processes rewrite some of them: each
    writer opens a file for writing, puts all A or all B in it at the same size, and
    closes it, again and again. The reader owns the files, so it holds a lease on each
    from before its first read to after its last, and nothing else vouches for them.

    Catches a writer the lease should have shown and did not (a lease taken after a
    writer's open, a break not looked for, a lease given back before the last read): the
    digest of a mix of A and B, or of a file cut short. Every run must print, for each
    rewritten file, the digest of all A or all B, or refuse it as changed or as open for
    writing; the files nobody writes are always digested. Small files read at once, small
    files kept for a batch, and files read piece by piece."""

    SIZES = [1000, 8192, 65536, 3 * 262144 + 17]
    RUNS = 12  # per job count

    WRITER = """
import os, sys
size = int(sys.argv[1])
blocks = [fill * size for fill in (b"A", b"B")]
paths = sys.argv[2:]
while True:
    for block in blocks:
        for path in paths:
            fd = os.open(path, os.O_WRONLY)  # waits for the reader to give its lease back
            os.pwrite(fd, block, 0)
            os.close(fd)
"""

    CAUSES = ("file changed as we read it", "file is open for writing in another process")

    def test_a_leased_read_is_of_one_content_or_refused(self):
        if len(base.COMMAND) > 1:
            self.skipTest("user-mode QEMU does not hand the lease-break signal on as the kernel does")
        os.mkdir(self.path("t"))
        expected, hot = {}, {}
        for size in self.SIZES:
            for i in range(12):
                name = "t/s%d-%02d" % (size, i)
                if i % 4 == 0:
                    self.write(name, b"A" * size)
                    hot[name] = {md5(fill * size) for fill in (b"A", b"B")}
                else:
                    data = base.pattern(size, i)
                    self.write(name, data)
                    expected[name] = md5(data)
        if not base.ReadFaultTest.lease_granted(self.path("t/s1000-01")):
            self.skipTest("no read lease here")
        for size in self.SIZES:
            self.python(self.WRITER, size, *[self.path(n) for n in hot if n.startswith("t/s%d-" % size)])
        tally = {"whole": 0, "refused": 0}
        for jobs in ("1", "2", "8"):
            with self.subTest(jobs=jobs):
                for _ in range(self.RUNS):
                    code, out, err = base.ours(["-a", "md5", "-j", jobs, "-r", "t"], cwd=self.dir)
                    shown = dict(reversed(line.split("  ", 1)) for line in out.decode().splitlines())
                    refused = [line for line in err.decode().splitlines()]
                    for name, digest in shown.items():
                        if name in hot:
                            self.assertIn(digest, hot[name], "a mix digested for %s" % name)
                        else:
                            self.assertEqual(digest, expected[name], name)
                    for line in refused:
                        name, cause = line[len(PROGRAM) + 2:].split(": ", 1)
                        self.assertIn(name, hot, line)
                        self.assertIn(cause, self.CAUSES, line)
                    self.assertEqual(len(shown) + len(refused), len(hot) + len(expected))
                    self.assertEqual(code, 1 if refused else 0)
                    tally["whole"] += sum(name in hot for name in shown)
                    tally["refused"] += len(refused)
        # Both outcomes came up: the writers did meet the reads.
        self.assertTrue(all(tally.values()), tally)


class LateBreakTest(Hostile):
    """Files nobody writes, read among files whose leases writers break all the time.

    The kernel's signal for a broken lease names a descriptor number, and it may come
    late, once that file is closed and its number holds another file whose lease is
    being taken. Catches such a signal giving back the new file's lease: a file nobody
    wrote refused as changed. Every file nobody writes must be digested, in every run."""

    RUNS = 300  # per job count

    WRITER = """
import os, sys
paths = sys.argv[1:]
while True:
    for path in paths:
        fd = os.open(path, os.O_WRONLY)  # breaks the reader's lease, if it has one
        os.pwrite(fd, b"A", 0)
        os.close(fd)
"""

    def test_files_nobody_writes_are_never_refused(self):
        if len(base.COMMAND) > 1:
            self.skipTest("user-mode QEMU does not hand the lease-break signal on as the kernel does")
        os.mkdir(self.path("t"))
        expected, hot = {}, []
        for i in range(160):
            name = "t/f%03d" % i
            data = base.pattern(1000 + 37 * (i % 7), i)
            self.write(name, data)
            if i % 2 == 0:
                hot.append(name)
            else:
                expected[name] = md5(data)
        if not base.ReadFaultTest.lease_granted(self.path("t/f001")):
            self.skipTest("no read lease here")
        for part in range(4):
            self.python(self.WRITER, *[self.path(n) for n in hot[part::4]])
        for jobs in ("2", "8"):
            with self.subTest(jobs=jobs):
                for _ in range(self.RUNS):
                    code, out, err = base.ours(["-a", "md5", "-j", jobs, "-r", "t"], cwd=self.dir)
                    shown = dict(reversed(line.split("  ", 1)) for line in out.decode().splitlines())
                    for line in err.decode().splitlines():
                        self.assertIn(line[len(PROGRAM) + 2:].split(": ", 1)[0], hot, line)
                    for name, digest in expected.items():
                        self.assertEqual(shown.get(name), digest, name)


class LinesOutTest(Hostile):
    """A line is out as soon as it is ready: a check of a list fed line by line on a pipe
    answers each line before the next comes, and on a terminal the lines of files read
    come out while a FIFO after them still waits for its writer.

    Catches verdicts and lines held back (in the output buffer or in a batch of small
    files waiting to be digested together) until input that may never come."""

    # A file read at once, one kept for a batch of small files, one read piece by piece.
    SIZES = [1, 8192, 3 * 262144 + 17]

    def test_a_check_on_a_pipe_answers_each_line_before_the_next(self):
        for size in self.SIZES:
            names = [self.write("f%d-%d" % (size, i), base.pattern(size, i)) for i in range(3)]
            for jobs in ("1", "2"):
                with self.subTest(size=size, jobs=jobs):
                    proc = subprocess.Popen(base.COMMAND + ["-a", "md5", "-j", jobs, "-c"], cwd=self.dir,
                                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                    try:
                        for i, name in enumerate(names):
                            proc.stdin.write(("%s  %s\n" % (md5(base.pattern(size, i)), name)).encode())
                            proc.stdin.flush()
                            self.assertEqual(self.read_lines_within(proc.stdout.fileno(), 1, 30),
                                             ("%s: OK\n" % name).encode(), "line %d of the list" % (i + 1))
                        proc.stdin.close()
                        self.assertEqual((proc.stdout.read(), proc.wait(timeout=60)), (b"", 0))
                    finally:
                        self.finish(proc)

    def test_lines_on_a_terminal_come_before_a_fifo_is_written(self):
        for size in self.SIZES:
            with self.subTest(size=size):
                files = {name: base.pattern(size, i) for i, name in enumerate(["t1", "t2", "k5"])}
                for name, data in files.items():
                    self.write(name, data)
                fifo_data = b"fifo"
                os.mkfifo(self.path("fifo"))
                master, slave = pty.openpty()
                proc = subprocess.Popen(base.COMMAND + ["-a", "md5", "-j", "2", "t1", "t2", "fifo", "k5"], cwd=self.dir,
                                        stdout=slave, stderr=subprocess.PIPE)
                os.close(slave)
                try:
                    writer = self.open_for_writing_within(self.path("fifo"), 30)
                    self.assertIsNotNone(writer, "the run never opened the FIFO")
                    try:
                        early = self.read_lines_within(master, 2, 30).replace(b"\r\n", b"\n")
                        self.assertEqual(early, ("%s  t1\n%s  t2\n" % (md5(files["t1"]), md5(files["t2"]))).encode())
                        os.write(writer, fifo_data)
                    finally:
                        os.close(writer)
                    rest = self.read_lines_within(master, 2, 30).replace(b"\r\n", b"\n")
                    self.assertEqual(rest, ("%s  fifo\n%s  k5\n" % (md5(fifo_data), md5(files["k5"]))).encode())
                    self.assertEqual(proc.wait(timeout=60), 0)
                finally:
                    self.finish(proc)
                    os.close(master)
                    os.remove(self.path("fifo"))


class StopSignalTest(Hostile):
    """A run stopped (SIGTSTP, SIGTTIN, SIGTTOU) while it holds a read lease on a file.

    Catches a lease kept through the stop: a process that opens the file for writing then
    waits for the system's lease-break time (45 s by default), since a stopped process
    cannot give the lease back. When the run goes on, the file, untouched, must be read
    again and digested, not refused as changed."""

    SIZE = 512 << 20  # long enough to be caught reading it
    SIGNALS = [signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU]

    OPENER = "import os, sys\nos.close(os.open(sys.argv[1], os.O_WRONLY))"

    @staticmethod
    def lease_holders(inode):
        """The pids holding a read lease on the inode now."""
        pids = set()
        with open("/proc/locks") as f:
            for line in f:
                fields = line.split()
                if "LEASE" in fields and len(fields) > 5 and fields[5].split(":")[-1] == str(inode):
                    pids.add(int(fields[4]))
        return pids

    @staticmethod
    def state(pid):
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]

    def wait_for(self, what, condition, seconds):
        deadline = time.monotonic() + seconds
        while not condition():
            if time.monotonic() > deadline:
                self.fail("not within %d s: %s" % (seconds, what))
            time.sleep(0.01)

    def test_a_stopped_run_lets_a_writer_open_the_file(self):
        self.stopped_run_lets_a_writer_open({"big": self.SIZE, "small": 0}, [])

    def test_a_stopped_run_lets_a_writer_open_files_read_in_lanes(self):
        # Many files longer than a piece, at one job: read side by side in lanes, each
        # under a lease of its own when the run stops, and each read again afterwards.
        sizes = {name: self.SIZE // 8 for name in ["big"] + ["more%02d" % i for i in range(15)]}
        self.stopped_run_lets_a_writer_open(sizes, ["-j", "1"])

    def stopped_run_lets_a_writer_open(self, sizes, options):
        """Files of these sizes (0: "small") run with these options; big is the one
        whose lease is looked for."""
        names = list(sizes)
        if len(base.COMMAND) > 1:
            self.skipTest("user-mode QEMU does not hand the lease-break signal on as the kernel does")
        with open("/proc/sys/fs/leases-enable") as f:
            if f.read().strip() != "1":
                self.skipTest("leases are disabled on this system")
        for name, size in sizes.items():
            if size == 0:
                self.write(name, b"small")
                continue
            with open(self.path(name), "wb") as f:
                f.truncate(size)
        if not base.ReadFaultTest.lease_granted(self.path("big")):
            self.skipTest("no read lease here")
        inode = os.stat(self.path("big")).st_ino
        expected = base.run(["md5sum"] + names, cwd=self.dir)[1]
        for sig in self.SIGNALS:
            with self.subTest(signal=sig.name):
                # In a process group of its own, whose parent is in this session: the
                # kernel drops the stop signals of a group it considers orphaned.
                proc = subprocess.Popen(base.COMMAND + options + ["-a", "md5"] + names, cwd=self.dir,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=os.setpgrp)
                opener = None
                try:
                    self.wait_for("a lease taken on big", lambda: proc.pid in self.lease_holders(inode), 30)
                    os.kill(proc.pid, sig)
                    self.wait_for("the run stopped", lambda: self.state(proc.pid) == "T", 10)
                    opener = subprocess.Popen([sys.executable, "-c", self.OPENER, self.path("big")])
                    try:
                        opener.wait(timeout=5)
                    except subprocess.TimeoutExpired:
                        self.fail("opening the file for writing waited on the stopped run")
                    self.assertEqual(opener.returncode, 0)
                finally:
                    if opener is not None and opener.poll() is None:
                        opener.kill()
                        opener.wait()
                    os.kill(proc.pid, signal.SIGCONT)
                    out, err = proc.communicate(timeout=120)
                self.assertEqual((proc.returncode, out, err), (0, expected, b""))


class ThreadCountTest(Hostile):
    """-j 1024 on two tiny files, counting the threads made with strace.

    Catches a thread made for every job asked for, whatever the processors this process
    may run on: a thousand threads (a stack each) that can never run at once."""

    def threads_made(self, affinity):
        strace = shutil.which("strace")
        if strace is None:
            self.skipTest("no strace")
        if len(base.COMMAND) > 1:
            self.skipTest("under an emulator the threads traced are the emulator's")
        log = self.path("trace")
        # LeakSanitizer cannot run under a tracer.
        env = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
        code, out, err = base.run([strace, "-f", "-qq", "-e", "trace=clone,clone3", "-o", log, base.BINARY,
                                   "-a", "md5", "-j", "1024", "a", "b"], cwd=self.dir, env=env,
                                  preexec_fn=lambda: os.sched_setaffinity(0, affinity))
        self.assertEqual((code, err), (0, b""))
        self.assertEqual(out, base.run(["md5sum", "a", "b"], cwd=self.dir)[1])
        with open(log) as f:
            return sum(bool(re.search(r"\bclone3?\(", line)) and "resumed" not in line for line in f)

    def test_no_more_threads_than_processors(self):
        self.write("a", b"a")
        self.write("b", b"b")
        available = sorted(os.sched_getaffinity(0))
        for affinity in ({available[0]}, set(available)):
            with self.subTest(processors=len(affinity)):
                self.assertLessEqual(self.threads_made(affinity), len(affinity))


class ThreadPlacementTest(Hostile):
    """The threads of a run that waits on a FIFO, looked at through /proc: each may run
    on every processor the run was given, however the run placed it when it was made.

    Catches a thread moved to a processor of its own when it starts and left bound to
    it, where the scheduler can never move it off a processor someone else keeps busy,
    or moved beyond the processors the user allowed."""

    @staticmethod
    def allowed(task):
        """The processors in a task's Cpus_allowed_list."""
        with open(os.path.join(task, "status")) as f:
            ranges = next(line for line in f if line.startswith("Cpus_allowed_list:")).split()[1]
        cpus = set()
        for part in ranges.split(","):
            first, _, last = part.partition("-")
            cpus.update(range(int(first), int(last or first) + 1))
        return cpus

    def test_every_thread_may_run_on_every_processor_given(self):
        if len(base.COMMAND) > 1:
            self.skipTest("under an emulator the threads are the emulator's")
        available = sorted(os.sched_getaffinity(0))
        if len(available) < 2:
            self.skipTest("one processor: no thread is made")
        files = {"a": b"a", "b": b"b"}
        for name, data in files.items():
            self.write(name, data)
        os.mkfifo(self.path("fifo"))
        for given in ({available[0], available[1]}, {available[0], available[-1]}, set(available)):
            with self.subTest(processors=sorted(given)):
                proc = subprocess.Popen(base.COMMAND + ["-a", "md5", "-j", str(len(given)), "a", "b", "fifo"],
                                        cwd=self.dir, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        preexec_fn=lambda: os.sched_setaffinity(0, given))
                try:
                    writer = self.open_for_writing_within(self.path("fifo"), 30)
                    self.assertIsNotNone(writer, "the run never opened the FIFO")
                    try:
                        # Every thread is made by now (at the second file); one may still
                        # be on its way to its first processor, for a moment.
                        tasks = "/proc/%d/task" % proc.pid
                        deadline = time.monotonic() + 10
                        while True:
                            seen = {tid: self.allowed(os.path.join(tasks, tid)) for tid in os.listdir(tasks)}
                            if all(cpus == given for cpus in seen.values()) or time.monotonic() > deadline:
                                break
                            time.sleep(0.01)
                        # A sanitizer's runtime may add a thread of its own.
                        self.assertGreaterEqual(len(seen), len(given))
                        self.assertEqual(seen, {tid: given for tid in seen})
                        os.write(writer, b"fifo")
                    finally:
                        os.close(writer)
                    out, err = proc.communicate(timeout=60)
                    self.assertEqual((proc.returncode, err), (0, b""))
                    self.assertEqual(out, ("%s  a\n%s  b\n%s  fifo\n" % (md5(b"a"), md5(b"b"), md5(b"fifo"))).encode())
                finally:
                    self.finish(proc)


if __name__ == "__main__":
    base.BINARY = os.path.abspath(sys.argv[1])
    base.COMMAND = shlex.split(os.environ.get("ORVANTA_SUM_EMULATOR", "")) + [base.BINARY]
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=1)
