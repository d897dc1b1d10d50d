#pragma once

#include <cstddef>
#include <cstdint>

namespace orvanta::x86 {

// One block of SHA-512 whose message schedule runs two words at a time in vector
// registers (AVX-512VL rotates), beside the scalar rounds. Call it only when
// Sha512VectorBuilt() and CpuFeatures().Avx512Vl are both true: elsewhere it does nothing.
bool Sha512VectorBuilt() noexcept;
void Sha512BlockAvx512(std::uint64_t* State, const std::uint8_t* Block) noexcept;
// Count whole blocks of Input, each copied through Block and Block zeroed after each.
void Sha512BlocksAvx512(
    std::uint64_t* State, std::uint8_t* Block, const std::uint8_t* Input, std::size_t Count) noexcept;

} // namespace orvanta::x86
