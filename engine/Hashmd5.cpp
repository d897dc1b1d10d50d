/*
 * Supplies MD5's block path through the Path that hides the one inherited from TMd4Framing.
 */
#include "Hashmd5.h"

#include "ByteOrder.h"
#include "../platform/SecureZero.h"

#include <bit>
#include <cstdint>

namespace orvanta {

namespace {

#include "MdRoundsScalar.h"

} // namespace

const TBlockPath<std::uint32_t>& TMd5Framing::Path() noexcept
{
    // A compile-time constant, so the returned reference stays valid throughout the run.
    static constexpr TBlockPath<std::uint32_t> kPath =
        PortablePath<TMd5Framing, RoundsOfBlock<md5::Block, false>>();
    return kPath;
}

} // namespace orvanta
