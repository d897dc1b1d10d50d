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
// The message schedule makes four words at a time in vector registers, sixteen steps
// ahead of the steps that read them, beside the scalar work. The loop runs steps 0 to 63
// in turns of sixteen so that its code stays in the processor's decoded-op cache: fully
// unrolled, the same steps ran a third slower.

#if defined(__x86_64__) && defined(__ELF__)

        .intel_syntax noprefix
        .altmacro

// Frame, 64-byte aligned: the caller's stack pointer, the arguments, and a ring of
// sixteen W + K words.
#define SAVED_RSP 0
#define ARG_STATE 8
#define ARG_BLOCK 16
#define ARG_INPUT 24
#define ARG_COUNT 32
#define WK_RING 64
#define FRAME 192

        .section .rodata
        .p2align 6
.LK512:
        .quad   0x428A2F98D728AE22, 0x7137449123EF65CD, 0xB5C0FBCFEC4D3B2F, 0xE9B5DBA58189DBBC
        .quad   0x3956C25BF348B538, 0x59F111F1B605D019, 0x923F82A4AF194F9B, 0xAB1C5ED5DA6D8118
        .quad   0xD807AA98A3030242, 0x12835B0145706FBE, 0x243185BE4EE4B28C, 0x550C7DC3D5FFB4E2
        .quad   0x72BE5D74F27B896F, 0x80DEB1FE3B1696B1, 0x9BDC06A725C71235, 0xC19BF174CF692694
        .quad   0xE49B69C19EF14AD2, 0xEFBE4786384F25E3, 0x0FC19DC68B8CD5B5, 0x240CA1CC77AC9C65
        .quad   0x2DE92C6F592B0275, 0x4A7484AA6EA6E483, 0x5CB0A9DCBD41FBD4, 0x76F988DA831153B5
        .quad   0x983E5152EE66DFAB, 0xA831C66D2DB43210, 0xB00327C898FB213F, 0xBF597FC7BEEF0EE4
        .quad   0xC6E00BF33DA88FC2, 0xD5A79147930AA725, 0x06CA6351E003826F, 0x142929670A0E6E70
        .quad   0x27B70A8546D22FFC, 0x2E1B21385C26C926, 0x4D2C6DFC5AC42AED, 0x53380D139D95B3DF
        .quad   0x650A73548BAF63DE, 0x766A0ABB3C77B2A8, 0x81C2C92E47EDAEE6, 0x92722C851482353B
        .quad   0xA2BFE8A14CF10364, 0xA81A664BBC423001, 0xC24B8B70D0F89791, 0xC76C51A30654BE30
        .quad   0xD192E819D6EF5218, 0xD69906245565A910, 0xF40E35855771202A, 0x106AA07032BBD1B8
        .quad   0x19A4C116B8D2D0C8, 0x1E376C085141AB53, 0x2748774CDF8EEB99, 0x34B0BCB5E19B48A8
        .quad   0x391C0CB3C5C95A63, 0x4ED8AA4AE3418ACB, 0x5B9CCA4F7763E373, 0x682E6FF3D6B2B8A3
        .quad   0x748F82EE5DEFB2FC, 0x78A5636F43172F60, 0x84C87814A1F0AB72, 0x8CC702081A6439EC
        .quad   0x90BEFFFA23631E28, 0xA4506CEBDE82BDE9, 0xBEF9A3F7B2C67915, 0xC67178F2E372532B
        .quad   0xCA273ECEEA26619C, 0xD186B8C721C0C207, 0xEADA7DD6CDE0EB1E, 0xF57D4F7FEE6ED178
        .quad   0x06F067AA72176FBA, 0x0A637DC5A2C898A6, 0x113F9804BEF90DAE, 0x1B710B35131C471B
        .quad   0x28DB77F523047D84, 0x32CAAB7B40C72493, 0x3C9EBE0A15C9BEBC, 0x431D67C49C100D4C
        .quad   0x4CC5D4BECB3E42B6, 0x597F299CFC657E2A, 0x5FCB6FAB3AD6FAEC, 0x6C44198C4A475817
