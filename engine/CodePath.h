#pragma once

// Which code path an engine class runs on this processor, as the engine itself chose it
// at its first block (asking makes it choose now): for --self-test and bug reports.

#include "HashEngine.h"

#include <string_view>

namespace orvanta {

// The name the chosen path gives itself: "SHA extensions", "AVX-512VL", "portable"...
std::string_view CodePathOf(const THashEngineClass& Class);

} // namespace orvanta
