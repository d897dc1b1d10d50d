// SHA-3's absorbing with Keccak-f[1600], for x86-64 with BMI1 and BMI2. Written by
// gen_keccak_bmi.py: change that, not this.
//
// void orvanta_keccak_absorb_bmi(uint64_t State[25], const uint8_t* Input,
//                                size_t Count, size_t RateWords)
//
// Count blocks of RateWords little-endian words from Input, each XORed into the first
// lanes of State and the permutation run after it. Lane (x, y) at index x + 5y. The
// rounds go from State into a second set of lanes on the stack and back, two a turn,
// so rho and pi, which move every lane, need no cycle of temporaries; that set is
// wiped before the return.
//
// Why by hand: 25 lanes, 5 column parities and 5 of their spreads leave the compilers
// no allocation without spills, and the ones tried copied the whole state to the stack
// each round, twice as many instructions as the round needs. Here each lane of a row is
// loaded once, theta's spread XORed in and rotated by RORX into its own register, and
// chi is ANDN and XOR, so no lane needs complementing: about 190 instructions a round.

#if defined(__x86_64__) && defined(__ELF__)

        .intel_syntax noprefix

        .section .rodata
        .balign 64
.LROUND_CONSTANTS:
        .quad   0x0000000000000001, 0x0000000000008082, 0x800000000000808A, 0x8000000080008000
        .quad   0x000000000000808B, 0x0000000080000001, 0x8000000080008081, 0x8000000000008009
        .quad   0x000000000000008A, 0x0000000000000088, 0x0000000080008009, 0x000000008000000A
        .quad   0x000000008000808B, 0x800000000000008B, 0x8000000000008089, 0x8000000000008003
        .quad   0x8000000000008002, 0x8000000000000080, 0x000000000000800A, 0x800000008000000A
        .quad   0x8000000080008081, 0x8000000000008080, 0x0000000080000001, 0x8000000080008008

        .text
        .globl  orvanta_keccak_absorb_bmi
        .type   orvanta_keccak_absorb_bmi, @function
        .balign 64
orvanta_keccak_absorb_bmi:
        .cfi_startproc
        endbr64
        test    rdx, rdx
        jz      .Lnothing
        push    rbx
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset rbx, 0
        push    rbp
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset rbp, 0
        push    r12
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset r12, 0
        push    r13
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset r13, 0
        push    r14
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset r14, 0
        push    r15
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset r15, 0
        sub     rsp, 224
        .cfi_adjust_cfa_offset 224
        mov     QWORD PTR [rsp + 200], rsi
        mov     QWORD PTR [rsp + 208], rdx
        mov     QWORD PTR [rsp + 216], rcx
        lea     rsi, [rsp + 0]
.Lblock:
        // the block into the first RateWords lanes: written out for the four SHA-3
        // rates (a loop's exit branch cost 6% of the time), a loop for any other
        mov     rax, QWORD PTR [rsp + 200]
        mov     rcx, QWORD PTR [rsp + 216]
        cmp     rcx, 17
        je      .Lxor17
        cmp     rcx, 18
        je      .Lxor18
        cmp     rcx, 13
        je      .Lxor13
        cmp     rcx, 9
        je      .Lxor9
        xor     r8d, r8d
.Lxor_word:
        mov     r9, QWORD PTR [rax + 8 * r8]
        xor     QWORD PTR [rdi + 8 * r8], r9
        inc     r8
        cmp     r8, rcx
        jne     .Lxor_word
        jmp     .Lxored
