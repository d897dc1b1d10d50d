// SHA-512 over runs of blocks, for x86-64 with BMI2 and AVX-512VL.
//
// void orvanta_sha512_blocks_avx512(uint64_t State[8], uint8_t Block[128],
//                                   const uint8_t* Input, size_t Count)
//
// Each of the Count blocks of Input is copied into Block and read from there, and Block
// is zeroed again before that block's steps begin, as in the portable loop.
//
// Why by hand: eight working words, two carried terms and three temporaries leave no
// general register spare, and every compiler allocation of these steps we tried spilled
// or added moves. The step below keeps both dependency chains at four operations:
//   - e: d + h + W + K + Ch is summed while Sigma1(e) is still being formed;
//   - a: the new a is the new e minus the old d, plus Sigma0(a) and Maj(a, b, c), so the
//     step needs no separate T1. Maj is (a & (b ^ c)) + (b & c), two terms with no bit in
//     common; b ^ c and b & c come from the step before.
// Blocks go two at a time where there are two: one vector register holds two schedule
// words of each block, so the message schedule of both is made, sixteen steps ahead, while
// the first block's steps run, and the second block's steps then run on their own. A
// lone block uses the same schedule code on half-width registers. Each block's W + K
// words are kept whole on the stack, so the steps after the scheduled ones share one loop.
// The loops run sixteen steps a turn so that the code stays in the processor's decoded-op
// cache: fully unrolled, the same steps ran a third slower.

#if defined(__x86_64__) && defined(__ELF__)

        .intel_syntax noprefix
        .altmacro

// Frame, 64-byte aligned: the caller's stack pointer, the arguments, the loop state and
// the W + K words of the first and the second block.
#define SAVED_RSP 0
#define ARG_STATE 8
#define ARG_BLOCK 16
#define ARG_INPUT 24
#define ARG_COUNT 32
#define STEPS_END 40
#define PAIRED 48
#define WK1 64
#define WK2 704
#define FRAME 1344

        .section .rodata
        .p2align 6