.LBYTESWAP:
        .quad   0x0001020304050607, 0x08090A0B0C0D0E0F

        .text

// Step t. Temporaries: rax, rbx, rbp. Carried in rsi = b ^ c and rdi = b & c; carried
// out the same for the next step. d's register ends as the new e and h's as the new a.
.macro STEP a, b, c, d, e, f, g, h, t
        add     \h, QWORD PTR [rsp + WK_RING + 8 * ((\t) & 15)]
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

// Schedule words 4q to 4q + 3 from the quads before them. ymm0..ymm3 hold the last
// sixteen words, quad q in ymm(q mod 4); ymm14 is zero; rcx points at the round
// constants of this turn's first quad. Words 4q + 2 and 4q + 3 need sigma1 of words 4q
// and 4q + 1, so that term is added in a second pass.
.macro SCHEDULE q
        SCHEDULE_QUAD %((\q - 1) & 3), %((\q - 2) & 3), %((\q - 3) & 3), %((\q) & 3), \q
.endm
.macro SCHEDULE_QUAD p1, p2, p3, p4, q
        vextracti128 xmm8, ymm\p1, 1
        valignq    ymm9, ymm\p3, ymm\p4, 1
        vprorq     xmm10, xmm8, 19
        vprorq     xmm11, xmm8, 61
        vpsrlq     xmm8, xmm8, 6
        vpternlogq xmm8, xmm10, xmm11, 0x96
        vprorq     ymm10, ymm9, 1
        vprorq     ymm11, ymm9, 8
        vpsrlq     ymm9, ymm9, 7
        vpternlogq ymm9, ymm10, ymm11, 0x96
        valignq    ymm10, ymm\p1, ymm\p2, 1
        vpaddq     ymm\p4, ymm\p4, ymm9
        vpaddq     ymm\p4, ymm\p4, ymm10
        vpaddq     ymm\p4, ymm\p4, ymm8
        vprorq     xmm10, xmm\p4, 19
        vprorq     xmm11, xmm\p4, 61
        vpsrlq     xmm12, xmm\p4, 6
        vpternlogq xmm10, xmm11, xmm12, 0x96
        vinserti128 ymm10, ymm14, xmm10, 1
        vpaddq     ymm\p4, ymm\p4, ymm10
        vpaddq     ymm9, ymm\p4, YMMWORD PTR [rcx + 32 * ((\q) & 3)]
        vmovdqa    YMMWORD PTR [rsp + WK_RING + 32 * ((\q) & 3)], ymm9
.endm

// Eight steps from t, the working words' registers turning once round. With schedule
// set, the quads needed sixteen steps on are made as soon as their ring slots are read.
.macro EIGHT_STEPS t, schedule
        STEP    r8, r9, r10, r11, r12, r13, r14, r15, %(\t)
        STEP    r15, r8, r9, r10, r11, r12, r13, r14, %(\t + 1)
        STEP    r14, r15, r8, r9, r10, r11, r12, r13, %(\t + 2)
        STEP    r13, r14, r15, r8, r9, r10, r11, r12, %(\t + 3)
.if \schedule
        SCHEDULE %((\t) / 4 + 4)
.endif
        STEP    r12, r13, r14, r15, r8, r9, r10, r11, %(\t + 4)
        STEP    r11, r12, r13, r14, r15, r8, r9, r10, %(\t + 5)
        STEP    r10, r11, r12, r13, r14, r15, r8, r9, %(\t + 6)
        STEP    r9, r10, r11, r12, r13, r14, r15, r8, %(\t + 7)
.if \schedule
        SCHEDULE %((\t) / 4 + 5)
.endif
.endm