.Lxor17:
        mov     r9, QWORD PTR [rax + 0]
        xor     QWORD PTR [rdi + 0], r9
        mov     r9, QWORD PTR [rax + 8]
        xor     QWORD PTR [rdi + 8], r9
        mov     r9, QWORD PTR [rax + 16]
        xor     QWORD PTR [rdi + 16], r9
        mov     r9, QWORD PTR [rax + 24]
        xor     QWORD PTR [rdi + 24], r9
        mov     r9, QWORD PTR [rax + 32]
        xor     QWORD PTR [rdi + 32], r9
        mov     r9, QWORD PTR [rax + 40]
        xor     QWORD PTR [rdi + 40], r9
        mov     r9, QWORD PTR [rax + 48]
        xor     QWORD PTR [rdi + 48], r9
        mov     r9, QWORD PTR [rax + 56]
        xor     QWORD PTR [rdi + 56], r9
        mov     r9, QWORD PTR [rax + 64]
        xor     QWORD PTR [rdi + 64], r9
        mov     r9, QWORD PTR [rax + 72]
        xor     QWORD PTR [rdi + 72], r9
        mov     r9, QWORD PTR [rax + 80]
        xor     QWORD PTR [rdi + 80], r9
        mov     r9, QWORD PTR [rax + 88]
        xor     QWORD PTR [rdi + 88], r9
        mov     r9, QWORD PTR [rax + 96]
        xor     QWORD PTR [rdi + 96], r9
        mov     r9, QWORD PTR [rax + 104]
        xor     QWORD PTR [rdi + 104], r9
        mov     r9, QWORD PTR [rax + 112]
        xor     QWORD PTR [rdi + 112], r9
        mov     r9, QWORD PTR [rax + 120]
        xor     QWORD PTR [rdi + 120], r9
        mov     r9, QWORD PTR [rax + 128]
        xor     QWORD PTR [rdi + 128], r9
        jmp     .Lxored
.Lxor18:
        mov     r9, QWORD PTR [rax + 0]
        xor     QWORD PTR [rdi + 0], r9
        mov     r9, QWORD PTR [rax + 8]
        xor     QWORD PTR [rdi + 8], r9
        mov     r9, QWORD PTR [rax + 16]
        xor     QWORD PTR [rdi + 16], r9
        mov     r9, QWORD PTR [rax + 24]
        xor     QWORD PTR [rdi + 24], r9
        mov     r9, QWORD PTR [rax + 32]
        xor     QWORD PTR [rdi + 32], r9
        mov     r9, QWORD PTR [rax + 40]
        xor     QWORD PTR [rdi + 40], r9
        mov     r9, QWORD PTR [rax + 48]
        xor     QWORD PTR [rdi + 48], r9
        mov     r9, QWORD PTR [rax + 56]
        xor     QWORD PTR [rdi + 56], r9
        mov     r9, QWORD PTR [rax + 64]
        xor     QWORD PTR [rdi + 64], r9
        mov     r9, QWORD PTR [rax + 72]
        xor     QWORD PTR [rdi + 72], r9
        mov     r9, QWORD PTR [rax + 80]
        xor     QWORD PTR [rdi + 80], r9
        mov     r9, QWORD PTR [rax + 88]
        xor     QWORD PTR [rdi + 88], r9
        mov     r9, QWORD PTR [rax + 96]
        xor     QWORD PTR [rdi + 96], r9
        mov     r9, QWORD PTR [rax + 104]
        xor     QWORD PTR [rdi + 104], r9
        mov     r9, QWORD PTR [rax + 112]
        xor     QWORD PTR [rdi + 112], r9
        mov     r9, QWORD PTR [rax + 120]
        xor     QWORD PTR [rdi + 120], r9
        mov     r9, QWORD PTR [rax + 128]
        xor     QWORD PTR [rdi + 128], r9
        mov     r9, QWORD PTR [rax + 136]
        xor     QWORD PTR [rdi + 136], r9
        jmp     .Lxored
.Lxor13:
        mov     r9, QWORD PTR [rax + 0]
        xor     QWORD PTR [rdi + 0], r9
        mov     r9, QWORD PTR [rax + 8]
        xor     QWORD PTR [rdi + 8], r9
        mov     r9, QWORD PTR [rax + 16]
        xor     QWORD PTR [rdi + 16], r9
        mov     r9, QWORD PTR [rax + 24]
        xor     QWORD PTR [rdi + 24], r9
        mov     r9, QWORD PTR [rax + 32]
        xor     QWORD PTR [rdi + 32], r9
        mov     r9, QWORD PTR [rax + 40]
        xor     QWORD PTR [rdi + 40], r9
        mov     r9, QWORD PTR [rax + 48]
        xor     QWORD PTR [rdi + 48], r9
        mov     r9, QWORD PTR [rax + 56]
        xor     QWORD PTR [rdi + 56], r9
        mov     r9, QWORD PTR [rax + 64]
        xor     QWORD PTR [rdi + 64], r9
        mov     r9, QWORD PTR [rax + 72]
        xor     QWORD PTR [rdi + 72], r9
        mov     r9, QWORD PTR [rax + 80]
        xor     QWORD PTR [rdi + 80], r9
        mov     r9, QWORD PTR [rax + 88]
        xor     QWORD PTR [rdi + 88], r9
        mov     r9, QWORD PTR [rax + 96]
        xor     QWORD PTR [rdi + 96], r9
        jmp     .Lxored