// The round constants in pairs, each pair twice: one copy for each block.
.LK512:
        .quad   0x428A2F98D728AE22, 0x7137449123EF65CD, 0x428A2F98D728AE22, 0x7137449123EF65CD
        .quad   0xB5C0FBCFEC4D3B2F, 0xE9B5DBA58189DBBC, 0xB5C0FBCFEC4D3B2F, 0xE9B5DBA58189DBBC
        .quad   0x3956C25BF348B538, 0x59F111F1B605D019, 0x3956C25BF348B538, 0x59F111F1B605D019
        .quad   0x923F82A4AF194F9B, 0xAB1C5ED5DA6D8118, 0x923F82A4AF194F9B, 0xAB1C5ED5DA6D8118
        .quad   0xD807AA98A3030242, 0x12835B0145706FBE, 0xD807AA98A3030242, 0x12835B0145706FBE
        .quad   0x243185BE4EE4B28C, 0x550C7DC3D5FFB4E2, 0x243185BE4EE4B28C, 0x550C7DC3D5FFB4E2
        .quad   0x72BE5D74F27B896F, 0x80DEB1FE3B1696B1, 0x72BE5D74F27B896F, 0x80DEB1FE3B1696B1
        .quad   0x9BDC06A725C71235, 0xC19BF174CF692694, 0x9BDC06A725C71235, 0xC19BF174CF692694
        .quad   0xE49B69C19EF14AD2, 0xEFBE4786384F25E3, 0xE49B69C19EF14AD2, 0xEFBE4786384F25E3
        .quad   0x0FC19DC68B8CD5B5, 0x240CA1CC77AC9C65, 0x0FC19DC68B8CD5B5, 0x240CA1CC77AC9C65
        .quad   0x2DE92C6F592B0275, 0x4A7484AA6EA6E483, 0x2DE92C6F592B0275, 0x4A7484AA6EA6E483
        .quad   0x5CB0A9DCBD41FBD4, 0x76F988DA831153B5, 0x5CB0A9DCBD41FBD4, 0x76F988DA831153B5
        .quad   0x983E5152EE66DFAB, 0xA831C66D2DB43210, 0x983E5152EE66DFAB, 0xA831C66D2DB43210
        .quad   0xB00327C898FB213F, 0xBF597FC7BEEF0EE4, 0xB00327C898FB213F, 0xBF597FC7BEEF0EE4
        .quad   0xC6E00BF33DA88FC2, 0xD5A79147930AA725, 0xC6E00BF33DA88FC2, 0xD5A79147930AA725
        .quad   0x06CA6351E003826F, 0x142929670A0E6E70, 0x06CA6351E003826F, 0x142929670A0E6E70
        .quad   0x27B70A8546D22FFC, 0x2E1B21385C26C926, 0x27B70A8546D22FFC, 0x2E1B21385C26C926
        .quad   0x4D2C6DFC5AC42AED, 0x53380D139D95B3DF, 0x4D2C6DFC5AC42AED, 0x53380D139D95B3DF
        .quad   0x650A73548BAF63DE, 0x766A0ABB3C77B2A8, 0x650A73548BAF63DE, 0x766A0ABB3C77B2A8
        .quad   0x81C2C92E47EDAEE6, 0x92722C851482353B, 0x81C2C92E47EDAEE6, 0x92722C851482353B
        .quad   0xA2BFE8A14CF10364, 0xA81A664BBC423001, 0xA2BFE8A14CF10364, 0xA81A664BBC423001
        .quad   0xC24B8B70D0F89791, 0xC76C51A30654BE30, 0xC24B8B70D0F89791, 0xC76C51A30654BE30
        .quad   0xD192E819D6EF5218, 0xD69906245565A910, 0xD192E819D6EF5218, 0xD69906245565A910
        .quad   0xF40E35855771202A, 0x106AA07032BBD1B8, 0xF40E35855771202A, 0x106AA07032BBD1B8
        .quad   0x19A4C116B8D2D0C8, 0x1E376C085141AB53, 0x19A4C116B8D2D0C8, 0x1E376C085141AB53
        .quad   0x2748774CDF8EEB99, 0x34B0BCB5E19B48A8, 0x2748774CDF8EEB99, 0x34B0BCB5E19B48A8
        .quad   0x391C0CB3C5C95A63, 0x4ED8AA4AE3418ACB, 0x391C0CB3C5C95A63, 0x4ED8AA4AE3418ACB
        .quad   0x5B9CCA4F7763E373, 0x682E6FF3D6B2B8A3, 0x5B9CCA4F7763E373, 0x682E6FF3D6B2B8A3
        .quad   0x748F82EE5DEFB2FC, 0x78A5636F43172F60, 0x748F82EE5DEFB2FC, 0x78A5636F43172F60
        .quad   0x84C87814A1F0AB72, 0x8CC702081A6439EC, 0x84C87814A1F0AB72, 0x8CC702081A6439EC
        .quad   0x90BEFFFA23631E28, 0xA4506CEBDE82BDE9, 0x90BEFFFA23631E28, 0xA4506CEBDE82BDE9
        .quad   0xBEF9A3F7B2C67915, 0xC67178F2E372532B, 0xBEF9A3F7B2C67915, 0xC67178F2E372532B
        .quad   0xCA273ECEEA26619C, 0xD186B8C721C0C207, 0xCA273ECEEA26619C, 0xD186B8C721C0C207
        .quad   0xEADA7DD6CDE0EB1E, 0xF57D4F7FEE6ED178, 0xEADA7DD6CDE0EB1E, 0xF57D4F7FEE6ED178
        .quad   0x06F067AA72176FBA, 0x0A637DC5A2C898A6, 0x06F067AA72176FBA, 0x0A637DC5A2C898A6
        .quad   0x113F9804BEF90DAE, 0x1B710B35131C471B, 0x113F9804BEF90DAE, 0x1B710B35131C471B
        .quad   0x28DB77F523047D84, 0x32CAAB7B40C72493, 0x28DB77F523047D84, 0x32CAAB7B40C72493
        .quad   0x3C9EBE0A15C9BEBC, 0x431D67C49C100D4C, 0x3C9EBE0A15C9BEBC, 0x431D67C49C100D4C
        .quad   0x4CC5D4BECB3E42B6, 0x597F299CFC657E2A, 0x4CC5D4BECB3E42B6, 0x597F299CFC657E2A
        .quad   0x5FCB6FAB3AD6FAEC, 0x6C44198C4A475817, 0x5FCB6FAB3AD6FAEC, 0x6C44198C4A475817
