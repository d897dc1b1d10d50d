/*
 * Passes SHA-3 absorbing to an assembly routine with C linkage, the state going as a bare pointer.
 */
#include "Sha3Bmi.h"

// In Sha3Bmi.S.
extern "C" void orvanta_keccak_absorb_bmi(
    std::uint64_t* State, const std::uint8_t* Input, std::size_t Count, std::size_t RateWords) noexcept;

namespace orvanta::x86 {

void Sha3AbsorbBmi(std::array<std::uint64_t, 25>& Lanes, const std::uint8_t* Input, std::size_t Count,
    std::size_t RateWords) noexcept
{
    // Input must hold Count * RateWords * 8 bytes: 2 blocks of 17 words take 272.
    orvanta_keccak_absorb_bmi(Lanes.data(), Input, Count, RateWords);
}

} // namespace orvanta::x86
