#!/usr/bin/env python3
"""Runs the real orvanta-sum binary and holds it against the coreutils digest tools.

Usage: orvanta_sum_test.py BINARY [TestClass ...]

ORVANTA_SUM_EMULATOR, when set, is the command that runs BINARY (a program built for
another processor, run under user-mode QEMU): the words it holds come before BINARY.

Everything that depends on which algorithms are built in reads them from
`orvanta-sum --list`, so a row added to the table is covered without touching this file.
"""

import hashlib
import os
import pty
import random
import re
import select
import shlex
import signal
import shutil
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest

BINARY = None
COMMAND = None  # BINARY, behind the emulator when there is one
PROGRAM = "orvanta-sum"

# coreutils' tool for each of our algorithm names that it covers.
COREUTILS = {"md5": "md5sum", "sha1": "sha1sum", "sha256": "sha256sum",
             "sha384": "sha384sum", "sha512": "sha512sum"}


def run(args, stdin=None, cwd=None, input_bytes=None, **kw):
    proc = subprocess.run(args, input=input_bytes, stdin=stdin, cwd=cwd,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600, **kw)
    return proc.returncode, proc.stdout, proc.stderr


def ours(args, **kw):
    return run(COMMAND + args, **kw)


class Row:
    def __init__(self, fields):
        self.name, self.bits, self.engine, self.tag = fields[:4]
        self.bits = int(self.bits)
        self.aliases = fields[4:]

    @property
    def hex_length(self):
        return self.bits // 4


def table():
    code, out, _ = ours(["--list"])
    assert code == 0
    lines = out.decode().splitlines()
    assert lines[0].split()[:4] == ["NAME", "BITS", "ENGINE", "TAG"], lines[0]
    return [Row(line.split()) for line in lines[1:]]


def coreutils_rows():
    """(row, tool) for every algorithm both we and coreutils have."""
    return [(r, COREUTILS[r.name]) for r in table()
            if r.name in COREUTILS and shutil.which(COREUTILS[r.name])]


def same_messages(ours_err, tool, theirs_err):
    """stderr of both with the program names made equal."""
    return ours_err, theirs_err.replace(tool.encode() + b":", PROGRAM.encode() + b":")


def target_is_arm64():
    """Whether BINARY is an arm64 program (ELF e_machine 183), run natively or emulated."""
    with open(BINARY, "rb") as f:
        header = f.read(20)
    return int.from_bytes(header[18:20], "little") == 183


def cpu_choices():
    return ["native", "portable"] if target_is_arm64() else ["native", "avx2", "portable"]


def lane_runs():
    """(cpu, jobs, environment) for every lane path this machine has (None: the one
    chosen unforced) at one and two jobs."""
    for cpu in [None] + [c for c in cpu_choices() if c != "native"]:
        env = {k: v for k, v in os.environ.items() if k != "ORVANTA_CPU"}
        if cpu:
            env["ORVANTA_CPU"] = cpu
        for jobs in ("1", "2"):
            yield cpu, jobs, env


# What each QEMU model offers of the SHA instructions (its arm64 Features names).
QEMU_SHA_FEATURES = {"max": {"sha1", "sha2", "sha512"}, "cortex-a72": {"sha1", "sha2"}}


def hardware_paths():
    """The path each SHA engine should take on this processor (the emulated one under QEMU)."""
    if target_is_arm64():
        if len(COMMAND) > 1:
            flags = QEMU_SHA_FEATURES[os.environ.get("QEMU_CPU", "max")]
        else:
            with open("/proc/cpuinfo") as f:
                flags = set(next((l.split(":", 1)[1] for l in f if l.startswith("Features")), "").split())
        sha512 = "ARMv8.2 SHA-512 instructions" if "sha512" in flags else "portable"
        # BLAKE3's chunks run on Advanced SIMD, which every arm64 processor has.
        return {"sha1": "ARMv8 SHA-1 instructions" if "sha1" in flags else "portable",
                "sha256": "ARMv8 SHA-256 instructions" if "sha2" in flags else "portable",
                "sha384": sha512, "sha512": sha512, "blake3": "NEON, 4 chunks"}
    with open("/proc/cpuinfo") as f:
        flags = set(next((l for l in f if l.startswith("flags")), "").split())
    avx512 = {"avx512f", "avx512vl", "bmi2", "avx2"} <= flags
    return {"sha1": "SHA extensions" if "sha_ni" in flags else "portable",
            "sha256": "SHA extensions" if "sha_ni" in flags else "portable",
            "sha384": "AVX-512VL" if {"avx512vl", "bmi2"} <= flags else "portable",
            "sha512": "AVX-512VL" if {"avx512vl", "bmi2"} <= flags else "portable",
            "blake3": "AVX-512, 32 chunks" if avx512 else "AVX2, 8 chunks" if "avx2" in flags else "portable"}


def scalar_x86_paths():
    """SHA-3's scalar x86-64 path, which ORVANTA_CPU=avx2 keeps (BLAKE2 has none)."""
    if target_is_arm64():
        return {}
    with open("/proc/cpuinfo") as f:
        flags = set(next((l for l in f if l.startswith("flags")), "").split())
    if not {"bmi1", "bmi2"} <= flags:
        return {}
    return {name: "BMI1+BMI2" for name in ("sha3-224", "sha3-256", "sha3-384", "sha3-512")}


# The algorithms with a lane path, which --self-test names beside the engine's path.
LANE_ALGORITHMS = {"md4", "md5", "sha1", "sha256", "sha384", "sha512", "ripemd128", "ripemd160"}

# Names that the coreutils tools print in special ways: spaces, newlines, backslashes,
# carriage returns, a single quote, a leading dash.
AWKWARD_NAMES = ["plain", "with space", "new\nline", "back\\slash", "both\\and\nnewline",
                 "carriage\rreturn", "it's", "-dash", "(paren)"]

# Sizes around the reader's 256 KiB piece and the engines' 64-byte block.
SIZES = [0, 1, 55, 64, 262143, 262144, 262145, 3 * 262144 + 17]