.LBYTESWAP:
        .quad   0x0001020304050607, 0x08090A0B0C0D0E0F

        .text

// Step t mod 16 of the sixteen whose W + K words start at rdx. Temporaries: rax, rbx,
// rbp. Carried in rsi = b ^ c and rdi = b & c; carried out the same for the next step.
// d's register ends as the new e and h's as the new a.
.macro STEP a, b, c, d, e, f, g, h, t
        add     \h, QWORD PTR [rdx + 8 * ((\t) & 15)]
        rorx    rax, \e, 14
        rorx    rbx, \e, 18
        sub     rdi, \d
        add     \d, \h
        xor     rax, rbx
        rorx    rbx, \e, 41
        mov     rbp, \f
        xor     rbp, \g
        and     rbp, \e
        xor     rbp, \g
        xor     rax, rbx
        add     \d, rbp
        add     \d, rax
        rorx    rax, \a, 28
        rorx    rbx, \a, 34
        and     rsi, \a
        xor     rax, rbx
        rorx    rbx, \a, 39
        add     rdi, rsi
        xor     rax, rbx
        lea     \h, [\d + rdi]
        add     \h, rax
        mov     rsi, \a
        xor     rsi, \b
        mov     rdi, \a
        and     rdi, \b
.endm

// Schedule words 2k and 2k + 1 from the pairs before them. Register k mod 8 (of xmm0..7,
// or ymm0..7 with the second block's pair in the high half) holds pair k; rcx points at
// the constants of the turn's first pair, rdx at the turn's first W + K word. With w = y
// the second block's words go to its own array, 640 bytes on.
.macro SCHEDULE w, k
        SCHEDULE_PAIR \w, %((\k - 1) & 7), %((\k - 3) & 7), %((\k - 4) & 7), %((\k - 7) & 7), %((\k) & 7), \k
.endm
.macro SCHEDULE_PAIR w, p1, p3, p4, p7, p8, k
        vpalignr   \w\()mm8, \w\()mm\p7, \w\()mm\p8, 8
        vpalignr   \w\()mm9, \w\()mm\p3, \w\()mm\p4, 8
        vprorq     \w\()mm10, \w\()mm8, 1
        vprorq     \w\()mm11, \w\()mm8, 8
        vpsrlq     \w\()mm8, \w\()mm8, 7
        vpternlogq \w\()mm8, \w\()mm10, \w\()mm11, 0x96
        vprorq     \w\()mm10, \w\()mm\p1, 19
        vprorq     \w\()mm11, \w\()mm\p1, 61
        vpsrlq     \w\()mm12, \w\()mm\p1, 6
        vpternlogq \w\()mm10, \w\()mm11, \w\()mm12, 0x96
        vpaddq     \w\()mm\p8, \w\()mm\p8, \w\()mm8
        vpaddq     \w\()mm9, \w\()mm9, \w\()mm10
        vpaddq     \w\()mm\p8, \w\()mm\p8, \w\()mm9
        vpaddq     \w\()mm9, \w\()mm\p8, \w\()mmword PTR [rcx + 32 * ((\k) & 7)]
        vmovdqa    XMMWORD PTR [rdx + 128 + 16 * ((\k) & 7)], xmm9
.ifc \w, y
        vextracti128 XMMWORD PTR [rdx + 640 + 128 + 16 * ((\k) & 7)], ymm9, 1
.endif
.endm

// Steps t and t + 1, the working words' registers turning one place a step. With w
// given, they are followed by the pair of schedule words sixteen steps on.
.macro TWO_STEPS a, b, c, d, e, f, g, h, t, w
        STEP    \a, \b, \c, \d, \e, \f, \g, \h, %(\t)
        STEP    \h, \a, \b, \c, \d, \e, \f, \g, %(\t + 1)
.ifnb \w
        SCHEDULE \w, %((\t) / 2 + 8)
.endif
.endm

// Eight steps from t: the registers are back in their places after them.
.macro EIGHT_STEPS t, w
        TWO_STEPS r8, r9, r10, r11, r12, r13, r14, r15, %(\t), \w
        TWO_STEPS r14, r15, r8, r9, r10, r11, r12, r13, %(\t + 2), \w
        TWO_STEPS r12, r13, r14, r15, r8, r9, r10, r11, %(\t + 4), \w
        TWO_STEPS r10, r11, r12, r13, r14, r15, r8, r9, %(\t + 6), \w
