#pragma once

// Built on x86-64 only (ORVANTA_ENGINE_SHANI); elsewhere these functions do not exist,
// so no dispatch can reach them by mistake.

#include <cstddef>
#include <cstdint>

namespace orvanta::x86 {

// One block of SHA-1 / SHA-256 with the processor's SHA instructions. Call them only
// when CpuFeatures().ShaNi is true.
void Sha1BlockShaNi(std::uint32_t* State, const std::uint8_t* Block) noexcept;
void Sha256BlockShaNi(std::uint32_t* State, const std::uint8_t* Block) noexcept;

// Count whole blocks of Input, each copied through Block (which is zeroed after each),
// with the state kept in registers from the first block to the last.
void Sha1BlocksShaNi(std::uint32_t* State, std::uint8_t* Block, const std::uint8_t* Input, std::size_t Count) noexcept;
void Sha256BlocksShaNi(std::uint32_t* State, std::uint8_t* Block, const std::uint8_t* Input, std::size_t Count) noexcept;

} // namespace orvanta::x86