def pattern(size, seed):
    block = bytes((i * 131 + seed * 7) & 0xFF for i in range(251))
    return (block * (size // len(block) + 1))[:size]


class Fixture(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="orvanta-sum-test-")
        os.chmod(self.dir, 0o755)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def as_nobody(self):
        """(prefix that runs a command as nobody, orvanta-sum's command for nobody); None
        without root and setpriv. An emulator opens the program as nobody, and the build
        tree may lie below a folder only root may enter: it then runs a copy that nobody
        may read."""
        setpriv = shutil.which("setpriv")
        if os.geteuid() != 0 or setpriv is None:
            return None
        command = COMMAND
        if len(COMMAND) > 1:
            place = tempfile.mkdtemp(prefix="orvanta-sum-program-")
            self.addCleanup(shutil.rmtree, place, True)
            os.chmod(place, 0o755)
            copy = os.path.join(place, os.path.basename(BINARY))
            shutil.copy2(BINARY, copy)
            os.chmod(copy, 0o755)
            command = COMMAND[:-1] + [copy]
        return [setpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"], command

    def shim_env(self, settings, mark):
        """The environment that preloads the read shim (tests/shim/read_shim.c) into
        orvanta-sum, acting on the files whose path holds mark."""
        shim = os.environ.get("ORVANTA_READ_SHIM")
        if not shim or not os.path.exists(shim):
            self.skipTest("ORVANTA_READ_SHIM names no read shim that was built")
        if len(COMMAND) > 1:
            self.skipTest("the emulator itself would be given the shim")
        env = {k: v for k, v in os.environ.items() if not k.startswith("ORVANTA_SHIM_")}
        env.update(settings, LD_PRELOAD=shim, ORVANTA_SHIM_MARK=mark)
        # A sanitizer build wants its runtime first; the shim, built without, need not be.
        env["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
        return env

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return name

    def awkward_files(self):
        names = [self.write(n, pattern(40 * i, i)) for i, n in enumerate(AWKWARD_NAMES)]
        names += [self.write("size%d" % s, pattern(s, s % 13)) for s in SIZES]
        return names

    def need_coreutils(self):
        rows = coreutils_rows()
        if not rows:
            self.skipTest("no algorithm shared with coreutils is built in")
        return rows


class OutputTest(Fixture):
    """Digest lines byte-identical to coreutils in every output form."""

    def test_lines_match_coreutils_in_every_form(self):
        names = self.awkward_files()
        for row, tool in self.need_coreutils():
            for form in ([], ["--tag"], ["-z"], ["--tag", "-z"], ["-b"], ["--binary", "--tag"], ["-t", "--tag"]):
                with self.subTest(algorithm=row.name, form=form):
                    mine = ours(["-a", row.name] + form + ["--"] + names, cwd=self.dir)
                    theirs = run([tool] + form + ["--"] + names, cwd=self.dir)
                    self.assertEqual(mine, theirs)

    def test_upper_changes_only_the_hex_digits(self):
        names = self.awkward_files()
        for row in table():
            with self.subTest(algorithm=row.name):
                _, lower, _ = ours(["-a", row.name, "--tag", "--"] + names, cwd=self.dir)
                code, upper, _ = ours(["-a", row.name, "--tag", "--upper", "--"] + names, cwd=self.dir)
                self.assertEqual(code, 0)
                expected = []
                for line in lower.split(b"\n")[:-1]:
                    head, _, hexpart = line.rpartition(b" = ")
                    expected.append(head + b" = " + hexpart.upper())
                self.assertEqual(upper, b"\n".join(expected) + b"\n")

    def test_every_accepted_name_selects_its_row(self):
        name = self.write("data", pattern(1000, 3))
        for row in table():
            _, reference, _ = ours(["-a", row.name, name], cwd=self.dir)
            for alias in [row.name.upper(), row.tag, row.engine, row.engine.lower()] + row.aliases:
                with self.subTest(algorithm=row.name, alias=alias):
                    self.assertEqual(ours(["--algorithm", alias, name], cwd=self.dir), (0, reference, b""))

    def test_several_algorithms_in_one_read_print_in_the_order_named(self):
        names = self.awkward_files()[:4] + ["size262145"]
        rows = table()
        order = list(reversed(rows))
        single = {r.name: ours(["-a", r.name, "--tag", "--"] + names, cwd=self.dir)[1].split(b"\n")
                  for r in rows}
        # Given once as a list and once as repeated options, with a duplicate.
        spellings = [["-a", ",".join(r.name for r in order)],
                     sum((["-a", r.name] for r in order), []) + ["-a", order[0].name]]
        for spelling in spellings:
            with self.subTest(spelling=spelling):
                code, out, err = ours(spelling + ["--tag", "--"] + names, cwd=self.dir)
                self.assertEqual((code, err), (0, b""))
                expected = [single[r.name][i] for i in range(len(names)) for r in order]
                self.assertEqual(out, b"\n".join(expected) + b"\n")
        # A pipe can be read only once, so every digest comes from the same single read.
        with open(self.path("size262145"), "rb") as f:
            data = f.read()
        code, out, _ = ours(["-a", ",".join(r.name for r in order), "--tag"], input_bytes=data)
        self.assertEqual(code, 0)
        last = names.index("size262145")
        self.assertEqual(out.decode().replace("(-)", "(size262145)").encode(),
                         b"\n".join(single[r.name][last] for r in order) + b"\n")

    def test_default_algorithm_is_sha256(self):
        name = self.write("data", b"abc")
        names = [r.name for r in table()]
        if "sha256" in names:
            self.assertEqual(ours([name], cwd=self.dir), run(["sha256sum", name], cwd=self.dir))
        else:
            code, out, err = ours([name], cwd=self.dir)
            self.assertEqual((code, out), (2, b""))
            self.assertIn(b"sha256", err)


class CheckTest(Fixture):
    """--check reads what coreutils writes, coreutils reads what we write, and the
    verdicts, warnings and exit codes are theirs."""

    def test_each_reads_the_others_lines(self):
        names = self.awkward_files()
        for row, tool in self.need_coreutils():
            for form in ([], ["--tag"], ["-b"]):
                with self.subTest(algorithm=row.name, form=form):
                    _, theirs_list, _ = run([tool] + form + ["--"] + names, cwd=self.dir)
                    self.write("theirs.sum", theirs_list)
                    expected = run([tool, "-c", "theirs.sum"], cwd=self.dir)
                    self.assertEqual(expected[0], 0)
                    self.assertEqual(ours(["-a", row.name, "-c", "theirs.sum"], cwd=self.dir), expected)

                    _, our_list, _ = ours(["-a", row.name] + form + ["--"] + names, cwd=self.dir)
                    self.write("ours.sum", our_list)
                    self.assertEqual(run([tool, "-c", "ours.sum"], cwd=self.dir), expected)

    def mixed_lists(self, row, tool):
        """Check files with every kind of line, written with the tool itself."""
        good = self.write("good file", b"good")
        self.write("changed", b"before")
        self.write("back\\slash", b"x")
        self.write("new\nline", b"y")
        os.mkdir(self.path("subdir"))

        def line(name, form=()):
            _, out, _ = run([tool] + list(form) + ["--", name], cwd=self.dir)
            return out

        changed_line = line("changed")
        self.write("changed", b"after")
        zero = b"0" * row.hex_length
        mixed = b"".join([
            line(good),
            line(good, ["--tag"]),
            line(good).upper().replace(good.upper().encode(), good.encode()),
            line(good, ["-b"]).rstrip(b"\n") + b"\r\n",
            changed_line,
            line("back\\slash"),
            line("new\nline"),
            b"# a comment\n",
            b"\n",
            zero + b"  missing file\n",
            zero + b"  subdir\n",
            b"not a checksum line\n",
            zero[:-2] + b"  short digest\n",
            b"\\" + zero + b"  bad\\qescape\n",
            row.tag.encode() + b" (" + good.encode() + b") = " + zero[:-1] + b"\n",
        ])
        return {
            "mixed.sum": mixed,
            "only-missing.sum": zero + b"  missing file\n",
            "only-ok.sum": line(good) + line("back\\slash"),
            "no-lines.sum": b"garbage\n# comment\n",
            "empty.sum": b"",
            "ok-and-missing.sum": line(good) + zero + b"  missing file\n",
            # The reversed form: one blank, a space or a tab, and no marker; the first
            # two-column line decides the form of the rest.
            "reversed.sum": line(good).replace(b"  ", b" ", 1) + line(good).replace(b"  ", b"\t", 1)
            + line(good) + zero + b" x\n",
            "marked-then-reversed.sum": line(good) + line(good).replace(b"  ", b" ", 1),
        }

    def test_verdicts_summary_and_status_match_coreutils(self):
        for row, tool in self.need_coreutils():
            for list_name, content in self.mixed_lists(row, tool).items():
                self.write(list_name, content)
                for options in ([], ["-w"], ["--warn"], ["--quiet"], ["--status"], ["--strict"],
                                ["--ignore-missing"], ["--strict", "--quiet"], ["-w", "--status"]):
                    with self.subTest(algorithm=row.name, list=list_name, options=options):
                        theirs = run([tool, "-c"] + options + [list_name], cwd=self.dir)
                        code, out, err = ours(["-a", row.name, "-c"] + options + [list_name], cwd=self.dir)
                        self.assertEqual((code, out), theirs[:2])
                        self.assertEqual(*same_messages(err, tool, theirs[2]))
            shutil.rmtree(self.dir)
            os.mkdir(self.dir)

    def test_several_lists_and_lists_that_cannot_be_read(self):
        for row, tool in self.need_coreutils():
            with self.subTest(algorithm=row.name):
                self.write("a", b"a")
                _, good, _ = run([tool, "a"], cwd=self.dir)
                self.write("good.sum", good)
                os.makedirs(self.path("dir.sum"), exist_ok=True)
                args = ["-c", "good.sum", "missing.sum", "dir.sum", "good.sum"]
                theirs = run([tool] + args, cwd=self.dir)
                mine = ours(["-a", row.name] + args, cwd=self.dir)
                self.assertEqual(mine[:2], theirs[:2])
                self.assertEqual(*same_messages(mine[2], tool, theirs[2]))

    def test_list_on_standard_input(self):
        for row, tool in self.need_coreutils():
            with self.subTest(algorithm=row.name):
                self.write("a", b"a")
                _, good, _ = run([tool, "a"], cwd=self.dir)
                for args in (["-c"], ["-c", "-"]):
                    self.assertEqual(ours(["-a", row.name] + args, input_bytes=good, cwd=self.dir),
                                     (0, b"a: OK\n", b""))
                # The list is standard input, so a line cannot name it as a file too.
                dash_line = good.replace(b"  a\n", b"  -\n")
                theirs = run([tool, "-c", "-w"], input_bytes=dash_line, cwd=self.dir)
                mine = ours(["-a", row.name, "-c", "-w"], input_bytes=dash_line, cwd=self.dir)
                self.assertEqual(mine[:2], theirs[:2])
                self.assertEqual(*same_messages(mine[2], tool, theirs[2]))

    def test_listed_dash_reads_standard_input_when_the_list_is_a_file(self):
        for row in table():
            with self.subTest(algorithm=row.name):
                _, line, _ = ours(["-a", row.name], input_bytes=b"piped")
                self.write("stdin.sum", line)
                self.assertEqual(ours(["-a", row.name, "-c", "stdin.sum"], input_bytes=b"piped", cwd=self.dir),
                                 (0, b"-: OK\n", b""))
                self.assertEqual(ours(["-a", row.name, "-c", "stdin.sum"], input_bytes=b"other", cwd=self.dir)[:2],
                                 (1, b"-: FAILED\n"))

    def test_algorithm_of_a_line_without_a(self):
        """A BSD line names its algorithm; a two-column line is read through every
        algorithm of its digest's length in one read and holds when one matches, so no
        intact file is FAILED for a guess; -a narrows the candidates."""
        name = self.write("data", pattern(5000, 9))
        by_length = {}
        for r in table():
            by_length.setdefault(r.hex_length, []).append(r)
        for length, sharing in by_length.items():
            for row in sharing:
                with self.subTest(algorithm=row.name):
                    _, tagged, _ = ours(["-a", row.name, "--tag", name], cwd=self.dir)
                    _, plain, _ = ours(["-a", row.name, name], cwd=self.dir)
                    for listed in (tagged, plain):
                        self.write("one.sum", listed)
                        self.assertEqual(ours(["-c", "one.sum"], cwd=self.dir), (0, b"data: OK\n", b""))
                        self.assertEqual(ours(["-a", row.name, "-c", "one.sum"], cwd=self.dir),
                                         (0, b"data: OK\n", b""))
                    for other in sharing:
                        if other is not row:
                            self.assertEqual(ours(["-a", other.name, "-c", "one.sum"], cwd=self.dir),
                                             (1, b"data: FAILED\n",
                                              (PROGRAM + ": WARNING: 1 computed checksum did NOT match\n").encode()))

    def test_lists_written_by_other_tools_and_by_us(self):
        """Every list rhash, openssl and orvanta-sum write checks OK without -a, at any
        number of jobs; a changed file fails on exactly its own lines."""
        names = [self.write("f%d" % i, pattern(size, i)) for i, size in enumerate([0, 1, 64, 70000, 300000])]
        names.append(self.write("with space", b"spaced"))
        ours_names = [r.name for r in table()]
        lists = {"ours": ours(["-a", ",".join(ours_names), "--"] + names, cwd=self.dir)[1],
                 "ours-tag": ours(["-a", ",".join(ours_names), "--tag", "--"] + names, cwd=self.dir)[1]}
        if shutil.which("rhash"):
            rhash_names = [n for n in ["md4", "md5", "sha1", "sha256", "sha384", "sha512", "ripemd160", "tiger"]
                           if n in ours_names]
            lists["rhash-bsd"] = run(["rhash", "--bsd"] + ["--" + n for n in rhash_names] + ["--"] + names,
                                     cwd=self.dir)[1]
            lists["rhash"] = b"".join(run(["rhash", "--" + n, "--"] + names, cwd=self.dir)[1] for n in rhash_names)
        if shutil.which("openssl"):
            for form in ([], ["-r"]):
                lists["openssl" + "".join(form)] = b"".join(
                    run(["openssl", "dgst", "-" + n] + form + ["--"] + names, cwd=self.dir)[1]
                    for n in ["md5", "sha1", "sha256", "sha384", "sha512", "ripemd160"] if n in ours_names)
        for label, content in lists.items():
            self.assertTrue(content, label)
            self.write(label + ".sum", content)
        for label in lists:
            lines = lists[label].count(b"\n")
            for jobs in ("1", "2", "5"):
                with self.subTest(list=label, jobs=jobs):
                    code, out, err = ours(["-j", jobs, "-c", label + ".sum"], cwd=self.dir)
                    self.assertEqual((code, err), (0, b""))
                    self.assertEqual(out.count(b": OK\n"), lines)
        self.write("f3", b"changed")
        for label, content in lists.items():
            with self.subTest(list=label, changed=True):
                code, out, err = ours(["-c", label + ".sum"], cwd=self.dir)
                self.assertEqual(code, 1)
                failed = [l for l in out.split(b"\n") if l.endswith(b"FAILED")]
                self.assertEqual(failed, [b"f3: FAILED"] * len(failed))
                self.assertEqual(len(failed), sum(bool(re.search(rb"\(f3\)|[ *\t]f3$", l))
                                                  for l in content.split(b"\n")))

    # Our name of each algorithm and the command of the other tool that writes and checks
    # its lists: coreutils' b2sum (with -l for the shorter BLAKE2b) and sha3sum.
    INTEROP = [("blake2b", ["b2sum"]), ("blake2b256", ["b2sum", "-l", "256"]),
               ("blake2b384", ["b2sum", "-l", "384"]), ("sha3-224", ["sha3sum", "-a", "224"]),
               ("sha3-256", ["sha3sum", "-a", "256"]), ("sha3-384", ["sha3sum", "-a", "384"]),
               ("sha3-512", ["sha3sum", "-a", "512"])]

    def test_b2sum_and_sha3sum_read_our_lists_and_we_read_theirs(self):
        """Both ways, in both forms: a list either writes checks OK with the other, a
        changed file FAILS in both, and our --tag lines are the tool's own bytes."""
        contents = {n: pattern(size, i) for i, (n, size) in
                    enumerate([("empty", 0), ("one", 1), ("with space", 200), ("block edge", 128), ("big", 70000)])}
        names = list(contents)
        rows = {r.name for r in table()}
        for name, tool in self.INTEROP:
            if not shutil.which(tool[0]):
                self.skipTest(tool[0] + " is not installed")
            self.assertIn(name, rows)
            for form in ([], ["--tag"]):
                with self.subTest(algorithm=name, form=form):
                    for n, data in contents.items():
                        self.write(n, data)
                    code, theirs_list, _ = run(tool + form + ["--"] + names, cwd=self.dir)
                    self.assertEqual(code, 0)
                    code, our_list, _ = ours(["-a", name] + form + ["--"] + names, cwd=self.dir)
                    self.assertEqual(code, 0)
                    self.assertEqual(our_list, theirs_list)
                    self.write("theirs.sum", theirs_list)
                    self.write("ours.sum", our_list)
                    all_ok = b"".join(n.encode() + b": OK\n" for n in names)
                    for args in (["-c", "theirs.sum"], ["-a", name, "-c", "theirs.sum"]):
                        self.assertEqual(ours(args, cwd=self.dir), (0, all_ok, b""))
                    self.assertEqual(run(tool + ["-c", "ours.sum"], cwd=self.dir)[:2], (0, all_ok))

                    self.write("one", b"changed")
                    code, out, _ = ours(["-c", "theirs.sum"], cwd=self.dir)
                    self.assertEqual((code, out), (1, all_ok.replace(b"one: OK", b"one: FAILED")))
                    self.assertEqual(run(tool + ["-c", "ours.sum"], cwd=self.dir)[:2], (code, out))

    def test_b3sum_reads_our_lists_and_we_read_its_own(self):
        """b3sum writes only the two-column form: its list checks OK with us, with -a and
        by the digest's length alone, ours with b3sum --check, a changed file FAILS in both,
        and our --tag lines hold b3sum's digests under BLAKE3."""
        if not shutil.which("b3sum"):
            self.skipTest("b3sum is not installed")
        # Around a chunk, many chunks, and more than one read of 256 KiB.
        contents = {n: pattern(size, i) for i, (n, size) in enumerate(
            [("empty", 0), ("one", 1), ("with space", 1023), ("chunk", 1024), ("chunk+1", 1025),
             ("tree", 70000), ("pieces", 600001)])}
        names = list(contents)
        for n, data in contents.items():
            self.write(n, data)
        code, theirs_list, _ = run(["b3sum", "--"] + names, cwd=self.dir)
        self.assertEqual(code, 0)
        code, our_list, _ = ours(["-a", "blake3", "--"] + names, cwd=self.dir)
        self.assertEqual((code, our_list), (0, theirs_list))
        code, tagged, _ = ours(["--tag", "-a", "b3", "--"] + names, cwd=self.dir)
        self.assertEqual(code, 0)
        self.assertEqual(tagged, b"".join(b"BLAKE3 (" + line[66:] + b") = " + line[:64] + b"\n"
                                          for line in theirs_list.splitlines()))
        self.write("theirs.sum", theirs_list)
        self.write("ours.sum", our_list)
        self.write("tagged.sum", tagged)
        all_ok = b"".join(n.encode() + b": OK\n" for n in names)
        for args in (["-c", "theirs.sum"], ["-a", "blake3", "-c", "theirs.sum"], ["-c", "tagged.sum"]):
            with self.subTest(args=args):
                self.assertEqual(ours(args, cwd=self.dir), (0, all_ok, b""))
        self.assertEqual(run(["b3sum", "-c", "ours.sum"], cwd=self.dir)[:2], (0, all_ok))

        self.write("one", b"changed")
        failed = all_ok.replace(b"one: OK", b"one: FAILED")
        for args in (["-c", "theirs.sum"], ["-c", "tagged.sum"]):
            code, out, _ = ours(args, cwd=self.dir)
            self.assertEqual((code, out), (1, failed))
        self.assertEqual(run(["b3sum", "-c", "ours.sum"], cwd=self.dir)[:2], (1, failed))

    def test_openssl_and_rhash_names_of_the_new_algorithms(self):
        """OpenSSL's "SHA3-256(f)= " and "BLAKE2B-512(f)= " and rhash's BLAKE2b and
        BLAKE2s tags check OK without -a."""
        name = self.write("data", pattern(3000, 4))
        lists = {}
        if shutil.which("openssl"):
            lists["openssl"] = b"".join(run(["openssl", "dgst", o, "--", name], cwd=self.dir)[1]
                                        for o in ["-sha3-224", "-sha3-256", "-sha3-384", "-sha3-512",
                                                  "-blake2b512", "-blake2s256"])
        if shutil.which("rhash"):
            lists["rhash"] = run(["rhash", "--bsd", "--blake2b", "--blake2s", "--sha3-256", "--sha3-512", "--",
                                  name], cwd=self.dir)[1]
        for label, content in lists.items():
            with self.subTest(list=label):
                lines = content.count(b"\n")
                self.assertGreaterEqual(lines, 4)
                self.write(label + ".sum", content)
                self.assertEqual(ours(["-c", label + ".sum"], cwd=self.dir), (0, b"data: OK\n" * lines, b""))

    def test_warnings_name_the_algorithm(self):
        rows = {r.name: r for r in table()}
        if "sha256" not in rows or "md5" not in rows:
            self.skipTest("needs sha256 and md5")
        cases = [  # (options, line, algorithm named)
            ([], b"SHA256 (x) = 00\n", "SHA256 "),
            ([], b"SHA2-256(x)= 00\n", "SHA256 "),
            ([], b"not a line\n", ""),
            (["-a", "md5"], b"not a line\n", "MD5 "),
            (["-a", "md5,sha256"], b"RMD160 (x) = 00\n", "RIPEMD160 " if "ripemd160" in rows else ""),
        ]
        for options, line, named in cases:
            with self.subTest(options=options, line=line):
                self.write("bad.sum", line)
                code, out, err = ours(options + ["-c", "-w", "bad.sum"], cwd=self.dir)
                self.assertEqual((code, out), (1, b""))
                self.assertEqual(err.decode().splitlines()[0],
                                 PROGRAM + ": bad.sum: 1: improperly formatted %schecksum line" % named)

    def test_a_restricts_the_lines_considered(self):
        rows = table()
        name = self.write("data", b"data")
        first, second = rows[0], rows[1]
        _, tagged, _ = ours(["-a", first.name, "--tag", name], cwd=self.dir)
        self.write("first.sum", tagged)
        code, out, err = ours(["-a", second.name, "-c", "-w", "first.sum"], cwd=self.dir)
        self.assertEqual((code, out), (1, b""))
        self.assertEqual(err, (PROGRAM + ": first.sum: 1: improperly formatted %s checksum line\n"
                               + PROGRAM + ": first.sum: no properly formatted checksum lines found\n"
                               ) .replace("%s", second.tag).encode())


class SignatureTest(Fixture):
    """A list signed with OpenPGP, inline or beside it: one line on stderr says who signed
    it; a good signature checks only the signed lines, a bad one none. Keys are made
    with gpg in a private home; the keyring trusted is the one --keyring names."""

    LIST = b"".join(hashlib.sha256(d).hexdigest().encode() + b"  " + n + b"\n"
                    for n, d in ((b"a", b"alpha"), (b"b", b"beta")))

    @classmethod
    def setUpClass(cls):
        if shutil.which("gpg") is None or not os.path.exists("/usr/bin/gpgv"):
            raise unittest.SkipTest("gpg and gpgv are needed (scripts/deps.sh installs them)")
        cls.home = tempfile.mkdtemp(prefix="orvanta-sum-gpg-")
        cls.fprs = {}
        # Each key signs as of its own time: the expired one was valid for a day in 2020.
        for name, expiry, when in (("Signer", "never", "20240101T000000"), ("Stranger", "never", "20240101T000000"),
                                   ("Expired", "1d", "20200101T000000"), ("Revoked", "never", "20240101T000000")):
            uid = "%s <%s@example.org>" % (name, name.lower())
            cls.gpg("--faked-system-time", when + "!", "--passphrase", "", "--quick-gen-key", uid, "ed25519",
                    "sign", expiry)
            listing = cls.gpg("--with-colons", "--fingerprint", "=" + uid).decode()
            cls.fprs[name] = re.search(r"^fpr:+([0-9A-F]{40}):", listing, re.M).group(1)
        # A revoked key signs no more: its signature is made before the revocation is in.
        cls.revoked_signature = cls.gpg("--local-user", "Revoked", "--clearsign", "--output", "-",
                                        input_bytes=cls.LIST)
        with open(os.path.join(cls.home, "openpgp-revocs.d", cls.fprs["Revoked"] + ".rev")) as f:
            revocation = f.read().replace(":-----BEGIN", "-----BEGIN", 1)
        cls.gpg("--import", input_bytes=revocation.encode())
        cls.keyring = os.path.join(cls.home, "trusted.gpg")
        cls.gpg("--output", cls.keyring, "--export", "Signer", "Expired", "Revoked")

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["gpgconf", "--homedir", cls.home, "--kill", "all"], timeout=60)
        shutil.rmtree(cls.home, ignore_errors=True)

    @classmethod
    def gpg(cls, *args, input_bytes=b""):
        code, out, err = run(["gpg", "--homedir", cls.home, "--batch", "--yes", "--quiet"] + list(args),
                             input_bytes=input_bytes)
        assert code == 0, err
        return out

    def sign(self, signer, data, *how):
        if signer == "Revoked":
            assert (data, how) == (self.LIST, ("--clearsign",))
            return self.revoked_signature
        extra = ["--faked-system-time", "20200101T060000!"] if signer == "Expired" else []
        return self.gpg("--local-user", signer, *extra, *how, "--output", "-", input_bytes=data)

    def check(self, *args, **kw):
        return ours(["-a", "sha256", "-c", "--keyring", self.keyring] + list(args), cwd=self.dir, **kw)

    def listing(self, changed=False):
        """LIST of two files, the second changed after it was listed when asked."""
        self.write("a", b"alpha")
        self.write("b", b"beta, changed" if changed else b"beta")
        return self.LIST

    def signed_by(self, name):
        return "signed by %s <%s@example.org> (%s), key from %s" % (name, name.lower(), self.fprs[name], self.keyring)

    def test_a_good_signature_names_the_signer(self):
        text = self.listing()
        inline = self.sign("Signer", text, "--clearsign")
        lists = {"SUMS.asc": (inline, None)}
        for suffix, how in ((".gpg", ["--detach-sign"]), (".sign", ["--detach-sign"]),
                            (".asc", ["--detach-sign", "--armor"]), (".sig", ["--detach-sign"])):
            lists["detached-" + suffix[1:]] = (text, (suffix, self.sign("Signer", text, *how)))
        for name, (content, beside) in lists.items():
            with self.subTest(list=name):
                self.write(name, content)
                if beside:
                    self.write(name + beside[0], beside[1])
                said = "orvanta-sum: %s: %s\n" % (name, self.signed_by("Signer"))
                self.assertEqual(self.check(name), (0, b"a: OK\nb: OK\n", said.encode()))
        said = "orvanta-sum: 'standard input': %s\n" % self.signed_by("Signer")
        self.assertEqual(self.check(input_bytes=inline), (0, b"a: OK\nb: OK\n", said.encode()))
        self.assertEqual(self.check("--status", "SUMS.asc"), (0, b"", b""))

    def test_only_the_signed_lines_count(self):
        text = self.listing()
        before = b"0" * 64 + b"  a\n" + b"0" * 64 + b"  missing\n\n"
        after = b"0" * 64 + b"  b\n"
        self.write("SUMS", before + self.sign("Signer", text, "--clearsign") + after)
        said = "orvanta-sum: SUMS: %s\n" % self.signed_by("Signer")
        warning = "orvanta-sum: WARNING: 3 lines outside the signed part were not checked\n"
        self.assertEqual(self.check("SUMS"), (0, b"a: OK\nb: OK\n", (said + warning).encode()))

    def test_a_bad_signature_checks_nothing(self):
        text = self.listing()
        evil = self.sign("Signer", text, "--clearsign").replace(b"  b\n", b"  a\n")
        self.write("inline", evil)
        self.write("detached", text.replace(b"  b\n", b"  a\n"))
        self.write("detached.gpg", self.sign("Signer", text, "--detach-sign"))
        for name in ("inline", "detached"):
            with self.subTest(list=name):
                said = "orvanta-sum: %s: the signature does not match: this list was changed after it was signed\n"
                self.assertEqual(self.check(name), (1, b"", (said % name).encode()))
                self.assertEqual(self.check("--status", name), (1, b"", b""))

    def test_a_signature_that_cannot_be_checked_checks_nothing(self):
        text = self.listing()
        self.write("garbage", text)
        self.write("garbage.sig", b"not a signature\n")
        self.write("fifo", text)
        os.mkfifo(self.path("fifo.gpg"))  # never opened for writing: must not be waited for
        good = self.sign("Signer", text, "--clearsign")
        self.write("two-texts", good + self.sign("Stranger", text, "--clearsign"))
        for name in ("garbage", "fifo", "two-texts"):
            with self.subTest(list=name):
                code, out, err = self.check(name)
                self.assertEqual((code, out), (1, b""))
                self.assertTrue(err.startswith(b"orvanta-sum: " + name.encode()
                                               + b": the signature could not be checked: "), err)
                self.assertEqual(err.count(b"\n"), 1)

    def test_a_signature_no_trusted_key_vouches_for(self):
        for changed in (False, True):
            text = self.listing(changed)
            lines = b"a: OK\nb: FAILED\n" if changed else b"a: OK\nb: OK\n"
            summary = "orvanta-sum: WARNING: 1 computed checksum did NOT match\n" if changed else ""
            for signer, said in (
                    ("Stranger", "signed, but no key installed here can check it (%s)" % self.fprs["Stranger"][24:]),
                    ("Expired", "signed by an expired or revoked key (expired)"),
                    ("Revoked", "signed by an expired or revoked key (revoked)")):
                with self.subTest(signer=signer, changed=changed):
                    self.write("SUMS", self.sign(signer, text, "--clearsign"))
                    self.assertEqual(self.check("SUMS"), (1 if changed else 0, lines,
                                                          ("orvanta-sum: SUMS: " + said + "\n" + summary).encode()))

    def test_an_unsigned_list_says_nothing_new(self):
        text = self.listing()
        self.write("SUMS", text)
        self.assertEqual(self.check("SUMS"), (0, b"a: OK\nb: OK\n", b""))
        self.assertEqual(self.check(input_bytes=text), (0, b"a: OK\nb: OK\n", b""))
        self.assertEqual(ours(["--keyring", self.keyring, "a"])[0], 2)


class FilesTest(Fixture):
    """Standard input, FIFOs, directories, unreadable files and error messages."""

    def test_standard_input_with_no_operand_and_with_dash(self):
        data = pattern(700000, 5)
        for row in table():
            with self.subTest(algorithm=row.name):
                name = self.write("data", data)
                _, from_file, _ = ours(["-a", row.name, name], cwd=self.dir)
                digest = from_file.split(b"  ")[0]
                self.assertEqual(ours(["-a", row.name], input_bytes=data), (0, digest + b"  -\n", b""))
                with open(self.path(name), "rb") as f:
                    code, out, err = ours(["-a", row.name, "-", name], stdin=f, cwd=self.dir)
                self.assertEqual((code, out, err), (0, digest + b"  -\n" + digest + b"  data\n", b""))

    def test_fifo_and_process_substitution_are_read_as_streams(self):
        data = pattern(900000, 2)
        row = table()[0]
        _, expected, _ = ours(["-a", row.name], input_bytes=data)
        digest = expected.split(b"  ")[0]
        fifo = self.path("fifo")
        os.mkfifo(fifo)

        def feed():
            with open(fifo, "wb") as f:
                for i in range(0, len(data), 65536):
                    f.write(data[i:i + 65536])

        writer = threading.Thread(target=feed)
        writer.start()
        result = ours(["-a", row.name, "fifo"], cwd=self.dir)
        writer.join()
        self.assertEqual(result, (0, digest + b"  fifo\n", b""))

        self.write("data", data)
        code, out, err = run(["bash", "-c", '"${@:2}" -a "$1" <(cat data)', "bash", row.name] + COMMAND, cwd=self.dir)
        self.assertEqual((code, err), (0, b""))
        self.assertRegex(out, b"^" + digest + b"  /dev/fd/[0-9]+\n$")

    def test_errors_name_the_file_and_the_others_are_still_digested(self):
        row = table()[0]
        good = self.write("good", b"good")
        os.mkdir(self.path("a directory"))
        _, good_line, _ = ours(["-a", row.name, good], cwd=self.dir)
        code, out, err = ours(["-a", row.name, "missing", good, "a directory", good], cwd=self.dir)
        self.assertEqual(code, 1)
        self.assertEqual(out, good_line * 2)
        self.assertEqual(err.decode(), PROGRAM + ": missing: No such file or directory\n"
                         + PROGRAM + ": 'a directory': Is a directory\n")

    def test_error_messages_quote_names_as_coreutils_does(self):
        names = ["plain", "with space", "it's", "it's (x)", "colon:name", "tab\there", "new\nline",
                 "#hash", "mid#hash", "~tilde", "{", "a{b}", "back\\slash", "star*", "at@sign",
                 "dollar$", "'", "", "caf\u00e9", "bad\xffbyte"]
        for row, tool in self.need_coreutils()[:1]:
            for env_locale in ("C", "C.UTF-8"):
                env = dict(os.environ, LC_ALL=env_locale)
                for name in names:
                    with self.subTest(name=name, locale=env_locale):
                        arg = os.fsencode(name) if "\xff" not in name else b"bad\xffbyte"
                        theirs = run([tool, "--", arg], cwd=self.dir, env=env)
                        mine = ours(["-a", row.name, "--", arg], cwd=self.dir, env=env)
                        self.assertEqual(mine[:2], theirs[:2])
                        self.assertEqual(*same_messages(mine[2], tool, theirs[2]))

    def test_permission_denied(self):
        nobody = self.as_nobody()
        if nobody is None:
            self.skipTest("needs root and setpriv to drop to another user")
        row = table()[0]
        self.write("secret", b"secret")
        self.write("open", b"open")
        os.chmod(self.path("secret"), 0o600)
        os.chmod(self.path("open"), 0o644)
        code, out, err = run(sum(nobody, []) + ["-a", row.name, "secret", "open"], cwd=self.dir)
        self.assertEqual(code, 1)
        self.assertEqual(err, (PROGRAM + ": secret: Permission denied\n").encode())
        self.assertTrue(out.endswith(b"  open\n"))

    def test_read_error_midway_gives_no_digest(self):
        """A pseudo-terminal whose other end closes fails with EIO after its data."""
        row = table()[0]
        master, slave = os.openpty()
        import tty
        tty.setraw(slave)
        proc = subprocess.Popen(COMMAND + ["-a", row.name, "-", "-"], stdin=master,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        os.close(master)
        data = pattern(600000, 4)
        done = 0
        while done < len(data):
            done += os.write(slave, data[done:done + 4096])
        os.close(slave)
        out, err = proc.communicate(timeout=60)
        self.assertEqual(proc.returncode, 1)
        # The first "-" fails; the second reads the same ended terminal and fails too.
        self.assertEqual(out, b"")
        self.assertEqual(err, (PROGRAM + ": -: Input/output error\n").encode() * 2)

    def test_write_error_is_reported(self):
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full")
        self.write("f", b"f")
        exact = self.write("x" * 29, b"x")  # md5 lines of 64 bytes: 2048 fill two buffers to the byte
        # The write that fails is the last flush, one that fills the 64 KiB buffer, or the
        # flush before a message; past two full buffers the last flush has nothing left to
        # fail on. The message is the same.
        cases = [("one line", ["-"], b""),
                 ("past the buffer", ["f"] * 3000, b""),
                 ("two buffers to the byte", [exact] * 2048, b""),
                 ("a message first", ["f", "missing", "f"], (PROGRAM + ": missing: No such file or directory\n").encode())]
        for what, names, before in cases:
            with self.subTest(what):
                with open("/dev/full", "wb") as full:
                    proc = subprocess.run(COMMAND + ["-a", "md5"] + names, input=b"x", stdout=full,
                                          stderr=subprocess.PIPE, cwd=self.dir)
                self.assertEqual(proc.returncode, 1)
                self.assertEqual(proc.stderr, before + (PROGRAM + ": write error: No space left on device\n").encode())

    def read_line_within(self, fd, seconds):
        data = b""
        deadline = time.monotonic() + seconds
        while not data.endswith(b"\n") and select.select([fd], [], [], max(0, deadline - time.monotonic()))[0]:
            chunk = os.read(fd, 4096)
            if not chunk:
                break
            data += chunk
        return data

    def test_lines_come_out_as_soon_as_they_are_done(self):
        row = table()[0]
        self.write("a", b"a")
        self.write("b", b"b")
        _, expected, _ = ours(["-a", row.name, "a", "b"], cwd=self.dir)
        first, second = expected.splitlines(keepends=True)
        # A list on a pipe: each line is out before the next name is given, for any -j.
        for jobs in ("1", "4"):
            with self.subTest(jobs=jobs):
                proc = subprocess.Popen(COMMAND + ["-a", row.name, "-j", jobs, "--files-from", "-"], cwd=self.dir,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                proc.stdin.write(b"a\n")
                proc.stdin.flush()
                self.assertEqual(self.read_line_within(proc.stdout.fileno(), 30), first)
                proc.stdin.write(b"b\n")
                proc.stdin.close()
                self.assertEqual((proc.stdout.read(), proc.wait(timeout=60)), (second, 0))
                proc.stderr.close()
                proc.stdout.close()
        # On a terminal, a line is out while the next file is still being read.
        os.mkfifo(self.path("held"))
        master, slave = pty.openpty()
        proc = subprocess.Popen(COMMAND + ["-a", row.name, "-j", "1", "a", "held"], cwd=self.dir, stdout=slave,
                                stderr=subprocess.PIPE)
        os.close(slave)
        holder = os.open(self.path("held"), os.O_WRONLY)
        try:
            self.assertEqual(self.read_line_within(master, 30).replace(b"\r\n", b"\n"), first)
        finally:
            os.close(holder)
            proc.wait(timeout=60)
            proc.stderr.close()
            os.close(master)

    def test_the_output_file_is_skipped(self):
        # -r . > SUMS lists SUMS itself, already open for writing by this very process.
        row = table()[0]
        os.makedirs(self.path("t"))
        self.write("t/a", b"a")
        self.write("list", b"t/a\nt/SUMS\n")
        note = "t/SUMS: is the output file; skipped\n"
        cases = [(["-r", "t"], note), (["--files-from", "list"], note), (["t/a", "t/SUMS"], note),
                 (["t/./a", "t/../t/SUMS"], "t/../t/SUMS: is the output file; skipped\n")]
        for args in cases:
            with self.subTest(args=args[0]):
                with open(self.path("t/SUMS"), "wb") as sums:
                    proc = subprocess.run(COMMAND + ["-a", row.name] + args[0], stdout=sums, stderr=subprocess.PIPE,
                                          cwd=self.dir)
                self.assertEqual((proc.returncode, proc.stderr.decode()), (0, PROGRAM + ": " + args[1]))
                with open(self.path("t/SUMS"), "rb") as sums:
                    self.assertEqual(len(sums.read().splitlines()), 1)
        # Written elsewhere, the same file is read as any other.
        code, out, _ = ours(["-a", row.name, "t/SUMS"], cwd=self.dir)
        self.assertEqual((code, len(out.splitlines())), (0, 1))


class ReadFaultTest(Fixture):
    """Pseudo-files, read errors and changes at the system call, files open for writing.

    Faults come from the read shim (tests/shim/read_shim.c) preloaded into orvanta-sum:
    it acts on the files whose path holds the marker only."""

    SIZE = 3 * 262144 + 17  # past the first piece, so the read-ahead thread meets the fault

    def under_shim(self, args, settings, **kw):
        return ours(args, env=self.shim_env(settings, "marked"), cwd=self.dir, **kw)

    def md5sum(self, *names):
        return run(["md5sum", "--"] + list(names), cwd=self.dir)[1]

    def test_pseudo_files_give_what_md5sum_gives(self):
        # /proc announces 0 bytes, /sys a whole page; both deliver something else.
        for name in ["/proc/version", "/sys/devices/system/cpu/online"]:
            if not os.path.exists(name):
                continue
            with self.subTest(name=name):
                self.assertEqual(ours(["-a", "md5", name]), (0, self.md5sum(name), b""))

    FAULTS = [
        ("EIO at the first byte", {"ORVANTA_SHIM_EIO_AT": "0"}, "Input/output error"),
        ("EIO mid-file", {"ORVANTA_SHIM_EIO_AT": "300000"}, "Input/output error"),
        ("EIO at the last byte", {"ORVANTA_SHIM_EIO_AT": str(SIZE - 1)}, "Input/output error"),
        ("EIO where the end would be", {"ORVANTA_SHIM_EIO_AT": str(SIZE)}, "Input/output error"),
        ("grows, lease broken", {"ORVANTA_SHIM_HOOK_AT": "1", "ORVANTA_SHIM_HOOK": "grow"},
         "file changed as we read it"),
        ("shrinks, lease broken", {"ORVANTA_SHIM_HOOK_AT": "1", "ORVANTA_SHIM_HOOK": "shrink"},
         "file changed as we read it"),
        ("grows, no lease", {"ORVANTA_SHIM_HOOK_AT": "1", "ORVANTA_SHIM_HOOK": "grow", "ORVANTA_SHIM_NO_LEASE": "1"},
         "file changed as we read it"),
        ("shrinks, no lease",
         {"ORVANTA_SHIM_HOOK_AT": "1", "ORVANTA_SHIM_HOOK": "shrink", "ORVANTA_SHIM_NO_LEASE": "1"},
         "file changed as we read it"),
        ("rewritten in place, no lease",
         {"ORVANTA_SHIM_HOOK_AT": "1", "ORVANTA_SHIM_HOOK": "retime", "ORVANTA_SHIM_NO_LEASE": "1"},
         "file changed as we read it"),
    ]

    def test_faults_give_no_digest_and_the_other_files_are_still_digested(self):
        for what, settings, reason in self.FAULTS:
            with self.subTest(what):
                self.write("before", pattern(1000, 1))
                self.write("marked", pattern(self.SIZE, 2))
                self.write("after", pattern(self.SIZE, 3))
                code, out, err = self.under_shim(["-a", "md5", "before", "marked", "after"], settings)
                self.assertEqual((code, out, err.decode()),
                                 (1, self.md5sum("before", "after"), PROGRAM + ": marked: " + reason + "\n"))

                # In a check the file is unreadable: never OK, never FAILED.
                self.write("marked", pattern(self.SIZE, 2))
                self.write("sums", self.md5sum("before", "marked", "after"))
                code, out, err = self.under_shim(["-a", "md5", "-c", "sums"], settings)
                self.assertEqual((code, out.decode(), err.decode()),
                                 (1, "before: OK\nmarked: FAILED open or read\nafter: OK\n",
                                  PROGRAM + ": marked: " + reason + "\n"
                                  + PROGRAM + ": WARNING: 1 listed file could not be read\n"))

    def test_a_small_file_changed_while_read_among_many_fails_alone(self):
        # Files of one read are digested together after they are read: the one that
        # changed must still be refused, and its neighbours in the batch digested.
        names = [self.write("s%02d" % i, pattern(4096 + i * 37, i)) for i in range(20)]
        names.insert(9, self.write("marked", pattern(5000, 9)))
        for hook in ("grow", "retime"):
            for jobs in ("1", "2"):
                with self.subTest(hook=hook, jobs=jobs):
                    self.write("marked", pattern(5000, 9))
                    settings = {"ORVANTA_SHIM_HOOK_AT": "1", "ORVANTA_SHIM_HOOK": hook, "ORVANTA_SHIM_NO_LEASE": "1"}
                    code, out, err = self.under_shim(["-j", jobs, "-a", "md5,sha256", "--"] + names, settings)
                    others = [n for n in names if n != "marked"]
                    expected = b"".join(a + b for a, b in zip(
                        self.md5sum(*others).splitlines(keepends=True),
                        run(["sha256sum", "--"] + others, cwd=self.dir)[1].splitlines(keepends=True)))
                    self.assertEqual((code, out, err.decode()),
                                     (1, expected, PROGRAM + ": marked: file changed as we read it\n"))

    def test_one_byte_reads_give_the_whole_digest(self):
        self.write("marked", pattern(20000, 4))
        self.assertEqual(self.under_shim(["-a", "md5", "marked"], {"ORVANTA_SHIM_ONE_BYTE": "1"}),
                         (0, self.md5sum("marked"), b""))

    def test_a_file_open_for_writing_elsewhere_is_refused_while_it_is(self):
        self.write("written", b"written")
        if not self.lease_granted(self.path("written")):
            self.skipTest("no read lease here: a writer cannot be seen, only its changes")
        self.write("sums", self.md5sum("written"))
        with open(self.path("written"), "ab"):
            self.assertEqual(ours(["-a", "md5", "written"], cwd=self.dir),
                             (1, b"", (PROGRAM + ": written: file is open for writing in another process\n").encode()))
            code, out, _ = ours(["-a", "md5", "-c", "sums"], cwd=self.dir)
            self.assertEqual((code, out), (1, b"written: FAILED open or read\n"))
        self.assertEqual(ours(["-a", "md5", "written"], cwd=self.dir), (0, self.md5sum("written"), b""))

    def test_rewritten_in_place_as_a_user_without_a_lease(self):
        # Another process rewrites a root-owned file in place at the same size, all A
        # then all B; read as nobody (who may take no lease), it gives the digest of one
        # of the two, or is refused as changed: never the digest of a mix.
        nobody = self.as_nobody()
        if nobody is None:
            self.skipTest("needs root and setpriv to read as a user who gets no lease")
        size = 100000
        self.write("rewritten", b"A" * size)
        os.chmod(self.path("rewritten"), 0o644)
        whole = {hashlib.md5(c * size).hexdigest().encode() for c in (b"A", b"B")}
        writer = os.fork()
        if writer == 0:
            fd = os.open(self.path("rewritten"), os.O_WRONLY)
            try:
                while True:
                    os.pwrite(fd, b"A" * size, 0)
                    os.pwrite(fd, b"B" * size, 0)
            finally:
                os._exit(0)
        tally = {"whole": 0, "changed": 0}
        try:
            for _ in range(100):
                code, out, err = run(sum(nobody, []) + ["-a", "md5", "rewritten"], cwd=self.dir)
                if code == 0:
                    self.assertIn(out.split()[0], whole)
                    tally["whole"] += 1
                else:
                    self.assertEqual((code, out, err),
                                     (1, b"", (PROGRAM + ": rewritten: file changed as we read it\n").encode()))
                    tally["changed"] += 1
        finally:
            os.kill(writer, signal.SIGKILL)
            os.waitpid(writer, 0)
        self.assertEqual(sum(tally.values()), 100)

    @staticmethod
    def lease_granted(path):
        import fcntl
        F_SETLEASE, F_RDLCK, F_UNLCK = 1024, 0, 2
        with open(path, "rb") as f:
            try:
                fcntl.fcntl(f.fileno(), F_SETLEASE, F_RDLCK)
            except OSError:
                return False
            fcntl.fcntl(f.fileno(), F_SETLEASE, F_UNLCK)
            return True


class ParallelTest(Fixture):
    """Any number of jobs prints what one job prints, byte for byte, errors in place."""

    def test_output_and_messages_are_those_of_one_job(self):
        sizes = [0, 5, 262144, 3 * 262144 + 17, 9 * 262144 + 5, 0, 70000]
        names = [self.write("f%d" % i, pattern(size, i)) for i, size in enumerate(sizes)]
        os.mkdir(self.path("a directory"))
        names[2:2] = ["missing", "a directory", "-"]
        names.insert(8, "-")
        command, program = [], COMMAND
        nobody = self.as_nobody()
        if nobody is not None:
            self.write("secret", b"secret")
            os.chmod(self.path("secret"), 0o600)
            names.insert(5, "secret")
            command, program = nobody
        piped = pattern(400000, 8)
        rows = [r.name for r in table()]
        for algorithms in ([rows[0]], rows, list(reversed(rows))[:3]):
            _, one_job_out, one_job_err = run(command + program + ["-j", "1", "-a", ",".join(algorithms), "--"] + names,
                                              cwd=self.dir, input_bytes=piped)
            self.assertIn(b"missing: No such file", one_job_err)
            for jobs in ("2", "3", "16"):
                with self.subTest(algorithms=algorithms, jobs=jobs):
                    self.assertEqual(run(command + program + ["-j", jobs, "-a", ",".join(algorithms), "--"] + names,
                                         cwd=self.dir, input_bytes=piped), (1, one_job_out, one_job_err))
        for row, tool in self.need_coreutils():
            with self.subTest(tool=tool):
                theirs = run(command + [tool, "--"] + names, cwd=self.dir, input_bytes=piped)
                mine = run(command + program + ["-j", "4", "-a", row.name, "--"] + names, cwd=self.dir,
                           input_bytes=piped)
                self.assertEqual(mine[:2], theirs[:2])
                self.assertEqual(*same_messages(mine[2], tool, theirs[2]))

    # Lengths at every padding edge of 64- and 128-byte blocks, below and above the
    # smallest file that is kept for the lanes (4 KiB), a few random ones up to the piece,
    # and the piece's own edge: files of one read from 4 KiB on are digested many at a
    # time, smaller and larger ones are not.
    EDGES = [0, 1, 55, 56, 63, 64, 111, 112, 119, 120, 127, 128, 200]
    BATCH_SIZES = EDGES + [4095] + [4096 + n for n in EDGES] + [262143, 262144, 262145]

    def many_small_files(self):
        """Three directories of files of BATCH_SIZES and random lengths; their names."""
        sizes = self.BATCH_SIZES + [random.Random(19).randrange(262144) for _ in range(4)]
        names = []
        for d in ("x", "y/z", "w"):
            os.makedirs(self.path(d))
            names += [self.write("%s/%d-%d" % (d, i, size), pattern(size, i + len(names)))
                      for i, size in enumerate(sizes)]
        return names

    def test_many_small_files_give_the_same_lines_on_every_lane_path_and_job_count(self):
        names = self.many_small_files()
        self.write("list", "".join(n + "\n" for n in names).encode())
        wanted = ["md5", "sha1", "sha256", "sha512", "ripemd160", "tiger"]
        algorithms = [a for a in wanted if a in {r.name for r in table()}]
        forms = {"arguments": ["--"] + names, "files-from": ["--files-from", "list"], "tree": ["-r", "x", "y", "w"]}
        for form, operands in forms.items():
            first = None
            for cpu, jobs, env in lane_runs():
                with self.subTest(form=form, cpu=cpu, jobs=jobs):
                    result = ours(["-j", jobs, "-a", ",".join(algorithms)] + operands, cwd=self.dir, env=env)
                    self.assertEqual(result[0], 0, result[2])
                    if first is None:
                        first = result
                    self.assertEqual(result, first)
            # Every algorithm coreutils has, line for line: one line per file and
            # algorithm, in the order named.
            lines = first[1].decode().splitlines(keepends=True)
            self.assertEqual(len(lines), len(names) * len(algorithms))
            listed = [line.split("  ", 1)[1].rstrip("\n") for line in lines[::len(algorithms)]]
            self.assertEqual(sorted(listed), sorted(names))
            for k, name in enumerate(algorithms):
                tool = COREUTILS.get(name)
                if tool and shutil.which(tool):
                    with self.subTest(form=form, tool=tool):
                        self.assertEqual("".join(lines[k::len(algorithms)]).encode(),
                                         run([tool, "--"] + listed, cwd=self.dir)[1])

    def test_long_files_among_short_ones_give_the_same_digests(self):
        # A batch of short files and a few long ones: once the short ones are done, the
        # long ones leave their lanes at a chunk edge and end in the single-stream engine.
        # Lengths around the chunk's edges, and a tail that is not a whole block.
        long_sizes = [16384 * 3, 16384 * 3 + 1, 200 * 1024 + 17, 262143]
        names = [self.write("s%02d" % i, pattern(8192 + 64 * i, i)) for i in range(29)]
        names += [self.write("l%d" % i, pattern(size, 50 + i)) for i, size in enumerate(long_sizes)]
        algorithms = [r.name for r in table() if r.name in COREUTILS]
        for cpu, jobs, env in lane_runs():
            with self.subTest(cpu=cpu, jobs=jobs):
                for name in algorithms:
                    code, out, err = ours(["-j", jobs, "-a", name, "--"] + names, cwd=self.dir, env=env)
                    self.assertEqual((code, err), (0, b""))
                    self.assertEqual(out, run([COREUTILS[name], "--"] + names, cwd=self.dir)[1], name)

    # Around BLAKE3's chunk and the reader's piece, and files of many pieces, which
    # threads hash side by side as subtrees and the engine merges in order.
    PIECE = 262144
    BLAKE3_SIZES = [0, 1, 1023, 1024, 1025, PIECE - 1, PIECE, PIECE + 1, 9 * PIECE - 1, 9 * PIECE, 9 * PIECE + 1,
                    37 * PIECE + 4097]

    def test_one_blake3_file_gives_b3sums_digest_on_every_path_and_job_count(self):
        if not shutil.which("b3sum"):
            self.skipTest("b3sum is not installed")
        names = [self.write("b%d" % size, pattern(size, size % 29)) for size in self.BLAKE3_SIZES]
        # Under an emulator every run costs a second: the sizes once at 1 and 8 jobs.
        emulated = len(COMMAND) > 1
        for name in names:
            theirs = run(["b3sum", "--", name], cwd=self.dir)
            self.assertEqual(theirs[0], 0)
            for cpu in cpu_choices() if not emulated else ["native"]:
                env = {k: v for k, v in os.environ.items() if k != "ORVANTA_CPU"}
                if cpu != "native":
                    env["ORVANTA_CPU"] = cpu
                for jobs in ("1", "2", "8", "64") if not emulated else ("1", "8"):
                    with self.subTest(name=name, cpu=cpu, jobs=jobs):
                        self.assertEqual(ours(["-a", "blake3", "-j", jobs, "--", name], cwd=self.dir, env=env),
                                         (0, theirs[1], b""))
        # All at once, with errors among them: the lines and messages of one job.
        operands = names[:6] + ["missing"] + names[6:]
        one = ours(["-a", "blake3", "-j", "1", "--"] + operands, cwd=self.dir)
        self.assertEqual(one[0], 1)
        self.assertEqual(one[1], run(["b3sum", "--"] + names, cwd=self.dir)[1])
        for jobs in ("2", "8", "64"):
            with self.subTest(jobs=jobs):
                self.assertEqual(ours(["-a", "blake3", "-j", jobs, "--"] + operands, cwd=self.dir), one)

    def test_files_longer_than_a_piece_in_lanes_give_the_same_digests(self):
        # Files that take more than one read, among small ones, on every lane path: where
        # their lanes hold, they are read a piece at a time in lanes beside the small
        # files, the longest handed back to the single-stream engine at a piece's edge
        # once they would run alone. Lengths on and around piece edges, with tails on
        # and around the padding edges of both block sizes. -c reads them alike, and
        # one changed (same length) FAILS.
        piece = 262144
        long_sizes = [piece, piece + 1, 2 * piece - 1, 2 * piece + 64 - 9, 2 * piece + 128 - 8, 4 * piece + 17,
                      9 * piece + 3, 13 * piece]
        names = [self.write("s%02d" % i, pattern(4096 + 3001 * i, i)) for i in range(24)]
        names += [self.write("l%02d" % i, pattern(size, 40 + i)) for i, size in enumerate(long_sizes * 2)]
        algorithms = [r.name for r in table() if r.name in COREUTILS]
        changed = "l09"
        for name in algorithms:
            expected = run([COREUTILS[name], "--"] + names, cwd=self.dir)[1]
            self.write("sums", expected)
            for cpu, jobs, env in lane_runs():
                with self.subTest(algorithm=name, cpu=cpu, jobs=jobs):
                    self.assertEqual(ours(["-j", jobs, "-a", name, "--"] + names, cwd=self.dir, env=env),
                                     (0, expected, b""))
            with open(self.path(changed), "rb") as f:
                data = f.read()
            self.write(changed, data[:-1] + bytes([data[-1] ^ 1]))
            checked = b"".join(b"%s: %s\n" % (n.encode(), b"FAILED" if n == changed else b"OK") for n in names)
            for cpu, jobs, env in lane_runs():
                with self.subTest(algorithm=name, cpu=cpu, jobs=jobs, check=True):
                    self.assertEqual(ours(["-j", jobs, "-a", name, "-c", "sums"], cwd=self.dir, env=env),
                                     (1, checked, (PROGRAM + ": WARNING: 1 computed checksum did NOT match\n").encode()))
            self.write(changed, data)

    def test_many_small_files_are_checked_alike_on_every_lane_path_and_job_count(self):
        # -c reads through the same batches: every intact file OK, the one changed (same
        # length, so it is batched like the others) FAILED, whatever lanes ran.
        names = self.many_small_files()
        changed = next(n for n in names if os.path.getsize(self.path(n)) == 4096 + 64)
        for name in ("md5", "sha256"):
            if name not in {r.name for r in table()}:
                continue
            code, sums, err = ours(["-a", name, "--"] + names, cwd=self.dir)
            self.assertEqual((code, err), (0, b""))
            self.write("sums", sums)
            with open(self.path(changed), "rb") as f:
                data = f.read()
            self.write(changed, bytes([data[0] ^ 1]) + data[1:])
            expected = b"".join(b"%s: %s\n" % (n.encode(), b"FAILED" if n == changed else b"OK") for n in names)
            for cpu, jobs, env in lane_runs():
                with self.subTest(algorithm=name, cpu=cpu, jobs=jobs):
                    self.assertEqual(ours(["-j", jobs, "-a", name, "-c", "sums"], cwd=self.dir, env=env),
                                     (1, expected,
                                      (PROGRAM + ": WARNING: 1 computed checksum did NOT match\n").encode()))
            self.write(changed, data)

    def test_small_files_cost_a_fixed_set_of_calls_and_no_thread_each(self):
        strace = shutil.which("strace")
        if strace is None:
            self.skipTest("no strace")
        if len(COMMAND) > 1:
            self.skipTest("under an emulator the calls traced are the emulator's")
        names = [self.write("small%d" % i, pattern(1024, i)) for i in range(40)]
        syscall = re.compile(r"^(\w+)\((.*)\) += (-?\d+)")

        def trace(files, label):
            """The calls made on each file's descriptor, and the threads made in all."""
            prefix = self.path(label)
            # LeakSanitizer cannot run under a tracer; every other test runs it.
            env = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
            code, _, _ = run([strace, "-ff", "-qq", "-o", prefix, BINARY, "-j", "2", "--"] + files, cwd=self.dir,
                             env=env)
            self.assertEqual(code, 0)
            calls, threads_made = {}, 0
            for log in [f for f in os.listdir(self.dir) if f.startswith(label + ".")]:
                open_fds = {}
                with open(self.path(log)) as f:
                    for line in f:
                        match = syscall.match(line)
                        if not match:
                            continue
                        name, args, result = match.group(1), match.group(2), int(match.group(3))
                        threads_made += name in ("clone", "clone3")
                        opened = re.match(r'AT_FDCWD, "(small\d+)"', args)
                        if name == "openat" and opened:
                            open_fds[result] = opened.group(1)
                            calls[opened.group(1)] = ["openat"]
                            continue
                        fd = re.match(r"(\d+)\b", args)
                        if fd and int(fd.group(1)) in open_fds:
                            # fstat is newfstatat in glibc's own calls, fstat under some sanitizers.
                            calls[open_fds[int(fd.group(1))]].append("fstat" if name == "newfstatat" else name)
                            if name == "close":
                                del open_fds[int(fd.group(1))]
            return calls, threads_made

        calls, threads_for_all = trace(names, "all")
        self.assertEqual(sorted(calls), sorted(names))
        # Beside open, fstat, read and close: the read lease (its signal, taking it, asking
        # whether it still holds). An intact lease is the proof that nobody wrote the
        # file, so the version is looked at once, and the close gives the lease back. No
        # second read: a regular file that delivered its whole announced size in one
        # piece is at its end.
        for name in names:
            self.assertEqual(calls[name], ["openat", "fcntl", "fcntl", "fstat", "read", "fcntl", "close"], name)
        # The pool is made once: four times the files make no more threads (a sanitizer's
        # runtime may make threads of its own, so the count is compared, not fixed).
        _, threads_for_few = trace(names[:10], "few")
        self.assertEqual(threads_for_all, threads_for_few)

    def test_check_lists_with_every_verdict(self):
        rows = table()
        names = [self.write("g%d" % i, pattern(size, i)) for i, size in enumerate([0, 1, 300000, 2000000])]
        _, listed, _ = ours(["-a", ",".join(r.name for r in rows), "--"] + names + names[:1], cwd=self.dir)
        self.write("g2", b"changed")
        os.remove(self.path("g0"))
        self.write("list.sum", listed + b"junk line\n" + listed.replace(b"  g1", b"  missing"))
        for options in ([], ["-w"], ["--quiet"], ["--ignore-missing"], ["--strict", "--status"]):
            expected = ours(["-j", "1", "-c"] + options + ["list.sum", "list.sum"], cwd=self.dir)
            self.assertEqual(expected[0], 1)
            for jobs in ("2", "6"):
                with self.subTest(options=options, jobs=jobs):
                    self.assertEqual(ours(["-j", jobs, "-c"] + options + ["list.sum", "list.sum"], cwd=self.dir),
                                     expected)


class TreeTest(Fixture):
    """-r walks trees in byte order of names, --files-from reads lists of names; the
    lines are coreutils' for the same files in that order."""

    def make_tree(self):
        """A tree with names in awkward byte order, a link to a directory, a link loop,
        a dangling link, a FIFO and empty files. Returns the files -r reads, in order."""
        layout = {"t/B": b"B", "t/a": b"a", "t/a b/x": b"x", "t/caf\u00e9": b"e", "t/.hidden": b"h",
                  "t/Z/1": b"", "t/Z/10": b"10", "t/Z/2/deep": b"deep", "t/_": pattern(300000, 1)}
        for name, data in layout.items():
            path = os.path.join(os.fsencode(self.dir), os.fsencode(name))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        os.symlink("Z", self.path("t/link-to-dir"))
        os.symlink("..", self.path("t/Z/up"))
        os.symlink("a", self.path("t/link-to-file"))
        os.symlink("nowhere", self.path("t/dangling"))
        os.mkfifo(self.path("t/fifo"))

    def python_walk(self, top, follow):
        """The order -r promises, computed independently: entries sorted as bytes."""
        files, messages, ancestors = [], [], []

        def walk(path):
            st = os.stat(path)
            if (st.st_dev, st.st_ino) in ancestors:
                messages.append(PROGRAM + ": " + path + ": Too many levels of symbolic links")
                return
            ancestors.append((st.st_dev, st.st_ino))
            for entry in sorted(os.listdir(os.fsencode(path))):
                child = os.path.join(path, os.fsdecode(entry)) if not path.endswith("/") else path + os.fsdecode(entry)
                full = os.path.join(self.dir, child)
                if os.path.islink(full) and not os.path.exists(full):
                    files.append(child)
                elif os.path.isdir(full):
                    if follow or not os.path.islink(full):
                        walk(child)
                elif os.path.isfile(full):
                    files.append(child)
                else:
                    messages.append(PROGRAM + ": " + child + ": not a regular file or directory; skipped")
            ancestors.pop()

        cwd = os.getcwd()
        os.chdir(self.dir)
        try:
            walk(top)
        finally:
            os.chdir(cwd)
        return files, messages

    def test_tree_in_byte_order_as_coreutils_lists_the_files(self):
        self.make_tree()
        rows = self.need_coreutils()
        row, tool = next(((r, t) for r, t in rows if r.name == "sha256"), rows[0])
        for top, follow in (("t", False), ("t/", False), ("t", True)):
            files, messages = self.python_walk(top, follow)
            self.assertIn(top.rstrip("/") + "/Z/2/deep", files)
            _, theirs, their_err = run([tool, "--"] + files, cwd=self.dir)
            self.assertEqual(their_err.count(b"\n"), 1)  # the dangling link
            for jobs in ("1", "2", "7"):
                with self.subTest(top=top, follow=follow, jobs=jobs):
                    args = ["-a", row.name, "-j", jobs, "-r"] + (["-L"] if follow else []) + [top]
                    code, out, err = ours(args, cwd=self.dir)
                    self.assertEqual(code, 1)
                    self.assertEqual(out, theirs)
                    got = err.decode(errors="replace").splitlines()
                    self.assertEqual(sorted(got), sorted(messages + [PROGRAM + ": " + top.rstrip("/")
                                                                     + "/dangling: No such file or directory"]))
        # A tree holding only good files exits 0; a file operand beside it is read as is.
        for extra in ("t/dangling", "t/fifo", "t/Z/up", "t/link-to-dir"):
            os.remove(self.path(extra))
        code, out, err = ours(["-a", row.name, "-r", "t", "t/a"], cwd=self.dir)
        files, _ = self.python_walk("t", False)
        self.assertEqual((code, out, err), run([tool, "--"] + files + ["t/a"], cwd=self.dir))

    def test_entries_that_change_after_the_listing_are_skipped(self):
        # The run is held inside the first read of t/a (the read shim waits at a FIFO),
        # after t has been listed and before any other of its files is opened; meanwhile
        # entries listed as files turn into what would hang the walk or read for ever,
        # into links, into a socket or into a directory. Each is left out with a note, as
        # it would have been had it been listed so, and the run succeeds.
        row = table()[0]
        os.makedirs(self.path("t"))
        os.mkfifo(self.path("gate"))
        env = self.shim_env({"ORVANTA_SHIM_WAIT_FIFO": self.path("gate")}, "t/a")
        for follow in ([], ["-L"]):
            with self.subTest(follow=follow):
                for name in "abcdefg":
                    target = self.path("t/" + name)
                    if os.path.isdir(target) and not os.path.islink(target):
                        os.rmdir(target)
                    elif os.path.lexists(target):
                        os.remove(target)
                    self.write("t/" + name, name.encode() * 5000)
                proc = subprocess.Popen(COMMAND + ["-a", row.name, "-j", "1", "-r"] + follow + ["t"],
                                        cwd=self.dir, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                gate = self.open_gate(self.path("gate"), proc)  # once the run reads t/a
                os.remove(self.path("t/b"))
                os.mkfifo(self.path("t/b"))
                os.remove(self.path("t/c"))
                os.symlink("/dev/zero", self.path("t/c"))
                os.remove(self.path("t/d"))
                os.symlink("a", self.path("t/d"))
                os.remove(self.path("t/e"))
                listener = socket.socket(socket.AF_UNIX)
                listener.bind(self.path("t/e"))
                os.remove(self.path("t/f"))
                os.mkdir(self.path("t/f"))
                os.close(gate)
                out, err = proc.communicate(timeout=60)
                listener.close()
                names = [l.split(b"  ")[1] for l in out.splitlines()]
                skipped = ["t/b", "t/c"] + ([] if follow else ["t/d"]) + ["t/e"]
                self.assertEqual(proc.returncode, 0, err)
                self.assertEqual(names, [b"t/a"] + ([b"t/d"] if follow else []) + [b"t/g"])
                self.assertEqual(err.decode(), "".join(PROGRAM + ": " + n + ": not a regular file or directory; skipped\n"
                                                       for n in skipped)
                                 + PROGRAM + ": t/f: became a directory after it was listed; skipped\n")

    @staticmethod
    def open_gate(path, proc, seconds=60):
        """Opens the FIFO path for writing once proc has it open for reading; fails,
        rather than hangs, if proc ends or never gets there."""
        deadline = time.monotonic() + seconds
        while True:
            try:
                fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
            except OSError as error:
                if error.errno != 6 or proc.poll() is not None or time.monotonic() > deadline:  # ENXIO: no reader
                    proc.kill()
                    raise AssertionError("the run never reached the gate: %s" % proc.communicate()[1].decode())
                time.sleep(0.005)
                continue
            os.set_blocking(fd, True)
            return fd

    def test_unreadable_directory_is_reported_and_the_walk_goes_on(self):
        nobody = self.as_nobody()
        if nobody is None:
            self.skipTest("needs root and setpriv to drop to another user")
        os.makedirs(self.path("t/locked"))
        for name in ("t/a", "t/locked/s", "t/z"):
            self.write(name, b"x")
        os.chmod(self.path("t/locked"), 0o700)
        code, out, err = run(sum(nobody, []) + ["-r", "t"], cwd=self.dir)
        self.assertEqual(code, 1)
        self.assertEqual(err, (PROGRAM + ": t/locked: Permission denied\n").encode())
        self.assertEqual([l.split(b"  ")[1] for l in out.splitlines()], [b"t/a", b"t/z"])

    def test_files_from_a_list(self):
        rows = self.need_coreutils()
        row, tool = rows[0]
        names = [self.write(n, pattern(i * 100, i)) for i, n in enumerate(["one", "two words", "three"])]
        _, theirs, _ = run([tool, "--"] + names, cwd=self.dir)
        self.write("list", "\n".join(names).encode() + b"\n")
        self.write("list0", "\0".join(names).encode())
        for args, stdin in ((["--files-from", "list"], None), (["--files-from=-"], "list"),
                            (["-z", "--files-from", "list0"], None), (["-j", "3", "--files-from", "list"], None)):
            with self.subTest(args=args):
                data = None
                if stdin:
                    with open(self.path(stdin), "rb") as f:
                        data = f.read()
                code, out, err = ours(["-a", row.name] + args, cwd=self.dir, input_bytes=data)
                expected = theirs if "-z" not in args else theirs.replace(b"\n", b"\0")
                self.assertEqual((code, out, err), (0, expected, b""))
        cases = [  # (list, stdin, output names, message)
            (b"one\n\nthree\n", True, [b"one", b"three"], "-:2: invalid zero-length file name"),
            (b"one\n-\n", True, [b"one"],
             "-:2: when reading file names from standard input, no file name of '-' allowed"),
            (b"missing\none\n", False, [b"one"], "missing: No such file or directory"),
        ]
        for listed, from_stdin, shown, message in cases:
            with self.subTest(listed=listed):
                self.write("bad-list", listed)
                args = ["--files-from", "-"] if from_stdin else ["--files-from", "bad-list"]
                code, out, err = ours(["-a", row.name] + args, cwd=self.dir, input_bytes=listed if from_stdin else b"")
                self.assertEqual(code, 1)
                self.assertEqual([l.split(b"  ")[1] for l in out.splitlines()], shown)
                self.assertEqual(err.decode(), PROGRAM + ": " + message + "\n")
        self.assertEqual(ours(["--files-from", "nothing-here"], cwd=self.dir),
                         (1, b"", (PROGRAM + ": nothing-here: No such file or directory\n").encode()))


class BigFileTest(Fixture):
    """A sparse file of 4 GiB + 3 bytes: counts and offsets past 32 bits."""

    def test_file_past_4_gib(self):
        if os.environ.get("ORVANTA_BIG_FILE_TESTS", "1") == "0":
            self.skipTest("big file tests are off in this build")
        rows = self.need_coreutils()
        row, tool = next(((r, t) for r, t in rows if r.name == "md5"), rows[0])
        with open(self.path("big"), "wb") as f:
            f.truncate((4 << 30) + 3)
        # Long enough to show the forced progress line, with a percentage and time left
        # since the size is known.
        code, out, err = ours(["-a", row.name, "--progress", "big"], cwd=self.dir)
        self.assertEqual((code, out), run([tool, "big"], cwd=self.dir)[:2])
        self.assertRegex(err, rb"\rbig  +[0-9]+%  [0-9.]+ MB/s  ETA [0-9]+:[0-9]{2}")
        self.assertTrue(err.endswith(b"\r\x1b[K"), err[-100:])
        # BLAKE3's pieces at offsets past 32 bits, on one thread and on many.
        if shutil.which("b3sum"):
            theirs = run(["b3sum", "big"], cwd=self.dir)
            for jobs in ("1", "8"):
                with self.subTest(jobs=jobs):
                    self.assertEqual(ours(["-a", "blake3", "-j", jobs, "big"], cwd=self.dir), (0, theirs[1], b""))


class UsageTest(Fixture):
    """Usage errors exit 2 with a message; --help, --version, --list, --self-test."""

    def test_usage_errors(self):
        names = ", ".join(r.name for r in table())
        try_help = "Try 'orvanta-sum --help' for more information.\n"
        cases = [
            (["--bogus"], "unrecognized option '--bogus'\n" + try_help),
            (["-Q"], "invalid option -- 'Q'\n" + try_help),
            (["-a"], "option requires an argument -- 'a'\n" + try_help),
            (["--algorithm"], "option '--algorithm' requires an argument\n" + try_help),
            (["--tag=1"], "option '--tag' doesn't allow an argument\n" + try_help),
            (["-a", "whirlpool"], "unknown algorithm 'whirlpool'\nvalid algorithms: " + names + "\n"),
            (["-a", table()[0].name + ",,"], "unknown algorithm ''\nvalid algorithms: " + names + "\n"),
            (["--status", "f"], "the --status option is meaningful only when verifying checksums\n" + try_help),
            (["--quiet", "f"], "the --quiet option is meaningful only when verifying checksums\n" + try_help),
            (["--strict", "f"], "the --strict option is meaningful only when verifying checksums\n" + try_help),
            (["-w", "f"], "the --warn option is meaningful only when verifying checksums\n" + try_help),
            (["--ignore-missing", "f"],
             "the --ignore-missing option is meaningful only when verifying checksums\n" + try_help),
            (["-c", "--tag"], "the --tag option is meaningless when verifying checksums\n" + try_help),
            (["-c", "-z"], "the --zero option is not supported when verifying checksums\n" + try_help),
            (["-c", "-b"], "the --binary and --text options are meaningless when verifying checksums\n"
             + try_help),
            (["-c", "--upper"], "the --upper option is meaningless when verifying checksums\n" + try_help),
            (["--tag", "-t"], "--tag does not support --text mode\n" + try_help),
            (["--list", "--self-test"], "--check, --list and --self-test cannot be combined\n" + try_help),
            (["--list", "f"], "extra operand 'f'\n" + try_help),
            (["--files-from", "l", "f"],
             "extra operand 'f': file operands cannot be combined with --files-from\n" + try_help),
            (["-c", "-r"], "the --recursive option is meaningless when verifying checksums\n" + try_help),
            (["-j", "0"], "invalid number of jobs: '0' (1 to 1024)\n" + try_help),
            (["--jobs=x"], "invalid number of jobs: 'x' (1 to 1024)\n" + try_help),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                self.assertEqual(ours(args, input_bytes=b""), (2, b"", (PROGRAM + ": " + message).encode()))

    def test_help_version_and_list(self):
        code, out, err = ours(["--help"])
        self.assertEqual((code, err), (0, b""))
        self.assertTrue(out.startswith(b"Usage: orvanta-sum [OPTION]... [FILE]...\n"))
        for row in table():
            self.assertIn(row.name.encode(), out)
        for option in (b"--jobs", b"--recursive", b"--follow", b"--files-from", b"ORVANTA_CPU=portable"):
            self.assertIn(option, out)
        code, out, err = ours(["--version"])
        self.assertEqual((code, err), (0, b""))
        self.assertRegex(out, rb"^orvanta-sum \(Orvanta\) [0-9.]+\n")

        rows = table()
        self.assertEqual(len({r.name for r in rows}), len(rows))
        for row in rows:
            with self.subTest(algorithm=row.name):
                self.assertEqual(row.bits % 8, 0)
                # The engine's own name is the same algorithm as one of the row's names
                # ("SHA256" as sha256, "BLAKE2b-512" as blake2b-512, "SHA3-224" as sha3224).
                spelled = {n.replace("-", "").lower() for n in [row.name, row.tag] + row.aliases}
                self.assertIn(row.engine.replace("-", "").lower(), spelled)

    def test_self_test_runs_every_engine_and_names_its_code_path(self):
        hardware = dict(hardware_paths(), **scalar_x86_paths())
        # The lane paths: the widest vector kernel the processor runs (the SHA kernels
        # shuffle bytes on whole ZMM registers, so they need AVX-512 BW besides), else
        # the portable lanes, which is all arm64 has. Tiger, BLAKE2 and SHA-3 stay
        # single-stream and name no lane path.
        flags = set()
        if not target_is_arm64():
            with open("/proc/cpuinfo") as f:
                flags = set(next((l for l in f if l.startswith("flags")), "").split())
        avx512 = {"avx512f", "avx512vl", "bmi2", "avx2"} <= flags
        # MD4 and MD5 step two registers of lanes together on AVX-512.
        lanes_of = {"sha384": 8, "sha512": 8, "md4": 32, "md5": 32}
        # avx2 keeps every path but the AVX-512 ones.
        paths = {"portable": {}, "native": hardware, None: hardware}
        if "avx2" in cpu_choices():
            paths["avx2"] = {k: v for k, v in hardware.items() if v != "AVX-512VL" and not k == "blake3"}
            if "avx2" in flags:
                paths["avx2"]["blake3"] = "AVX2, 8 chunks"
        for cpu, expected in paths.items():
            with self.subTest(cpu=cpu):
                env = dict(os.environ)
                env.pop("ORVANTA_CPU", None)
                if cpu:
                    env["ORVANTA_CPU"] = cpu

                def named(name):
                    single = expected.get(name, "portable")
                    if name not in LANE_ALGORITHMS:
                        return single
                    wide = lanes_of.get(name, 16)
                    widest = avx512 and (not name.startswith("sha") or "avx512bw" in flags)
                    if cpu in (None, "native") and widest:
                        lane = "AVX-512, %d lanes" % wide
                    elif cpu != "portable" and "avx2" in flags:
                        lane = "AVX2, %d lanes" % (4 if name in ("sha384", "sha512") else 8)
                    else:
                        lane = "portable, 4 lanes"
                    return "%s; lanes: %s" % (single, lane)

                code, out, err = ours(["--self-test"], env=env)
                self.assertEqual((code, err), (0, b""))
                self.assertEqual(out.decode(), "".join("%s: OK (%s)\n" % (r.name, named(r.name)) for r in table()))

    def test_an_unknown_cpu_choice_is_a_usage_error(self):
        values = ["garbage", "PORTABLE", "portable ", "avx512"] + (["avx2"] if "avx2" not in cpu_choices() else [])
        for value in values:
            with self.subTest(value=value):
                env = dict(os.environ, ORVANTA_CPU=value)
                code, out, err = ours(["-a", "md5"], input_bytes=b"abc", env=env)
                self.assertEqual((code, out), (2, b""))
                self.assertEqual(err.decode(), "%s: ORVANTA_CPU=%s is not a choice here; use one of: %s\n"
                                 % (PROGRAM, value, ", ".join(cpu_choices())))


class ProgressTest(Fixture):
    """The progress line: on a terminal for a slow input, never on a pipe."""

    SECONDS = 2.5

    def slow_writer(self, fd, chunks=10):
        data = pattern(200000, 6)
        step = len(data) // chunks
        for i in range(chunks):
            os.write(fd, data[i * step:(i + 1) * step])
            time.sleep(self.SECONDS / chunks)
        os.close(fd)
        return data

    def run_slow(self, args, stderr_is_terminal):
        row = table()[0]
        read_end, write_end = os.pipe()
        if stderr_is_terminal:
            master, err_fd = pty.openpty()
        else:
            master, err_fd = os.pipe()
        proc = subprocess.Popen(COMMAND + ["-a", row.name] + args, stdin=read_end, stdout=subprocess.PIPE,
                                stderr=err_fd)
        os.close(read_end)
        os.close(err_fd)
        collected = []
        reader = threading.Thread(target=lambda: collected.append(self.drain(master)))
        reader.start()
        data = self.slow_writer(write_end)
        out, _ = proc.communicate(timeout=60)
        reader.join()
        os.close(master)
        _, expected, _ = ours(["-a", row.name], input_bytes=data)
        self.assertEqual((proc.returncode, out), (0, expected))
        return collected[0]

    @staticmethod
    def drain(fd):
        chunks = []
        while True:
            try:
                chunk = os.read(fd, 4096)
            except OSError:  # the terminal's other side is gone
                break
            if not chunk:
                break
            chunks.append(chunk)
        return b"".join(chunks)

    def test_shown_on_a_terminal_and_cleared(self):
        err = self.run_slow([], stderr_is_terminal=True)
        self.assertIn(b"\r-  ", err)
        self.assertIn(b"MB/s", err)
        self.assertTrue(err.endswith(b"\r\x1b[K"), err)

    def test_never_on_a_pipe_or_when_disabled(self):
        self.assertEqual(self.run_slow([], stderr_is_terminal=False), b"")
        self.assertEqual(self.run_slow(["--no-progress"], stderr_is_terminal=True), b"")

    def test_forced_on_a_pipe(self):
        err = self.run_slow(["--progress"], stderr_is_terminal=False)
        self.assertIn(b"MB/s", err)
        self.assertTrue(err.endswith(b"\r\x1b[K"), err)

    def test_interrupt_clears_the_line_and_dies_by_the_signal(self):
        read_end, write_end = os.pipe()
        master, err_fd = pty.openpty()
        proc = subprocess.Popen(COMMAND + ["-a", table()[0].name], stdin=read_end, stdout=subprocess.PIPE,
                                stderr=err_fd)
        os.close(read_end)
        os.close(err_fd)
        seen = b""
        deadline = time.monotonic() + 30
        while b"MB/s" not in seen and time.monotonic() < deadline:
            os.write(write_end, b"x" * 1000)
            time.sleep(0.05)
            while select.select([master], [], [], 0)[0]:
                seen += os.read(master, 4096)
        proc.send_signal(signal.SIGINT)
        out, _ = proc.communicate(timeout=30)
        os.close(write_end)
        seen += self.drain(master)
        os.close(master)
        self.assertIn(b"MB/s", seen)
        self.assertEqual((proc.returncode, out), (-signal.SIGINT, b""))
        self.assertTrue(seen.endswith(b"\r\x1b[K"), seen[-80:])

    def test_interrupt_stops_a_shell_loop(self):
        # As a terminal does on Ctrl-C: SIGINT to the whole foreground process group, the
        # shell included. The shell goes on with its loop only when the command it waited
        # for survived the interrupt or merely exited.
        os.mkfifo(self.path("held"))
        script = 'for f in held next; do "$@" "$f"; echo "after $f"; done; echo "loop done"'
        proc = subprocess.Popen(["bash", "-c", script, "bash"] + COMMAND, cwd=self.dir, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, start_new_session=True)
        holder = os.open(self.path("held"), os.O_WRONLY)  # the first run has it open now
        time.sleep(0.2)
        os.killpg(proc.pid, signal.SIGINT)
        out, err = proc.communicate(timeout=60)
        os.close(holder)
        self.assertEqual((proc.returncode, out, err), (-signal.SIGINT, b"", b""))

    def test_quick_files_show_nothing_even_on_a_terminal(self):
        self.write("small", b"small")
        master, slave = pty.openpty()
        proc = subprocess.run(COMMAND + ["-a", table()[0].name, "small"], cwd=self.dir, stdout=subprocess.PIPE,
                              stderr=slave, timeout=60)
        os.close(slave)
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(self.drain(master), b"")
        os.close(master)


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv[1])
    COMMAND = shlex.split(os.environ.get("ORVANTA_SUM_EMULATOR", "")) + [BINARY]
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=1)