.endm

// Steps 0 to 63 in four turns of sixteen, scheduling words 16 to 79 as they go; rdx at
// the first block's W + K words, rcx at the constants of pair 8.
.macro SCHEDULED_STEPS w, label
        lea     rcx, [rip + .LK512 + 256]
        lea     rdx, [rsp + WK1]
\label:
        EIGHT_STEPS 0, \w
        EIGHT_STEPS 8, \w
        add     rcx, 256
        add     rdx, 128
        lea     rax, [rsp + WK1 + 512]
        cmp     rdx, rax
        jb      \label
.endm

// 128 bytes from Input (rdx) to Block (rcx), 16 at a time so that each read of Block
// below meets a store of its own size.
.macro COPY_TO_BLOCK from
.irp n, 0, 1, 2, 3, 4, 5, 6, 7
        vmovdqu    xmm8, XMMWORD PTR [rdx + \from + 16 * \n]
        vmovdqu    XMMWORD PTR [rcx + 16 * \n], xmm8
.endr
.endm
.macro ZERO_BLOCK
        vpxor      xmm8, xmm8, xmm8
        vmovdqu    YMMWORD PTR [rcx], ymm8
        vmovdqu    YMMWORD PTR [rcx + 32], ymm8
        vmovdqu    YMMWORD PTR [rcx + 64], ymm8
        vmovdqu    YMMWORD PTR [rcx + 96], ymm8
.endm

// b ^ c and b & c for a block's first step.
.macro CARRIED_TERMS
        mov     rsi, r9
        xor     rsi, r10
        mov     rdi, r9
        and     rdi, r10
.endm

// With the blocks read: Block zeroed, Input and Count past them, and their steps begun.
.macro BEGIN_STEPS blocks, w, label
        ZERO_BLOCK
        add     rdx, 128 * \blocks
        mov     QWORD PTR [rsp + ARG_INPUT], rdx
        sub     QWORD PTR [rsp + ARG_COUNT], \blocks
        mov     QWORD PTR [rsp + PAIRED], \blocks - 1
        CARRIED_TERMS
        SCHEDULED_STEPS \w, \label
.endm

// op between each working word's register and its state word at ptr.
.macro WITH_STATE op, ptr
        \op     r8, QWORD PTR [\ptr]
        \op     r9, QWORD PTR [\ptr + 8]
        \op     r10, QWORD PTR [\ptr + 16]
        \op     r11, QWORD PTR [\ptr + 24]
        \op     r12, QWORD PTR [\ptr + 32]
        \op     r13, QWORD PTR [\ptr + 40]
        \op     r14, QWORD PTR [\ptr + 48]
        \op     r15, QWORD PTR [\ptr + 56]
.endm

.macro STATE_ADD
        mov     rax, QWORD PTR [rsp + ARG_STATE]
        WITH_STATE add, rax
        mov     QWORD PTR [rax], r8
        mov     QWORD PTR [rax + 8], r9
        mov     QWORD PTR [rax + 16], r10
        mov     QWORD PTR [rax + 24], r11
        mov     QWORD PTR [rax + 32], r12
        mov     QWORD PTR [rax + 40], r13
        mov     QWORD PTR [rax + 48], r14
        mov     QWORD PTR [rax + 56], r15
.endm

        .globl  orvanta_sha512_blocks_avx512
        .type   orvanta_sha512_blocks_avx512, @function
        .p2align 6
orvanta_sha512_blocks_avx512:
        .cfi_startproc
        test    rcx, rcx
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
        mov     rax, rsp
        .cfi_def_cfa_register rax
        sub     rsp, FRAME
        and     rsp, -64
        mov     QWORD PTR [rsp + SAVED_RSP], rax
        // From here the return address is found through the saved stack pointer, with
        // six registers and the return address above it: CFA = *(rsp + 0) + 56.
        .cfi_escape 0x0f, 0x05, 0x77, 0x00, 0x06, 0x23, 0x38
        mov     QWORD PTR [rsp + ARG_STATE], rdi
        mov     QWORD PTR [rsp + ARG_BLOCK], rsi
        mov     QWORD PTR [rsp + ARG_INPUT], rdx
        mov     QWORD PTR [rsp + ARG_COUNT], rcx
        vbroadcasti128 ymm13, XMMWORD PTR [rip + .LBYTESWAP]
        WITH_STATE mov, rdi

