#pragma once

#include <cstdint>

namespace orvanta::x86 {

// One block of SHA-1 / SHA-256 with the processor's SHA instructions. Call them only
// when ShaNiBuilt() and CpuFeatures().ShaNi are both true: elsewhere they do nothing.
bool ShaNiBuilt() noexcept;
void Sha1BlockShaNi(std::uint32_t* State, const std::uint8_t* Block) noexcept;
void Sha256BlockShaNi(std::uint32_t* State, const std::uint8_t* Block) noexcept;

} // namespace orvanta::x86
