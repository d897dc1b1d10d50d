#include "LanePaths.h"

#if defined(ORVANTA_ENGINE_SHANI)
#include "../CpuFeatures.h"
#include "../x86/lanes/MdLanes.h"
#include "../x86/lanes/ShaLanes.h"
#endif

namespace orvanta {

namespace {

#if defined(ORVANTA_ENGINE_SHANI)
// The widest kernel this processor runs: the AVX-512 one where it offers what that
// kernel needs (Avx512Usable), else the AVX2 one at half the lanes, else the portable
// lanes. A ZMM register holds 16 words of 32 bits or 8 of 64.
// Twin: the AVX-512 kernel steps two registers of lanes together (32 lanes).
template <class Traits>
TLanePath<typename Traits::TWord> Widest(bool Avx512Usable, TLaneBlocks<typename Traits::TWord> Avx512,
    TLaneBlocks<typename Traits::TWord> Avx2, bool Twin = false) noexcept
{
    constexpr bool kNarrow = sizeof(typename Traits::TWord) == 4;
    if (Avx512Usable && Twin)
        return {Avx512, 32u, "AVX-512, 32 lanes"};
    if (Avx512Usable)
        return {Avx512, kNarrow ? 16u : 8u, kNarrow ? "AVX-512, 16 lanes" : "AVX-512, 8 lanes"};
    if (CpuFeatures().Avx2)
        return {Avx2, kNarrow ? 8u : 4u, kNarrow ? "AVX2, 8 lanes" : "AVX2, 4 lanes"};
    return PortableLanePath<Traits>();
}
#endif

} // namespace

// Each algorithm's path, chosen at its first use and kept for the life of the process.
// The MD-family kernels need AVX-512 F only (rotations, three-input logic, 128-bit
// shuffles); the SHA kernels swap bytes across whole ZMM registers, which takes BW.
#if defined(ORVANTA_ENGINE_SHANI)
// MD4 and MD5 run each step as one chain of dependent instructions, which a second
// register of lanes overlaps: on 64 KiB messages 32 lanes beat 16 by a quarter (MD4,
// 9.7 against 7.9 GB/s) and by two fifths (MD5, 6.7 against 4.7). RIPEMD's two lines
// overlap already, and the SHA kernels are bound by their instruction count.
#define ORVANTA_TWIN_LANES(Framing, Kernel)                                                                       \
    template <>                                                                                                 \
    const TLanePath<Framing::TWord>& LanePathFor<Framing>() noexcept                                            \
    {                                                                                                           \
        static const TLanePath<Framing::TWord> kPath =                                                          \
            Widest<Framing>(CpuFeatures().Avx512Vl, x86::Kernel##Avx512x2, x86::Kernel##Avx2, true);             \
        return kPath;                                                                                           \
    }
#define ORVANTA_VECTOR_LANES(Framing, Avx512Usable, Kernel)                                                       \
    template <>                                                                                                 \
    const TLanePath<Framing::TWord>& LanePathFor<Framing>() noexcept                                            \
    {                                                                                                           \
        static const TLanePath<Framing::TWord> kPath =                                                          \
            Widest<Framing>(CpuFeatures().Avx512Usable, x86::Kernel##Avx512, x86::Kernel##Avx2);                \
        return kPath;                                                                                           \
    }
#else
#define ORVANTA_TWIN_LANES(Framing, Kernel) ORVANTA_PORTABLE_LANES(Framing)
#define ORVANTA_VECTOR_LANES(Framing, Avx512Usable, Kernel) ORVANTA_PORTABLE_LANES(Framing)
#endif
#define ORVANTA_PORTABLE_LANES(Framing)                                                                         \
    template <>                                                                                                 \
    const TLanePath<Framing::TWord>& LanePathFor<Framing>() noexcept                                            \
    {                                                                                                           \
        static constexpr TLanePath<Framing::TWord> kPath = PortableLanePath<Framing>();                         \
        return kPath;                                                                                           \
    }

ORVANTA_TWIN_LANES(TMd4Framing, Md4Lanes)
ORVANTA_TWIN_LANES(TMd5Framing, Md5Lanes)
ORVANTA_VECTOR_LANES(TRipemd128Framing, Avx512Vl, Ripemd128Lanes)
ORVANTA_VECTOR_LANES(TRipemd160Framing, Avx512Vl, Ripemd160Lanes)
ORVANTA_VECTOR_LANES(TSha1Framing, Avx512Bw, Sha1Lanes)
ORVANTA_VECTOR_LANES(TSha256Framing, Avx512Bw, Sha256Lanes)
ORVANTA_VECTOR_LANES(TSha512Framing, Avx512Bw, Sha512Lanes)

} // namespace orvanta