.Lnext:
        mov     rax, QWORD PTR [rsp + ARG_COUNT]
        cmp     rax, 2
        jb      .Lone_or_none

        // Two blocks: the first into the low halves of ymm0..7, the second into the high.
        mov     rdx, QWORD PTR [rsp + ARG_INPUT]
        mov     rcx, QWORD PTR [rsp + ARG_BLOCK]
        COPY_TO_BLOCK 0
.irp n, 0, 1, 2, 3, 4, 5, 6, 7
        vmovdqu    xmm\n, XMMWORD PTR [rcx + 16 * \n]
.endr
        ZERO_BLOCK
        COPY_TO_BLOCK 128
.irp n, 0, 1, 2, 3, 4, 5, 6, 7
        vinserti128 ymm\n, ymm\n, XMMWORD PTR [rcx + 16 * \n], 1
        vpshufb    ymm\n, ymm\n, ymm13
        vpaddq     ymm9, ymm\n, YMMWORD PTR [rip + .LK512 + 32 * \n]
        vmovdqa    XMMWORD PTR [rsp + WK1 + 16 * \n], xmm9
        vextracti128 XMMWORD PTR [rsp + WK2 + 16 * \n], ymm9, 1
.endr
        BEGIN_STEPS 2, y, .Lscheduled_two
        jmp     .Lunscheduled_start

.Lone_or_none:
        test    rax, rax
        jz      .Ldone
        mov     rdx, QWORD PTR [rsp + ARG_INPUT]
        mov     rcx, QWORD PTR [rsp + ARG_BLOCK]
        COPY_TO_BLOCK 0
.irp n, 0, 1, 2, 3, 4, 5, 6, 7
        vmovdqu    xmm\n, XMMWORD PTR [rcx + 16 * \n]
        vpshufb    xmm\n, xmm\n, xmm13
        vpaddq     xmm9, xmm\n, XMMWORD PTR [rip + .LK512 + 32 * \n]
        vmovdqa    XMMWORD PTR [rsp + WK1 + 16 * \n], xmm9
.endr
        BEGIN_STEPS 1, x, .Lscheduled_one

.Lunscheduled_start:
        // Steps 64 to 79 of the first block; after a pair, all eighty of the second.
        lea     rax, [rsp + WK1 + 640]
        mov     QWORD PTR [rsp + STEPS_END], rax
.Lunscheduled:
        EIGHT_STEPS 0
        EIGHT_STEPS 8
        add     rdx, 128
        cmp     rdx, QWORD PTR [rsp + STEPS_END]
        jb      .Lunscheduled
        STATE_ADD
        cmp     QWORD PTR [rsp + PAIRED], 0
        je      .Lnext
        mov     QWORD PTR [rsp + PAIRED], 0
        lea     rax, [rsp + WK2 + 640]
        mov     QWORD PTR [rsp + STEPS_END], rax
        CARRIED_TERMS
        jmp     .Lunscheduled

.Ldone:
        // The stacked words and the vector registers hold the last blocks in another form.
        vpxor   xmm8, xmm8, xmm8
        lea     rax, [rsp + WK1]
        lea     rcx, [rsp + WK2 + 640]
.Lwipe:
        vmovdqa YMMWORD PTR [rax], ymm8
        vmovdqa YMMWORD PTR [rax + 32], ymm8
        add     rax, 64
        cmp     rax, rcx
        jb      .Lwipe
        vzeroall
        mov     rsp, QWORD PTR [rsp + SAVED_RSP]
        .cfi_def_cfa_register rsp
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
        // The temporaries held sums of the message too.
        xor     eax, eax
        xor     ecx, ecx
        xor     edx, edx
        xor     esi, esi
        xor     edi, edi
.Lnothing:
        ret
        .cfi_endproc
        .size   orvanta_sha512_blocks_avx512, .-orvanta_sha512_blocks_avx512

#endif

#if defined(__ELF__)
        .section .note.GNU-stack, "", @progbits
#endif
