#pragma once

namespace orvanta {

// What the processor offers the engines' special code paths. Each engine asks once, at
// its first block, and keeps its choice. ORVANTA_CPU=portable in the environment makes
// every answer false, so tests and benchmarks can run the portable paths too.
struct TCpuFeatures {
    bool ShaNi = false; // SHA-1 and SHA-256 instructions, with SSSE3 and SSE4.1
    bool Avx2 = false;  // with the operating system saving the YMM registers
    bool Bmi2 = false;
    bool Avx512Vl = false; // AVX-512 F and VL, with the OS saving the ZMM state
};

const TCpuFeatures& CpuFeatures();

} // namespace orvanta
