/*
 * Supplies MD4's only block path, a portable one built at compile time from round code included
 * into this file's unnamed namespace.
 */
#include "Hashmd4.h"

#include "ByteOrder.h"
#include "../platform/SecureZero.h"

#include <bit>
#include <cstdint>

namespace orvanta {

namespace {

#include "MdRoundsScalar.h"

} // namespace

const TBlockPath<std::uint32_t>& TMd4Framing::Path() noexcept
{
    static constexpr TBlockPath<std::uint32_t> kPath =
        PortablePath<TMd4Framing, RoundsOfBlock<md4::Block, false>>();
    return kPath;
}

} // namespace orvanta
