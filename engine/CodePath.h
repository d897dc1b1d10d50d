#pragma once

// Which code path an engine class runs on this processor, as the engine itself chose it
// at its first block (asking makes it choose now): for --self-test and bug reports.

#include "HashEngine.h"

#include <string_view>

namespace orvanta {

// The name the chosen path gives itself: "SHA extensions", "AVX-512VL", "portable"...
std::string_view CodePathOf(const THashEngineClass& Class);

// The name of the lane path the class's algorithm runs many messages on
// ("AVX-512, 16 lanes", "AVX2, 8 lanes", "portable, 4 lanes"), chosen now if it was
// not yet; empty for an algorithm that stays single-stream (Tiger).
std::string_view LanePathOf(const THashEngineClass& Class);

} // namespace orvanta
