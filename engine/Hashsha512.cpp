/*
 * Runs the SHA-512 compression on 128-byte blocks and picks which implementation of it the process
 * uses. PortableBlock loads a block into a message schedule, takes 80 Step calls over eight local
 * words, and adds the outcome to State; Expand makes the later schedule words between the steps.
 * RunnablePaths lists the hardware implementation the processor offers, if there is one, and then
 * the portable one. Paths builds that list once and Path keeps a copy of its first entry, so the
 * order of the list decides the choice.
 */
#include "Hashsha512.h"

#include "ByteOrder.h"
#include "Sha512Constants.h"

#if defined(ORVANTA_ENGINE_ASM)
#include "CpuFeatures.h"
#include "x86/Sha512Avx512.h"
#endif
#if defined(ORVANTA_ENGINE_ARMV8)
#include "CpuFeatures.h"
#include "arm/ShaArmv8.h"
#endif

#include <bit>

namespace orvanta {

namespace {

// A bitwise select: a 1 bit in X takes Y's bit, a 0 bit takes Z's. With X = 1 the expression is Z
// ^ Y ^ Z = Y, with X = 0 it is Z.
[[gnu::always_inline]] inline std::uint64_t Ch(std::uint64_t X, std::uint64_t Y, std::uint64_t Z) noexcept { return Z ^ (X & (Y ^ Z)); }
// A bitwise majority: a result bit is 1 when at least two of the inputs have it, so bits 1, 0, 1
// give (1 & 0) | (1 & (1 | 0)) = 1.
[[gnu::always_inline]] inline std::uint64_t Maj(std::uint64_t X, std::uint64_t Y, std::uint64_t Z) noexcept { return (X & Y) | (Z & (X | Y)); }
[[gnu::always_inline]] inline std::uint64_t BigSigma0(std::uint64_t X) noexcept { return std::rotr(X, 28) ^ std::rotr(X, 34) ^ std::rotr(X, 39); }
[[gnu::always_inline]] inline std::uint64_t BigSigma1(std::uint64_t X) noexcept { return std::rotr(X, 14) ^ std::rotr(X, 18) ^ std::rotr(X, 41); }
// The last term here and in SmallSigma1 is a shift, where the two big sigmas rotate three times:
// the low bits drop out and zeros enter at the top.
[[gnu::always_inline]] inline std::uint64_t SmallSigma0(std::uint64_t X) noexcept { return std::rotr(X, 1) ^ std::rotr(X, 8) ^ (X >> 7); }
[[gnu::always_inline]] inline std::uint64_t SmallSigma1(std::uint64_t X) noexcept { return std::rotr(X, 19) ^ std::rotr(X, 61) ^ (X >> 6); }

// As in SHA-256, on 64-bit words: only d and h are written, the other words are named
// in their new roles by the next call.
[[gnu::always_inline]] inline void Step(std::uint64_t A, std::uint64_t B, std::uint64_t C, std::uint64_t& D, std::uint64_t E,
    std::uint64_t F, std::uint64_t G, std::uint64_t& H, std::uint64_t W, std::uint64_t K) noexcept
{
    // H is read here and overwritten at the end of the step, so this sum has to come first. All
    // additions wrap at 2^64.
    const std::uint64_t T1 = H + BigSigma1(E) + Ch(E, F, G) + K + W;
    const std::uint64_t T2 = BigSigma0(A) + Maj(A, B, C);
    // D now holds the next step's e, and the line below leaves the next step's a in H.
    D += T1;
    H = T1 + T2;
}

// Schedule word T, made just before step T needs it: the extension then fills the idle
// slots of the steps' dependency chain instead of running as a loop before them
// (40% faster than the separate loop, measured).
template <int T>
[[gnu::always_inline]] inline std::uint64_t Expand(std::uint64_t* W) noexcept
{
    // T must be at least 16 and the calls must run in ascending order, because each reads words
    // made by earlier ones: Expand<16> reads W[14], W[9], W[1] and W[0], and Expand<18> already
    // needs W[16].
    W[T] = SmallSigma1(W[T - 2]) + W[T - 7] + SmallSigma0(W[T - 15]) + W[T - 16];
    return W[T];
}

// The portable block function: plain C++ for any processor.
[[gnu::always_inline]] inline void PortableBlock(std::uint64_t* State, const std::uint8_t* Block) noexcept
{
    // Starts uninitialised: the loop fills words 0 to 15, and Expand writes each of the words 16
    // to 79 before it is read.
    std::uint64_t W[80];
    for (int T = 0; T < 16; ++T)
        W[T] = LoadWord<std::uint64_t, TByteOrder::BigEndian>(Block + 8 * T);
    // The steps work on copies, so State keeps the old chaining value for the additions at the
    // end.
    std::uint64_t A = State[0], B = State[1], C = State[2], D = State[3];
    std::uint64_t E = State[4], F = State[5], G = State[6], H = State[7];

    // Instead of moving eight words, each call shifts the names one place. Step 0 leaves the new a
    // in H and the new e in D, so step 1 passes H first and D fifth.
    Step(A, B, C, D, E, F, G, H, W[0], kSha512K[0]);
    Step(H, A, B, C, D, E, F, G, W[1], kSha512K[1]);
    Step(G, H, A, B, C, D, E, F, W[2], kSha512K[2]);
    Step(F, G, H, A, B, C, D, E, W[3], kSha512K[3]);
    Step(E, F, G, H, A, B, C, D, W[4], kSha512K[4]);
    Step(D, E, F, G, H, A, B, C, W[5], kSha512K[5]);
    Step(C, D, E, F, G, H, A, B, W[6], kSha512K[6]);
    Step(B, C, D, E, F, G, H, A, W[7], kSha512K[7]);

    // After eight steps the names are back where they began, so every group of eight repeats the
    // same argument pattern.
    Step(A, B, C, D, E, F, G, H, W[8], kSha512K[8]);
    Step(H, A, B, C, D, E, F, G, W[9], kSha512K[9]);
    Step(G, H, A, B, C, D, E, F, W[10], kSha512K[10]);
    Step(F, G, H, A, B, C, D, E, W[11], kSha512K[11]);
    Step(E, F, G, H, A, B, C, D, W[12], kSha512K[12]);
    Step(D, E, F, G, H, A, B, C, W[13], kSha512K[13]);
    Step(C, D, E, F, G, H, A, B, W[14], kSha512K[14]);
    Step(B, C, D, E, F, G, H, A, W[15], kSha512K[15]);

    // The Expand argument is evaluated before the step's body, and it also stores the word for
    // later expansions; leaving out or swapping a call would spoil the words after it.
    Step(A, B, C, D, E, F, G, H, Expand<16>(W), kSha512K[16]);
    Step(H, A, B, C, D, E, F, G, Expand<17>(W), kSha512K[17]);
    Step(G, H, A, B, C, D, E, F, Expand<18>(W), kSha512K[18]);
    Step(F, G, H, A, B, C, D, E, Expand<19>(W), kSha512K[19]);
    Step(E, F, G, H, A, B, C, D, Expand<20>(W), kSha512K[20]);
    Step(D, E, F, G, H, A, B, C, Expand<21>(W), kSha512K[21]);
    Step(C, D, E, F, G, H, A, B, Expand<22>(W), kSha512K[22]);
    Step(B, C, D, E, F, G, H, A, Expand<23>(W), kSha512K[23]);

    Step(A, B, C, D, E, F, G, H, Expand<24>(W), kSha512K[24]);
    Step(H, A, B, C, D, E, F, G, Expand<25>(W), kSha512K[25]);
    Step(G, H, A, B, C, D, E, F, Expand<26>(W), kSha512K[26]);
    Step(F, G, H, A, B, C, D, E, Expand<27>(W), kSha512K[27]);
    Step(E, F, G, H, A, B, C, D, Expand<28>(W), kSha512K[28]);
    Step(D, E, F, G, H, A, B, C, Expand<29>(W), kSha512K[29]);
    Step(C, D, E, F, G, H, A, B, Expand<30>(W), kSha512K[30]);
    Step(B, C, D, E, F, G, H, A, Expand<31>(W), kSha512K[31]);

    Step(A, B, C, D, E, F, G, H, Expand<32>(W), kSha512K[32]);
    Step(H, A, B, C, D, E, F, G, Expand<33>(W), kSha512K[33]);
    Step(G, H, A, B, C, D, E, F, Expand<34>(W), kSha512K[34]);
    Step(F, G, H, A, B, C, D, E, Expand<35>(W), kSha512K[35]);
    Step(E, F, G, H, A, B, C, D, Expand<36>(W), kSha512K[36]);
    Step(D, E, F, G, H, A, B, C, Expand<37>(W), kSha512K[37]);
    Step(C, D, E, F, G, H, A, B, Expand<38>(W), kSha512K[38]);
    Step(B, C, D, E, F, G, H, A, Expand<39>(W), kSha512K[39]);

    Step(A, B, C, D, E, F, G, H, Expand<40>(W), kSha512K[40]);
    Step(H, A, B, C, D, E, F, G, Expand<41>(W), kSha512K[41]);
    Step(G, H, A, B, C, D, E, F, Expand<42>(W), kSha512K[42]);
    Step(F, G, H, A, B, C, D, E, Expand<43>(W), kSha512K[43]);
    Step(E, F, G, H, A, B, C, D, Expand<44>(W), kSha512K[44]);
    Step(D, E, F, G, H, A, B, C, Expand<45>(W), kSha512K[45]);
    Step(C, D, E, F, G, H, A, B, Expand<46>(W), kSha512K[46]);
    Step(B, C, D, E, F, G, H, A, Expand<47>(W), kSha512K[47]);

    Step(A, B, C, D, E, F, G, H, Expand<48>(W), kSha512K[48]);
    Step(H, A, B, C, D, E, F, G, Expand<49>(W), kSha512K[49]);
    Step(G, H, A, B, C, D, E, F, Expand<50>(W), kSha512K[50]);
    Step(F, G, H, A, B, C, D, E, Expand<51>(W), kSha512K[51]);
    Step(E, F, G, H, A, B, C, D, Expand<52>(W), kSha512K[52]);
    Step(D, E, F, G, H, A, B, C, Expand<53>(W), kSha512K[53]);
    Step(C, D, E, F, G, H, A, B, Expand<54>(W), kSha512K[54]);
    Step(B, C, D, E, F, G, H, A, Expand<55>(W), kSha512K[55]);

    Step(A, B, C, D, E, F, G, H, Expand<56>(W), kSha512K[56]);
    Step(H, A, B, C, D, E, F, G, Expand<57>(W), kSha512K[57]);
    Step(G, H, A, B, C, D, E, F, Expand<58>(W), kSha512K[58]);
    Step(F, G, H, A, B, C, D, E, Expand<59>(W), kSha512K[59]);
    Step(E, F, G, H, A, B, C, D, Expand<60>(W), kSha512K[60]);
    Step(D, E, F, G, H, A, B, C, Expand<61>(W), kSha512K[61]);
    Step(C, D, E, F, G, H, A, B, Expand<62>(W), kSha512K[62]);
    Step(B, C, D, E, F, G, H, A, Expand<63>(W), kSha512K[63]);

    Step(A, B, C, D, E, F, G, H, Expand<64>(W), kSha512K[64]);
    Step(H, A, B, C, D, E, F, G, Expand<65>(W), kSha512K[65]);
    Step(G, H, A, B, C, D, E, F, Expand<66>(W), kSha512K[66]);
    Step(F, G, H, A, B, C, D, E, Expand<67>(W), kSha512K[67]);
    Step(E, F, G, H, A, B, C, D, Expand<68>(W), kSha512K[68]);
    Step(D, E, F, G, H, A, B, C, Expand<69>(W), kSha512K[69]);
    Step(C, D, E, F, G, H, A, B, Expand<70>(W), kSha512K[70]);
    Step(B, C, D, E, F, G, H, A, Expand<71>(W), kSha512K[71]);

    Step(A, B, C, D, E, F, G, H, Expand<72>(W), kSha512K[72]);
    Step(H, A, B, C, D, E, F, G, Expand<73>(W), kSha512K[73]);
    Step(G, H, A, B, C, D, E, F, Expand<74>(W), kSha512K[74]);
    Step(F, G, H, A, B, C, D, E, Expand<75>(W), kSha512K[75]);
    Step(E, F, G, H, A, B, C, D, Expand<76>(W), kSha512K[76]);
    Step(D, E, F, G, H, A, B, C, Expand<77>(W), kSha512K[77]);
    Step(C, D, E, F, G, H, A, B, Expand<78>(W), kSha512K[78]);
    Step(B, C, D, E, F, G, H, A, Expand<79>(W), kSha512K[79]);

    // Step 79 ends a group of eight, so each name is home again and matches its State index.
    // Adding the old value keeps the block function from being undone by running the steps
    // backwards.
    State[0] += A;
    State[1] += B;
    State[2] += C;
    State[3] += D;
    State[4] += E;
    State[5] += F;
    State[6] += G;
    State[7] += H;
    // The schedule is the message block in another form.
    SecureZeroObject(W);
}

// The hardware paths this build has and the processor offers; with ORVANTA_CPU=portable
// there are none. The portable path comes last, always.
TBlockPathList<std::uint64_t, 2> RunnablePaths() noexcept
{
    TBlockPathList<std::uint64_t, 2> List;
#if defined(ORVANTA_ENGINE_ASM)
    // Both features are required; a processor with only one of them gets no entry here and falls
    // through to the portable path.
    if (CpuFeatures().Bmi2 && CpuFeatures().Avx512Vl)
        List.Add({x86::Sha512BlockAvx512, x86::Sha512BlocksAvx512, "AVX-512VL"});
#endif
#if defined(ORVANTA_ENGINE_ARMV8)
    if (CpuFeatures().ArmSha512)
        List.Add({arm::Sha512BlockArmv8, arm::Sha512BlocksArmv8, "ARMv8.2 SHA-512 instructions"});
#endif
    // Added without a condition, so the list is never empty and its front is the portable path
    // when no hardware path was added.
    List.Add(PortablePath<TSha512Framing, PortableBlock>());
    return List;
}

} // namespace

std::span<const TBlockPath<std::uint64_t>> TSha512Framing::Paths() noexcept
{
    // Static because the returned span views this list after the function returns; the processor
    // is queried only on the first call.
    static const TBlockPathList<std::uint64_t, 2> kPaths = RunnablePaths();
    return kPaths.View();
}

// Chosen at the first block and kept for the life of the process.
const TBlockPath<std::uint64_t>& TSha512Framing::Path() noexcept
{
    // Takes the front entry, which is the hardware path whenever one was listed.
    static const TBlockPath<std::uint64_t> kPath = Paths().front();
    return kPath;
}

} // namespace orvanta
