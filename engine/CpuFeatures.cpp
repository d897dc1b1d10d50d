#include "CpuFeatures.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace orvanta {

namespace {

#if defined(__x86_64__) || defined(__i386__)
// XCR0 state components: SSE (bit 1) and AVX (bit 2) for the YMM registers; with the
// AVX-512 opmask (5), upper halves of ZMM0-15 (6) and ZMM16-31 (7) for the ZMM ones.
constexpr unsigned kXcr0Ymm = (1u << 1) | (1u << 2);
constexpr unsigned kXcr0Zmm = kXcr0Ymm | (1u << 5) | (1u << 6) | (1u << 7);
#endif

TCpuFeatures Detect()
{
    TCpuFeatures F;
    if (const char* Forced = std::getenv("ORVANTA_CPU"); Forced != nullptr && std::strcmp(Forced, "portable") == 0)
        return F;
#if defined(__x86_64__) || defined(__i386__)
    unsigned A = 0, B = 0, C = 0, D = 0;
    if (!__get_cpuid(1, &A, &B, &C, &D))
        return F;
    const bool Ssse3 = (C & bit_SSSE3) != 0;
    const bool Sse41 = (C & bit_SSE4_1) != 0;
    // Wide registers are usable only when the operating system saves them on a task
    // switch: XCR0 says which state it saves, readable once OSXSAVE is set.
    bool YmmSaved = false;
    bool ZmmSaved = false;
    if ((C & bit_OSXSAVE) != 0) {
        unsigned Lo = 0, Hi = 0;
        __asm__("xgetbv" : "=a"(Lo), "=d"(Hi) : "c"(0));
        YmmSaved = (Lo & kXcr0Ymm) == kXcr0Ymm;
        ZmmSaved = (Lo & kXcr0Zmm) == kXcr0Zmm;
    }
    if (!__get_cpuid_count(7, 0, &A, &B, &C, &D))
        return F;
    F.ShaNi = Ssse3 && Sse41 && (B & bit_SHA) != 0;
    F.Avx2 = YmmSaved && (B & bit_AVX2) != 0;
    F.Bmi2 = (B & bit_BMI2) != 0;
    F.Avx512Vl = ZmmSaved && F.Avx2 && F.Bmi2 && (B & bit_AVX512F) != 0 && (B & bit_AVX512VL) != 0;
#endif
    return F;
}

} // namespace

const TCpuFeatures& CpuFeatures()
{
    static const TCpuFeatures kFeatures = Detect();
    return kFeatures;
}

} // namespace orvanta
