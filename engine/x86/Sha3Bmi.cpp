#include "Sha3Bmi.h"

#include "../../platform/SecureZero.h"

// In Sha3Bmi.S.
extern "C" void orvanta_keccak_f1600_bmi(std::uint64_t* State, std::uint64_t* Scratch) noexcept;

namespace orvanta::x86 {

void KeccakF1600Bmi(std::array<std::uint64_t, 25>& Lanes) noexcept
{
    // Every other round lands here: lanes that may hold message bytes.
    std::uint64_t Scratch[25];
    orvanta_keccak_f1600_bmi(Lanes.data(), Scratch);
    SecureZeroObject(Scratch);
}

} // namespace orvanta::x86
