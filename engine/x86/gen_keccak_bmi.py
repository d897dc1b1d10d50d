#!/usr/bin/env python3
"""Writes Sha3Bmi.S, SHA-3's absorbing in x86-64 with BMI1 and BMI2, on stdout.

Run from this folder: python3 gen_keccak_bmi.py > Sha3Bmi.S
The rounds are regular enough that writing them out by hand would only invite a typo;
the generator holds the round's tables once, in the form of the portable code.
"""

# Each row of a round's output: the five input lanes (x, y) it gathers, in order, each
# with its rotation; output row Y takes them as B0..B4, lane X of the row being
# B[X] ^ (~B[X + 1] & B[X + 2]).
ROWS = [
    [((0, 0), 0), ((1, 1), 44), ((2, 2), 43), ((3, 3), 21), ((4, 4), 14)],
    [((3, 0), 28), ((4, 1), 20), ((0, 2), 3), ((1, 3), 45), ((2, 4), 61)],
    [((1, 0), 1), ((2, 1), 6), ((3, 2), 25), ((4, 3), 8), ((0, 4), 18)],
    [((4, 0), 27), ((0, 1), 36), ((1, 2), 10), ((2, 3), 15), ((3, 4), 56)],
    [((2, 0), 62), ((3, 1), 55), ((4, 2), 39), ((0, 3), 41), ((1, 4), 2)],
]

ROUND_CONSTANTS = [
    0x0000000000000001, 0x0000000000008082, 0x800000000000808A, 0x8000000080008000,
    0x000000000000808B, 0x0000000080000001, 0x8000000080008081, 0x8000000000008009,
    0x000000000000008A, 0x0000000000000088, 0x0000000080008009, 0x000000008000000A,
    0x000000008000808B, 0x800000000000008B, 0x8000000000008089, 0x8000000000008003,
    0x8000000000008002, 0x8000000000000080, 0x000000000000800A, 0x800000008000000A,
    0x8000000080008081, 0x8000000000008080, 0x0000000080000001, 0x8000000080008008,
]

# C0..C4, then B0..B4 of each row, share these; D0..D4 live through the whole round.
C = ["rax", "rbx", "rcx", "rbp", "r13"]
D = ["r8", "r9", "r10", "r11", "r12"]
TEMP = "r14"


def lane(x, y):
    return 8 * (x + 5 * y)


def round_code(src, dst, rc):
    out = [f"        // theta: the column parities from [{src}], and their spread"]
    # Two chains a column, the second in D[x], which is free until the spread: a chain
    # of three operations after the loads instead of four.
    for x in range(5):
        out.append(f"        mov     {C[x]}, QWORD PTR [{src} + {lane(x, 0)}]")
        out.append(f"        mov     {D[x]}, QWORD PTR [{src} + {lane(x, 1)}]")
        out.append(f"        xor     {C[x]}, QWORD PTR [{src} + {lane(x, 2)}]")
        out.append(f"        xor     {D[x]}, QWORD PTR [{src} + {lane(x, 3)}]")
        out.append(f"        xor     {C[x]}, QWORD PTR [{src} + {lane(x, 4)}]")
        out.append(f"        xor     {C[x]}, {D[x]}")
    for x in range(5):
        # D[x] = C[x - 1] ^ (C[x + 1] <<< 1)
        out.append(f"        rorx    {D[x]}, {C[(x + 1) % 5]}, 63")
        out.append(f"        xor     {D[x]}, {C[(x + 4) % 5]}")
    for y, row in enumerate(ROWS):
        out.append(f"        // row {y}: theta, rho and pi into B0..B4, then chi (and iota) into [{dst}]")
        for b, ((x, yy), r) in enumerate(row):
            out.append(f"        mov     {C[b]}, QWORD PTR [{src} + {lane(x, yy)}]")
            out.append(f"        xor     {C[b]}, {D[x]}")
            if r:
                out.append(f"        rorx    {C[b]}, {C[b]}, {64 - r}")
        for x in range(5):
            out.append(f"        andn    {TEMP}, {C[(x + 1) % 5]}, {C[(x + 2) % 5]}")
            out.append(f"        xor     {TEMP}, {C[x]}")
            if x == 0 and y == 0:
                out.append(f"        xor     {TEMP}, QWORD PTR [{rc}]")
            out.append(f"        mov     QWORD PTR [{dst} + {lane(x, y)}], {TEMP}")
    return out


SAVED = ["rbx", "rbp", "r12", "r13", "r14", "r15"]

# The rates of SHA3-256, -224, -384 and -512 in words, the most used first.
RATES = [17, 18, 13, 9]

# The frame: the second set of lanes, then the run's variables.
SCRATCH, INPUT, COUNT, RATE = 0, 200, 208, 216
FRAME = 224

