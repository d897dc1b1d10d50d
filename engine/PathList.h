#pragma once

// The code paths an engine has in this build and this processor offers, best first, the
// portable one last: made once, at the engine's first use, and kept.

#include <array>
#include <cstddef>

namespace orvanta {

template <class TPath, std::size_t Most>
struct TPathList {
    std::array<TPath, Most> Paths{};
    std::size_t Count = 0;
    // More paths than Most is a fault of the build, found by the first test to run.
    void Add(const TPath& Path) noexcept { Paths.at(Count++) = Path; }
};

} // namespace orvanta