.Lxor9:
        mov     r9, QWORD PTR [rax + 0]
        xor     QWORD PTR [rdi + 0], r9
        mov     r9, QWORD PTR [rax + 8]
        xor     QWORD PTR [rdi + 8], r9
        mov     r9, QWORD PTR [rax + 16]
        xor     QWORD PTR [rdi + 16], r9
        mov     r9, QWORD PTR [rax + 24]
        xor     QWORD PTR [rdi + 24], r9
        mov     r9, QWORD PTR [rax + 32]
        xor     QWORD PTR [rdi + 32], r9
        mov     r9, QWORD PTR [rax + 40]
        xor     QWORD PTR [rdi + 40], r9
        mov     r9, QWORD PTR [rax + 48]
        xor     QWORD PTR [rdi + 48], r9
        mov     r9, QWORD PTR [rax + 56]
        xor     QWORD PTR [rdi + 56], r9
        mov     r9, QWORD PTR [rax + 64]
        xor     QWORD PTR [rdi + 64], r9
        jmp     .Lxored
.Lxored:
        lea     rax, [rax + 8 * rcx]
        mov     QWORD PTR [rsp + 200], rax
        lea     rdx, [rip + .LROUND_CONSTANTS]
        lea     r15, [rdx + 8 * 24]
        .balign 32