lines = [
    "// SHA-3's absorbing with Keccak-f[1600], for x86-64 with BMI1 and BMI2. Written by",
    "// gen_keccak_bmi.py: change that, not this.",
    "//",
    "// void orvanta_keccak_absorb_bmi(uint64_t State[25], const uint8_t* Input,",
    "//                                size_t Count, size_t RateWords)",
    "//",
    "// Count blocks of RateWords little-endian words from Input, each XORed into the first",
    "// lanes of State and the permutation run after it. Lane (x, y) at index x + 5y. The",
    "// rounds go from State into a second set of lanes on the stack and back, two a turn,",
    "// so rho and pi, which move every lane, need no cycle of temporaries; that set is",
    "// wiped before the return.",
    "//",
    "// Why by hand: 25 lanes, 5 column parities and 5 of their spreads leave the compilers",
    "// no allocation without spills, and the ones tried copied the whole state to the stack",
    "// each round, twice as many instructions as the round needs. Here each lane of a row is",
    "// loaded once, theta's spread XORed in and rotated by RORX into its own register, and",
    "// chi is ANDN and XOR, so no lane needs complementing: about 190 instructions a round.",
    "",
    "#if defined(__x86_64__) && defined(__ELF__)",
    "",
    "        .intel_syntax noprefix",
    "",
    "        .section .rodata",
    "        .balign 64",
    ".LROUND_CONSTANTS:",
]
for i in range(0, 24, 4):
    lines.append("        .quad   " + ", ".join(f"0x{c:016X}" for c in ROUND_CONSTANTS[i:i + 4]))
lines += [
    "",
    "        .text",
    "        .globl  orvanta_keccak_absorb_bmi",
    "        .type   orvanta_keccak_absorb_bmi, @function",
    "        .balign 64",
    "orvanta_keccak_absorb_bmi:",
    "        .cfi_startproc",
    "        endbr64",
    "        test    rdx, rdx",
    "        jz      .Lnothing",
]
for r in SAVED:
    lines += [f"        push    {r}", "        .cfi_adjust_cfa_offset 8", f"        .cfi_rel_offset {r}, 0"]
lines += [
    f"        sub     rsp, {FRAME}",
    f"        .cfi_adjust_cfa_offset {FRAME}",
    f"        mov     QWORD PTR [rsp + {INPUT}], rsi",
    f"        mov     QWORD PTR [rsp + {COUNT}], rdx",
    f"        mov     QWORD PTR [rsp + {RATE}], rcx",
    f"        lea     rsi, [rsp + {SCRATCH}]",
    ".Lblock:",
    "        // the block into the first RateWords lanes: written out for the four SHA-3",
    "        // rates (a loop's exit branch cost 6% of the time), a loop for any other",
    f"        mov     rax, QWORD PTR [rsp + {INPUT}]",
    f"        mov     rcx, QWORD PTR [rsp + {RATE}]",
] + [f"        cmp     rcx, {rate}\n        je      .Lxor{rate}" for rate in RATES] + [
    "        xor     r8d, r8d",
    ".Lxor_word:",
    "        mov     r9, QWORD PTR [rax + 8 * r8]",
    "        xor     QWORD PTR [rdi + 8 * r8], r9",
    "        inc     r8",
    "        cmp     r8, rcx",
    "        jne     .Lxor_word",
    "        jmp     .Lxored",
]
for rate in RATES:
    lines.append(f".Lxor{rate}:")
    for i in range(rate):
        lines.append(f"        mov     r9, QWORD PTR [rax + {8 * i}]")
        lines.append(f"        xor     QWORD PTR [rdi + {8 * i}], r9")
    lines.append("        jmp     .Lxored")
lines += [
    ".Lxored:",
    "        lea     rax, [rax + 8 * rcx]",
    f"        mov     QWORD PTR [rsp + {INPUT}], rax",
    "        lea     rdx, [rip + .LROUND_CONSTANTS]",
    "        lea     r15, [rdx + 8 * 24]",
    "        .balign 32",
    ".Lround_pair:",
]
lines += round_code("rdi", "rsi", "rdx")
lines += round_code("rsi", "rdi", "rdx + 8")
lines += [
    "        add     rdx, 16",
    "        cmp     rdx, r15",
    "        jne     .Lround_pair",
    f"        dec     QWORD PTR [rsp + {COUNT}]",
    "        jnz     .Lblock",
    "        // The second set of lanes and the registers hold lanes of the last rounds.",
    "        pxor    xmm0, xmm0",
]
for k in range(12):
    lines.append(f"        movdqu  XMMWORD PTR [rsp + {SCRATCH + 16 * k}], xmm0")
lines.append(f"        mov     QWORD PTR [rsp + {SCRATCH + 192}], 0")
for r in C + D + [TEMP, "r9"]:
    lines.append(f"        xor     {r}, {r}")
lines += [f"        add     rsp, {FRAME}", f"        .cfi_adjust_cfa_offset -{FRAME}"]
for r in reversed(SAVED):
    lines += [f"        pop     {r}", "        .cfi_adjust_cfa_offset -8", f"        .cfi_restore {r}"]
lines += [
    ".Lnothing:",
    "        ret",
    "        .cfi_endproc",
    "        .size   orvanta_keccak_absorb_bmi, .-orvanta_keccak_absorb_bmi",
    "",
    "#endif",
    "",
    "#if defined(__ELF__)",
    '        .section .note.GNU-stack, "", @progbits',
    "#endif",
]
print("\n".join(lines))