// Quad n of the block: copied from Input (rdx) to Block (rcx), read back from Block,
// byte-swapped, and W + K into the ring.
.macro LOAD_QUAD n
        vmovdqu    ymm8, YMMWORD PTR [rdx + 32 * \n]
        vmovdqu    YMMWORD PTR [rcx + 32 * \n], ymm8
        vmovdqu    ymm\n, YMMWORD PTR [rcx + 32 * \n]
        vpshufb    ymm\n, ymm\n, ymm13
        vpaddq     ymm9, ymm\n, YMMWORD PTR [rip + .LK512 + 32 * \n]
        vmovdqa    YMMWORD PTR [rsp + WK_RING + 32 * \n], ymm9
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
        vpxor   xmm14, xmm14, xmm14
        mov     r8, QWORD PTR [rdi]
        mov     r9, QWORD PTR [rdi + 8]
        mov     r10, QWORD PTR [rdi + 16]
        mov     r11, QWORD PTR [rdi + 24]
        mov     r12, QWORD PTR [rdi + 32]
        mov     r13, QWORD PTR [rdi + 40]
        mov     r14, QWORD PTR [rdi + 48]
        mov     r15, QWORD PTR [rdi + 56]

        .p2align 4
.Lblock:
        mov     rdx, QWORD PTR [rsp + ARG_INPUT]
        mov     rcx, QWORD PTR [rsp + ARG_BLOCK]
        LOAD_QUAD 0
        LOAD_QUAD 1
        LOAD_QUAD 2
        LOAD_QUAD 3
        vpxor   xmm8, xmm8, xmm8
        vmovdqu YMMWORD PTR [rcx], ymm8
        vmovdqu YMMWORD PTR [rcx + 32], ymm8
        vmovdqu YMMWORD PTR [rcx + 64], ymm8
        vmovdqu YMMWORD PTR [rcx + 96], ymm8
        add     rdx, 128
        mov     QWORD PTR [rsp + ARG_INPUT], rdx
        mov     rsi, r9
        xor     rsi, r10
        mov     rdi, r9
        and     rdi, r10

        // Steps 0 to 63 in four turns of sixteen, scheduling words 16 to 79.
        lea     rcx, [rip + .LK512 + 128]
        lea     rdx, [rip + .LK512 + 640]
.Lsixteen_steps:
        EIGHT_STEPS 0, 1
        EIGHT_STEPS 8, 1
        add     rcx, 128
        cmp     rcx, rdx
        jb      .Lsixteen_steps
        EIGHT_STEPS 64, 0
        EIGHT_STEPS 72, 0

        mov     rax, QWORD PTR [rsp + ARG_STATE]
        add     r8, QWORD PTR [rax]
        add     r9, QWORD PTR [rax + 8]
        add     r10, QWORD PTR [rax + 16]
        add     r11, QWORD PTR [rax + 24]
        add     r12, QWORD PTR [rax + 32]
        add     r13, QWORD PTR [rax + 40]
        add     r14, QWORD PTR [rax + 48]
        add     r15, QWORD PTR [rax + 56]
        mov     QWORD PTR [rax], r8
        mov     QWORD PTR [rax + 8], r9
        mov     QWORD PTR [rax + 16], r10
        mov     QWORD PTR [rax + 24], r11
        mov     QWORD PTR [rax + 32], r12
        mov     QWORD PTR [rax + 40], r13
        mov     QWORD PTR [rax + 48], r14
        mov     QWORD PTR [rax + 56], r15
        sub     QWORD PTR [rsp + ARG_COUNT], 1
        jnz     .Lblock

        // The ring and the vector registers hold the last block in another form.
        vpxor   xmm8, xmm8, xmm8
        vmovdqa YMMWORD PTR [rsp + WK_RING], ymm8
        vmovdqa YMMWORD PTR [rsp + WK_RING + 32], ymm8
        vmovdqa YMMWORD PTR [rsp + WK_RING + 64], ymm8
        vmovdqa YMMWORD PTR [rsp + WK_RING + 96], ymm8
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
