#pragma once

#include <cstdint>

namespace orvanta {

// The four Tiger S-boxes t1, t2, t3, t4 (8 KiB), generated into TigerSboxes.cpp.
extern const std::uint64_t kTigerSboxes[4][256];

} // namespace orvanta
