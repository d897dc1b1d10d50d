#!/usr/bin/env python3
"""Instructions per block of each SHA code path, read from the generated AArch64 code.

Usage: count_block_instructions.py OBJDUMP OBJECT...

For every run-of-blocks function in the objects (the paths' Blocks entries), finds the
loop that takes one block per turn (the longest backward branch) and counts what one
turn executes, by kind: the SHA instructions, loads and stores, and all the others. A
turn has no branches inside it apart from the loop's own, so the count is exact for the
code as compiled. A call in the loop to a function of the same object (the portable
block function) adds that function's instructions, which run straight through; calls
elsewhere (memset wiping a schedule) are listed, not counted.
"""

import re
import subprocess
import sys

BRANCH = re.compile(r"^(b\.\w+|b|cbn?z|tbn?z)$")


def functions(objdump, obj):
    text = subprocess.run([objdump, "-d", "--no-show-raw-insn", "-C", obj], capture_output=True, text=True,
                          check=True).stdout
    # --no-show-raw-insn is not honoured by every objdump; accept either form.
    current, body = None, []
    for line in text.splitlines():
        head = re.match(r"^[0-9a-f]+ <(.*)>:$", line)
        if head:
            if current:
                yield current, body
            current, body = head.group(1), []
            continue
        m = re.match(r"^\s*([0-9a-f]+):\s+(?:[0-9a-f]{8}\s+)?(\S+)\s*(.*)$", line)
        if m and current:
            body.append((int(m.group(1), 16), m.group(2), m.group(3)))
    if current:
        yield current, body


def kind(op):
    if op.startswith(("sha1", "sha256", "sha512")):
        return "sha"
    if op.startswith(("ld", "st")):
        return "memory"
    return "other"


def loop_of(body):
    """The instructions of the longest loop: a backward branch and its target."""
    best = None
    for i, (addr, op, args) in enumerate(body):
        if not BRANCH.match(op):
            continue
        target = re.search(r"\b([0-9a-f]+) <", args)
        if not target:
            continue
        to = int(target.group(1), 16)
        if to < addr:
            start = next((j for j, row in enumerate(body) if row[0] == to), None)
            if start is None:
                continue
            if best is None or i - start > best[1] - best[0]:
                best = (start, i)
    return body[best[0]:best[1] + 1] if best else []


def main():
    objdump, objects = sys.argv[1], sys.argv[2:]
    wanted = re.compile(r"Blocks|lambda")
    for obj in objects:
        bodies = dict(functions(objdump, obj))
        for name, body in bodies.items():
            if not wanted.search(name):
                continue
            loop = loop_of(body)
            if not loop:
                continue
            counts = {"sha": 0, "memory": 0, "other": 0}
            external = []
            rows = list(loop)
            for _, op, args in loop:
                callee = re.search(r"<(.*)>", args) if op == "bl" else None
                if callee and callee.group(1) in bodies:
                    inner = bodies[callee.group(1)]
                    assert not loop_of(inner), callee.group(1) + " has a loop"
                    rows += inner
                    external += [re.search(r"<(.*)>", a).group(1) for _, o, a in inner if o == "bl"]
                elif callee:
                    external.append(callee.group(1))
            for _, op, _ in rows:
                counts[kind(op)] += 1
            print("%-5d sha %-4d memory %-4d other %-5d calls %-8s %s" % (
                len(rows), counts["sha"], counts["memory"], counts["other"], ",".join(external) or "-",
                re.sub(r"\(.*", "", name.replace("orvanta::", ""))[:60]))


if __name__ == "__main__":
    main()
