#include "CpuFeatures.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace orvanta {

namespace {

TCpuFeatures Detect()
{
    TCpuFeatures F;
    if (const char* Forced = std::getenv("ORVANTA_CPU"); Forced != nullptr && std::strcmp(Forced, "portable") == 0)
        return F;
#if defined(__x86_64__) || defined(__i386__)
    unsigned A = 0, B = 0, C = 0, D = 0;
    if (!__get_cpuid(1, &A, &B, &C, &D))
        return F;
    const bool Ssse3 = (C >> 9) & 1;
    const bool Sse41 = (C >> 19) & 1;
    const bool OsXsave = (C >> 27) & 1;
    bool YmmSaved = false;
    bool ZmmSaved = false;
    if (OsXsave) {
        unsigned Lo = 0, Hi = 0;
        __asm__("xgetbv" : "=a"(Lo), "=d"(Hi) : "c"(0));
        YmmSaved = (Lo & 0x6) == 0x6;
        ZmmSaved = (Lo & 0xE6) == 0xE6;
    }
    if (!__get_cpuid_count(7, 0, &A, &B, &C, &D))
        return F;
    F.ShaNi = Ssse3 && Sse41 && ((B >> 29) & 1);
    F.Avx2 = YmmSaved && ((B >> 5) & 1);
    F.Bmi2 = (B >> 8) & 1;
    F.Avx512Vl = ZmmSaved && F.Avx2 && F.Bmi2 && ((B >> 16) & 1) && ((B >> 31) & 1);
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
