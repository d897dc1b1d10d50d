#pragma once

#include <cstddef>
#include <cstdint>

namespace orvanta::x86 {

// One block of SHA-1 / SHA-256 with the processor's SHA instructions. Call them only
// when ShaNiBuilt() and CpuFeatures().ShaNi are both true: elsewhere they do nothing.
bool ShaNiBuilt() noexcept;
void Sha1BlockShaNi(std::uint32_t* State, const std::uint8_t* Block) noexcept;
void Sha256BlockShaNi(std::uint32_t* State, const std::uint8_t* Block) noexcept;

// Count whole blocks of Input, each copied through Block (which is zeroed after each),
// with the state kept in registers from the first block to the last.
void Sha1BlocksShaNi(std::uint32_t* State, std::uint8_t* Block, const std::uint8_t* Input, std::size_t Count) noexcept;
void Sha256BlocksShaNi(std::uint32_t* State, std::uint8_t* Block, const std::uint8_t* Input, std::size_t Count) noexcept;

} // namespace orvanta::x86
