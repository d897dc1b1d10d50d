#pragma once

// Built on arm64 only (ORVANTA_ENGINE_ARMV8); elsewhere these functions do not exist, so
// no dispatch can reach them by mistake.

#include <cstddef>
#include <cstdint>

namespace orvanta::arm {

// One block of SHA-1 / SHA-256 / SHA-384 and SHA-512 on the processor's SHA
// instructions. Call each only when CpuFeatures() has the matching ArmSha1, ArmSha256
// or ArmSha512.
void Sha1BlockArmv8(std::uint32_t* State, const std::uint8_t* Block) noexcept;
void Sha256BlockArmv8(std::uint32_t* State, const std::uint8_t* Block) noexcept;
void Sha512BlockArmv8(std::uint64_t* State, const std::uint8_t* Block) noexcept;

// Count whole blocks of Input, each copied through Block (which is zeroed after each),
// with the state kept in registers from the first block to the last.
void Sha1BlocksArmv8(std::uint32_t* State, std::uint8_t* Block, const std::uint8_t* Input, std::size_t Count) noexcept;
void Sha256BlocksArmv8(std::uint32_t* State, std::uint8_t* Block, const std::uint8_t* Input, std::size_t Count) noexcept;
void Sha512BlocksArmv8(std::uint64_t* State, std::uint8_t* Block, const std::uint8_t* Input, std::size_t Count) noexcept;

} // namespace orvanta::arm
