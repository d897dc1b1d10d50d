/*
 * Supplies RIPEMD-160's one block path, portable and fixed at compile time, with no processor
 * check as in SHA-1.
 */
#include "Hashripemd160.h"

#include "ByteOrder.h"
#include "../platform/SecureZero.h"

#include <bit>
#include <cstdint>

namespace orvanta {

namespace {

#include "MdRoundsScalar.h"

} // namespace

const TBlockPath<std::uint32_t>& TRipemd160Framing::Path() noexcept
{
    static constexpr TBlockPath<std::uint32_t> kPath =
        PortablePath<TRipemd160Framing, RoundsOfBlock<ripemd160::Block, true>>();
    return kPath;
}

} // namespace orvanta
