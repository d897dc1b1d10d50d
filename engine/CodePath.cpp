#include "CodePath.h"

#include "Hashsha1.h"
#include "Hashsha256.h"
#include "Hashsha512.h"
#include "x86/Sha512Avx512.h"
#include "x86/ShaNi.h"

namespace orvanta {

namespace {

// Compares the block function the engine's framing holds with a hardware one, so the
// answer is what runs, not what the processor offers.
template <class Framing, class TBlockFunction>
bool Runs(TBlockFunction Hardware)
{
    return Framing::Path().Block == Hardware;
}

} // namespace

std::string_view CodePathOf(const THashEngineClass& Class)
{
    if (&Class == &ClassOf<THash_sha1>())
        return Runs<TSha1Framing>(x86::Sha1BlockShaNi) ? "SHA extensions" : "portable";
    if (&Class == &ClassOf<THash_sha256>())
        return Runs<TSha256Framing>(x86::Sha256BlockShaNi) ? "SHA extensions" : "portable";
    if (&Class == &ClassOf<THash_sha384>() || &Class == &ClassOf<THash_sha512>())
        return Runs<TSha512Framing>(x86::Sha512BlockAvx512) ? "AVX-512VL" : "portable";
    return "portable";
}

} // namespace orvanta