.Lround_pair:
        // theta: the column parities from [rdi], and their spread
        mov     rax, QWORD PTR [rdi + 0]
        mov     r8, QWORD PTR [rdi + 40]
        xor     rax, QWORD PTR [rdi + 80]
        xor     r8, QWORD PTR [rdi + 120]
        xor     rax, QWORD PTR [rdi + 160]
        xor     rax, r8
        mov     rbx, QWORD PTR [rdi + 8]
        mov     r9, QWORD PTR [rdi + 48]
        xor     rbx, QWORD PTR [rdi + 88]
        xor     r9, QWORD PTR [rdi + 128]
        xor     rbx, QWORD PTR [rdi + 168]
        xor     rbx, r9
        mov     rcx, QWORD PTR [rdi + 16]
        mov     r10, QWORD PTR [rdi + 56]
        xor     rcx, QWORD PTR [rdi + 96]
        xor     r10, QWORD PTR [rdi + 136]
        xor     rcx, QWORD PTR [rdi + 176]
        xor     rcx, r10
        mov     rbp, QWORD PTR [rdi + 24]
        mov     r11, QWORD PTR [rdi + 64]
        xor     rbp, QWORD PTR [rdi + 104]
        xor     r11, QWORD PTR [rdi + 144]
        xor     rbp, QWORD PTR [rdi + 184]
        xor     rbp, r11
        mov     r13, QWORD PTR [rdi + 32]
        mov     r12, QWORD PTR [rdi + 72]
        xor     r13, QWORD PTR [rdi + 112]
        xor     r12, QWORD PTR [rdi + 152]
        xor     r13, QWORD PTR [rdi + 192]
        xor     r13, r12
        rorx    r8, rbx, 63
        xor     r8, r13
        rorx    r9, rcx, 63
        xor     r9, rax
        rorx    r10, rbp, 63
        xor     r10, rbx
        rorx    r11, r13, 63
        xor     r11, rcx
        rorx    r12, rax, 63
        xor     r12, rbp
        // row 0: theta, rho and pi into B0..B4, then chi (and iota) into [rsi]
        mov     rax, QWORD PTR [rdi + 0]
        xor     rax, r8
        mov     rbx, QWORD PTR [rdi + 48]
        xor     rbx, r9
        rorx    rbx, rbx, 20
        mov     rcx, QWORD PTR [rdi + 96]
        xor     rcx, r10
        rorx    rcx, rcx, 21
        mov     rbp, QWORD PTR [rdi + 144]
        xor     rbp, r11
        rorx    rbp, rbp, 43
        mov     r13, QWORD PTR [rdi + 192]
        xor     r13, r12
        rorx    r13, r13, 50
        andn    r14, rbx, rcx
        xor     r14, rax
        xor     r14, QWORD PTR [rdx]
        mov     QWORD PTR [rsi + 0], r14
        andn    r14, rcx, rbp
        xor     r14, rbx
        mov     QWORD PTR [rsi + 8], r14
        andn    r14, rbp, r13
        xor     r14, rcx
        mov     QWORD PTR [rsi + 16], r14
        andn    r14, r13, rax
        xor     r14, rbp
        mov     QWORD PTR [rsi + 24], r14
        andn    r14, rax, rbx
        xor     r14, r13
        mov     QWORD PTR [rsi + 32], r14
        // row 1: theta, rho and pi into B0..B4, then chi (and iota) into [rsi]
        mov     rax, QWORD PTR [rdi + 24]
        xor     rax, r11
        rorx    rax, rax, 36
        mov     rbx, QWORD PTR [rdi + 72]
        xor     rbx, r12
        rorx    rbx, rbx, 44
        mov     rcx, QWORD PTR [rdi + 80]
        xor     rcx, r8
        rorx    rcx, rcx, 61
        mov     rbp, QWORD PTR [rdi + 128]
        xor     rbp, r9
        rorx    rbp, rbp, 19
        mov     r13, QWORD PTR [rdi + 176]
        xor     r13, r10
        rorx    r13, r13, 3
        andn    r14, rbx, rcx
        xor     r14, rax
        mov     QWORD PTR [rsi + 40], r14
        andn    r14, rcx, rbp
        xor     r14, rbx
        mov     QWORD PTR [rsi + 48], r14
        andn    r14, rbp, r13
        xor     r14, rcx
        mov     QWORD PTR [rsi + 56], r14
        andn    r14, r13, rax
        xor     r14, rbp
        mov     QWORD PTR [rsi + 64], r14
        andn    r14, rax, rbx
        xor     r14, r13
        mov     QWORD PTR [rsi + 72], r14
        // row 2: theta, rho and pi into B0..B4, then chi (and iota) into [rsi]
        mov     rax, QWORD PTR [rdi + 8]
        xor     rax, r9
        rorx    rax, rax, 63
        mov     rbx, QWORD PTR [rdi + 56]
        xor     rbx, r10
        rorx    rbx, rbx, 58
        mov     rcx, QWORD PTR [rdi + 104]
        xor     rcx, r11
        rorx    rcx, rcx, 39
        mov     rbp, QWORD PTR [rdi + 152]
        xor     rbp, r12
        rorx    rbp, rbp, 56
        mov     r13, QWORD PTR [rdi + 160]
        xor     r13, r8
        rorx    r13, r13, 46
        andn    r14, rbx, rcx
        xor     r14, rax
        mov     QWORD PTR [rsi + 80], r14
        andn    r14, rcx, rbp
        xor     r14, rbx
        mov     QWORD PTR [rsi + 88], r14
        andn    r14, rbp, r13
        xor     r14, rcx
        mov     QWORD PTR [rsi + 96], r14
        andn    r14, r13, rax
        xor     r14, rbp
        mov     QWORD PTR [rsi + 104], r14
        andn    r14, rax, rbx
        xor     r14, r13
        mov     QWORD PTR [rsi + 112], r14
        // row 3: theta, rho and pi into B0..B4, then chi (and iota) into [rsi]
        mov     rax, QWORD PTR [rdi + 32]
        xor     rax, r12
        rorx    rax, rax, 37
        mov     rbx, QWORD PTR [rdi + 40]
        xor     rbx, r8
        rorx    rbx, rbx, 28
        mov     rcx, QWORD PTR [rdi + 88]
        xor     rcx, r9
        rorx    rcx, rcx, 54
        mov     rbp, QWORD PTR [rdi + 136]
        xor     rbp, r10
        rorx    rbp, rbp, 49
        mov     r13, QWORD PTR [rdi + 184]
        xor     r13, r11
        rorx    r13, r13, 8
        andn    r14, rbx, rcx
        xor     r14, rax
        mov     QWORD PTR [rsi + 120], r14
        andn    r14, rcx, rbp
        xor     r14, rbx
        mov     QWORD PTR [rsi + 128], r14
        andn    r14, rbp, r13
        xor     r14, rcx
        mov     QWORD PTR [rsi + 136], r14
        andn    r14, r13, rax
        xor     r14, rbp
        mov     QWORD PTR [rsi + 144], r14
        andn    r14, rax, rbx
        xor     r14, r13
        mov     QWORD PTR [rsi + 152], r14
        // row 4: theta, rho and pi into B0..B4, then chi (and iota) into [rsi]
        mov     rax, QWORD PTR [rdi + 16]
        xor     rax, r10
        rorx    rax, rax, 2
        mov     rbx, QWORD PTR [rdi + 64]
        xor     rbx, r11
        rorx    rbx, rbx, 9
        mov     rcx, QWORD PTR [rdi + 112]
        xor     rcx, r12
        rorx    rcx, rcx, 25
        mov     rbp, QWORD PTR [rdi + 120]
        xor     rbp, r8
        rorx    rbp, rbp, 23
        mov     r13, QWORD PTR [rdi + 168]
        xor     r13, r9
        rorx    r13, r13, 62
        andn    r14, rbx, rcx
        xor     r14, rax
        mov     QWORD PTR [rsi + 160], r14
        andn    r14, rcx, rbp
        xor     r14, rbx
        mov     QWORD PTR [rsi + 168], r14
        andn    r14, rbp, r13
        xor     r14, rcx
        mov     QWORD PTR [rsi + 176], r14
        andn    r14, r13, rax
        xor     r14, rbp
        mov     QWORD PTR [rsi + 184], r14
        andn    r14, rax, rbx
        xor     r14, r13
        mov     QWORD PTR [rsi + 192], r14
        // theta: the column parities from [rsi], and their spread
        mov     rax, QWORD PTR [rsi + 0]
        mov     r8, QWORD PTR [rsi + 40]
        xor     rax, QWORD PTR [rsi + 80]
        xor     r8, QWORD PTR [rsi + 120]
        xor     rax, QWORD PTR [rsi + 160]
        xor     rax, r8
        mov     rbx, QWORD PTR [rsi + 8]
        mov     r9, QWORD PTR [rsi + 48]
        xor     rbx, QWORD PTR [rsi + 88]
        xor     r9, QWORD PTR [rsi + 128]
        xor     rbx, QWORD PTR [rsi + 168]
        xor     rbx, r9
        mov     rcx, QWORD PTR [rsi + 16]
        mov     r10, QWORD PTR [rsi + 56]
        xor     rcx, QWORD PTR [rsi + 96]
        xor     r10, QWORD PTR [rsi + 136]
        xor     rcx, QWORD PTR [rsi + 176]
        xor     rcx, r10
        mov     rbp, QWORD PTR [rsi + 24]
        mov     r11, QWORD PTR [rsi + 64]
        xor     rbp, QWORD PTR [rsi + 104]
        xor     r11, QWORD PTR [rsi + 144]
        xor     rbp, QWORD PTR [rsi + 184]
        xor     rbp, r11
        mov     r13, QWORD PTR [rsi + 32]
        mov     r12, QWORD PTR [rsi + 72]
        xor     r13, QWORD PTR [rsi + 112]
        xor     r12, QWORD PTR [rsi + 152]
        xor     r13, QWORD PTR [rsi + 192]
        xor     r13, r12
        rorx    r8, rbx, 63
        xor     r8, r13
        rorx    r9, rcx, 63
        xor     r9, rax
        rorx    r10, rbp, 63
        xor     r10, rbx
        rorx    r11, r13, 63
        xor     r11, rcx
        rorx    r12, rax, 63
        xor     r12, rbp
        // row 0: theta, rho and pi into B0..B4, then chi (and iota) into [rdi]
        mov     rax, QWORD PTR [rsi + 0]
        xor     rax, r8
        mov     rbx, QWORD PTR [rsi + 48]
        xor     rbx, r9
        rorx    rbx, rbx, 20
        mov     rcx, QWORD PTR [rsi + 96]
        xor     rcx, r10
        rorx    rcx, rcx, 21
        mov     rbp, QWORD PTR [rsi + 144]
        xor     rbp, r11
        rorx    rbp, rbp, 43
        mov     r13, QWORD PTR [rsi + 192]
        xor     r13, r12
        rorx    r13, r13, 50
        andn    r14, rbx, rcx
        xor     r14, rax
        xor     r14, QWORD PTR [rdx + 8]
        mov     QWORD PTR [rdi + 0], r14
        andn    r14, rcx, rbp
        xor     r14, rbx
        mov     QWORD PTR [rdi + 8], r14
        andn    r14, rbp, r13
        xor     r14, rcx
        mov     QWORD PTR [rdi + 16], r14
        andn    r14, r13, rax
        xor     r14, rbp
        mov     QWORD PTR [rdi + 24], r14
        andn    r14, rax, rbx
        xor     r14, r13
        mov     QWORD PTR [rdi + 32], r14
        // row 1: theta, rho and pi into B0..B4, then chi (and iota) into [rdi]
        mov     rax, QWORD PTR [rsi + 24]
        xor     rax, r11
        rorx    rax, rax, 36
        mov     rbx, QWORD PTR [rsi + 72]
        xor     rbx, r12
        rorx    rbx, rbx, 44
        mov     rcx, QWORD PTR [rsi + 80]
        xor     rcx, r8
        rorx    rcx, rcx, 61
        mov     rbp, QWORD PTR [rsi + 128]
        xor     rbp, r9
        rorx    rbp, rbp, 19
        mov     r13, QWORD PTR [rsi + 176]
        xor     r13, r10
        rorx    r13, r13, 3
        andn    r14, rbx, rcx
        xor     r14, rax
        mov     QWORD PTR [rdi + 40], r14
        andn    r14, rcx, rbp
        xor     r14, rbx
        mov     QWORD PTR [rdi + 48], r14
        andn    r14, rbp, r13
        xor     r14, rcx
        mov     QWORD PTR [rdi + 56], r14
        andn    r14, r13, rax
        xor     r14, rbp
        mov     QWORD PTR [rdi + 64], r14
        andn    r14, rax, rbx
        xor     r14, r13
        mov     QWORD PTR [rdi + 72], r14
        // row 2: theta, rho and pi into B0..B4, then chi (and iota) into [rdi]
        mov     rax, QWORD PTR [rsi + 8]
        xor     rax, r9
        rorx    rax, rax, 63
        mov     rbx, QWORD PTR [rsi + 56]
        xor     rbx, r10
        rorx    rbx, rbx, 58
        mov     rcx, QWORD PTR [rsi + 104]
        xor     rcx, r11
        rorx    rcx, rcx, 39
        mov     rbp, QWORD PTR [rsi + 152]
        xor     rbp, r12
        rorx    rbp, rbp, 56
        mov     r13, QWORD PTR [rsi + 160]
        xor     r13, r8
        rorx    r13, r13, 46
        andn    r14, rbx, rcx
        xor     r14, rax
        mov     QWORD PTR [rdi + 80], r14
        andn    r14, rcx, rbp
        xor     r14, rbx
        mov     QWORD PTR [rdi + 88], r14
        andn    r14, rbp, r13
        xor     r14, rcx
        mov     QWORD PTR [rdi + 96], r14
        andn    r14, r13, rax
        xor     r14, rbp
        mov     QWORD PTR [rdi + 104], r14
        andn    r14, rax, rbx
        xor     r14, r13
        mov     QWORD PTR [rdi + 112], r14
        // row 3: theta, rho and pi into B0..B4, then chi (and iota) into [rdi]
        mov     rax, QWORD PTR [rsi + 32]
        xor     rax, r12
        rorx    rax, rax, 37
        mov     rbx, QWORD PTR [rsi + 40]
        xor     rbx, r8
        rorx    rbx, rbx, 28
        mov     rcx, QWORD PTR [rsi + 88]
        xor     rcx, r9
        rorx    rcx, rcx, 54
        mov     rbp, QWORD PTR [rsi + 136]
        xor     rbp, r10
        rorx    rbp, rbp, 49
        mov     r13, QWORD PTR [rsi + 184]
        xor     r13, r11
        rorx    r13, r13, 8
        andn    r14, rbx, rcx
        xor     r14, rax
        mov     QWORD PTR [rdi + 120], r14
        andn    r14, rcx, rbp
        xor     r14, rbx
        mov     QWORD PTR [rdi + 128], r14
        andn    r14, rbp, r13
        xor     r14, rcx
        mov     QWORD PTR [rdi + 136], r14
        andn    r14, r13, rax
        xor     r14, rbp
        mov     QWORD PTR [rdi + 144], r14
        andn    r14, rax, rbx
        xor     r14, r13
        mov     QWORD PTR [rdi + 152], r14
        // row 4: theta, rho and pi into B0..B4, then chi (and iota) into [rdi]
        mov     rax, QWORD PTR [rsi + 16]
        xor     rax, r10
        rorx    rax, rax, 2
        mov     rbx, QWORD PTR [rsi + 64]
        xor     rbx, r11
        rorx    rbx, rbx, 9
        mov     rcx, QWORD PTR [rsi + 112]
        xor     rcx, r12
        rorx    rcx, rcx, 25
        mov     rbp, QWORD PTR [rsi + 120]
        xor     rbp, r8
        rorx    rbp, rbp, 23
        mov     r13, QWORD PTR [rsi + 168]
        xor     r13, r9
        rorx    r13, r13, 62
        andn    r14, rbx, rcx
        xor     r14, rax
        mov     QWORD PTR [rdi + 160], r14
        andn    r14, rcx, rbp
        xor     r14, rbx
        mov     QWORD PTR [rdi + 168], r14
        andn    r14, rbp, r13
        xor     r14, rcx
        mov     QWORD PTR [rdi + 176], r14
        andn    r14, r13, rax
        xor     r14, rbp
        mov     QWORD PTR [rdi + 184], r14
        andn    r14, rax, rbx
        xor     r14, r13
        mov     QWORD PTR [rdi + 192], r14
        add     rdx, 16
        cmp     rdx, r15
        jne     .Lround_pair
        dec     QWORD PTR [rsp + 208]
        jnz     .Lblock
        // The second set of lanes and the registers hold lanes of the last rounds.
        pxor    xmm0, xmm0
        movdqu  XMMWORD PTR [rsp + 0], xmm0
        movdqu  XMMWORD PTR [rsp + 16], xmm0
        movdqu  XMMWORD PTR [rsp + 32], xmm0
        movdqu  XMMWORD PTR [rsp + 48], xmm0
        movdqu  XMMWORD PTR [rsp + 64], xmm0
        movdqu  XMMWORD PTR [rsp + 80], xmm0
        movdqu  XMMWORD PTR [rsp + 96], xmm0
        movdqu  XMMWORD PTR [rsp + 112], xmm0
        movdqu  XMMWORD PTR [rsp + 128], xmm0
        movdqu  XMMWORD PTR [rsp + 144], xmm0
        movdqu  XMMWORD PTR [rsp + 160], xmm0
        movdqu  XMMWORD PTR [rsp + 176], xmm0
        mov     QWORD PTR [rsp + 192], 0
        xor     rax, rax
        xor     rbx, rbx
        xor     rcx, rcx
        xor     rbp, rbp
        xor     r13, r13
        xor     r8, r8
        xor     r9, r9
        xor     r10, r10
        xor     r11, r11
        xor     r12, r12
        xor     r14, r14
        xor     r9, r9
        add     rsp, 224
        .cfi_adjust_cfa_offset -224
        pop     r15
        .cfi_adjust_cfa_offset -8
        .cfi_restore r15
        pop     r14
        .cfi_adjust_cfa_offset -8
        .cfi_restore r14
        pop     r13
        .cfi_adjust_cfa_offset -8
        .cfi_restore r13
        pop     r12
        .cfi_adjust_cfa_offset -8
        .cfi_restore r12
        pop     rbp
        .cfi_adjust_cfa_offset -8
        .cfi_restore rbp
        pop     rbx
        .cfi_adjust_cfa_offset -8
        .cfi_restore rbx
.Lnothing:
        ret
        .cfi_endproc
        .size   orvanta_keccak_absorb_bmi, .-orvanta_keccak_absorb_bmi

#endif

#if defined(__ELF__)
        .section .note.GNU-stack, "", @progbits
#endif
