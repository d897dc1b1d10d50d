#include "CpuFeatures.h"

#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif
#if defined(__aarch64__) && defined(__linux__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

namespace orvanta {

namespace {

#if defined(__x86_64__) || defined(__i386__)
constexpr bool kX86 = true;
// XCR0 state components: SSE (bit 1) and AVX (bit 2) for the YMM registers; with the
// AVX-512 opmask (5), upper halves of ZMM0-15 (6) and ZMM16-31 (7) for the ZMM ones.
constexpr unsigned kXcr0Ymm = (1u << 1) | (1u << 2);
constexpr unsigned kXcr0Zmm = kXcr0Ymm | (1u << 5) | (1u << 6) | (1u << 7);
#else
constexpr bool kX86 = false;
#endif

std::optional<TCpuChoice> ReadChoice()
{
    const char* Value = std::getenv("ORVANTA_CPU");
    const std::string_view Asked = Value == nullptr ? std::string_view{} : std::string_view{Value};
    if (Asked.empty() || Asked == "native")
        return TCpuChoice::Native;
    if (Asked == "portable")
        return TCpuChoice::Portable;
    if (kX86 && Asked == "avx2")
        return TCpuChoice::Avx2;
    return std::nullopt;
}

TCpuFeatures Offered()
{
    TCpuFeatures F;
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
    F.Bmi1 = (B & bit_BMI) != 0;
    F.Bmi2 = (B & bit_BMI2) != 0;
    F.Avx512Vl = ZmmSaved && F.Avx2 && F.Bmi2 && (B & bit_AVX512F) != 0 && (B & bit_AVX512VL) != 0;
    F.Avx512Bw = F.Avx512Vl && (B & bit_AVX512BW) != 0;
#elif defined(__aarch64__) && defined(__linux__)
    // The kernel says what the processor has and what it lets user space run; reading
    // the ID registers ourselves would trap on older kernels.
    const unsigned long Caps = getauxval(AT_HWCAP);
    const bool Simd = (Caps & HWCAP_ASIMD) != 0;
    F.ArmSha1 = Simd && (Caps & HWCAP_SHA1) != 0;
    F.ArmSha256 = Simd && (Caps & HWCAP_SHA2) != 0;
    F.ArmSha512 = Simd && (Caps & HWCAP_SHA512) != 0;
#endif
    return F;
}

TCpuFeatures Detect()
{
    switch (CpuChoice().value_or(TCpuChoice::Native)) {
    case TCpuChoice::Portable: return {};
    case TCpuChoice::Avx2: {
        TCpuFeatures F = Offered();
        F.Avx512Vl = false;
        F.Avx512Bw = false;
        return F;
    }
    case TCpuChoice::Native: break;
    }
    return Offered();
}

} // namespace

std::optional<TCpuChoice> CpuChoice()
{
    static const std::optional<TCpuChoice> kChoice = ReadChoice();
    return kChoice;
}

std::string_view CpuChoices() noexcept
{
    return kX86 ? "native, avx2, portable" : "native, portable";
}

const TCpuFeatures& CpuFeatures()
{
    static const TCpuFeatures kFeatures = Detect();
    return kFeatures;
}

} // namespace orvanta
