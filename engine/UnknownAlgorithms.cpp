#include "UnknownAlgorithms.h"

#include "Registry.h"

#include <array>

namespace orvanta {

namespace {

// BLAKE2b of 256, 384 and 512 bits, BLAKE2s-256, SHA3-224 to SHA3-512 and BLAKE3 are
// engines now. "BLAKE2" alone does not say which of BLAKE2b and BLAKE2s, nor "SHA-3" which
// length (and Keccak-256 is not SHA3-256), so those names are still never compared.
constexpr std::array kUnknown{
    TUnknownAlgorithm{"BLAKE2", "", 0},
    TUnknownAlgorithm{"SHA-224", "sha224 sha2-224 sha224sum sha224sums", 28},
    TUnknownAlgorithm{"SHA-512/224", "sha512/224 sha512-224 sha2-512/224", 28},
    TUnknownAlgorithm{"SHA-512/256", "sha512/256 sha512-256 sha2-512/256", 32},
    TUnknownAlgorithm{"SHA-3", "sha3 keccak keccak256 keccak-256", 0},
    TUnknownAlgorithm{"SHAKE128", "shake-128", 0},
    TUnknownAlgorithm{"SHAKE256", "shake-256 shake", 0},
    TUnknownAlgorithm{"CRC32", "crc crc-32 crc32b cksum", 4},
    TUnknownAlgorithm{"CRC32C", "crc-32c", 4},
    TUnknownAlgorithm{"xxHash", "xxh32 xxh64 xxh3 xxh3-64 xxh3-128 xxh128 xxhsum xxh64sum xxh128sum", 0},
    TUnknownAlgorithm{"SM3", "sm3sum", 32},
    TUnknownAlgorithm{"GOST", "gost94 gost-94 gost12 gost12-256 gost12-512 gost2012 streebog streebog256 streebog512", 0},
    TUnknownAlgorithm{"Whirlpool", "whirlpoolsum", 64},
    TUnknownAlgorithm{"MD2", "md2sum", 16},
    TUnknownAlgorithm{"RIPEMD-256", "ripemd256 rmd256", 32},
    TUnknownAlgorithm{"RIPEMD-320", "ripemd320 rmd320", 40},
    TUnknownAlgorithm{"Tiger2", "tiger2-192", 24},
    TUnknownAlgorithm{"HAS-160", "has160", 20},
};

// Names are ASCII; the C library's tolower would also answer to the user's locale.
constexpr char Lower(char C) noexcept
{
    return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

// Equal with case, '-' and '_' ignored: "SHA3_256", "sha3-256" and "SHA3256" alike.
bool SameLoosely(std::string_view A, std::string_view B) noexcept
{
    const auto Skip = [](std::string_view& S) {
        while (!S.empty() && (S.front() == '-' || S.front() == '_'))
            S.remove_prefix(1);
    };
    for (;;) {
        Skip(A);
        Skip(B);
        if (A.empty() || B.empty())
            return A.empty() && B.empty();
        if (Lower(A.front()) != Lower(B.front()))
            return false;
        A.remove_prefix(1);
        B.remove_prefix(1);
    }
}

bool IsLabel(std::string_view Labels, std::string_view Name) noexcept
{
    while (!Labels.empty()) {
        const std::size_t End = Labels.find(' ');
        if (SameLoosely(Labels.substr(0, End), Name))
            return true;
        if (End == std::string_view::npos)
            break;
        Labels.remove_prefix(End + 1);
    }
    return false;
}

} // namespace

std::span<const TUnknownAlgorithm> UnknownAlgorithms() noexcept
{
    return kUnknown;
}

const TUnknownAlgorithm* UnknownAlgorithmCalled(std::string_view AnyName) noexcept
{
    if (AnyName.empty())
        return nullptr;
    for (const TUnknownAlgorithm& Entry : kUnknown)
        if (SameLoosely(Entry.Name, AnyName) || IsLabel(Entry.Labels, AnyName))
            return &Entry;
    return nullptr;
}

TNamedAlgorithm AlgorithmCalled(std::string_view AnyName) noexcept
{
    if (const TEngineEntry* Entry = EngineCalled(AnyName))
        return {Entry, nullptr};
    return {nullptr, UnknownAlgorithmCalled(AnyName)};
}

} // namespace orvanta
