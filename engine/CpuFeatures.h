#pragma once

#include <optional>
#include <string_view>

namespace orvanta {

// What ORVANTA_CPU asks the engines to use, so tests and benchmarks can reach every
// code path on one machine:
//   unset, empty or "native"  the best paths the processor offers
//   "avx2" (x86-64 only)      as if the processor had no AVX-512
//   "portable"                the portable C++ paths only
enum class TCpuChoice { Native, Avx2, Portable };

// The choice ORVANTA_CPU names, read once; nullopt when it names none of this
// architecture's choices. The engines then behave as with "native": a library cannot
// refuse to run, so the front ends ask this and refuse instead.
std::optional<TCpuChoice> CpuChoice();
// The spellings ORVANTA_CPU accepts here, for messages: "native, avx2, portable".
std::string_view CpuChoices() noexcept;

// What the processor offers the engines' special code paths, after ORVANTA_CPU. Each
// engine asks once, at its first block, and keeps its choice.
struct TCpuFeatures {
    bool ShaNi = false; // SHA-1 and SHA-256 instructions, with SSSE3 and SSE4.1
    bool Avx2 = false;  // with the operating system saving the YMM registers
    bool Bmi1 = false; // ANDN and the rest of BMI1
    bool Bmi2 = false;
    bool Avx512Vl = false; // AVX-512 F and VL (with AVX2 and BMI2), the OS saving the ZMM state
    bool Avx512Bw = false; // AVX-512 BW besides, for byte shuffles on whole ZMM registers

    // arm64, as the kernel reports them (AT_HWCAP); each with Advanced SIMD.
    bool ArmSha1 = false;   // SHA1C, SHA1P, SHA1M, SHA1H, SHA1SU0, SHA1SU1
    bool ArmSha256 = false; // SHA256H, SHA256H2, SHA256SU0, SHA256SU1
    bool ArmSha512 = false; // SHA512H, SHA512H2, SHA512SU0, SHA512SU1 (ARMv8.2)
};

const TCpuFeatures& CpuFeatures();

} // namespace orvanta
