/*
 * Supplies RIPEMD-128's block path, a compile-time constant wrapping round code that the unnamed
 * namespace keeps private to this file.
 */
#include "Hashripemd128.h"

#include "ByteOrder.h"
#include "../platform/SecureZero.h"

#include <bit>
#include <cstdint>

namespace orvanta {

namespace {

#include "MdRoundsScalar.h"

} // namespace

const TBlockPath<std::uint32_t>& TRipemd128Framing::Path() noexcept
{
    static constexpr TBlockPath<std::uint32_t> kPath =
        PortablePath<TRipemd128Framing, RoundsOfBlock<ripemd128::Block, true>>();
    return kPath;
}

} // namespace orvanta
