#pragma once

// The algorithms people publish digests with that no engine here computes, and the
// names, tags and labels that mean each of them. A digest under one of these names is
// never compared under another algorithm of the same length: saying "differ" for a
// right BLAKE3 digest read as SHA-256 would be a false verdict. When an engine for one
// of them joins the registry (Registry.h), its entry leaves this list and its names
// become the engine's names there; no reader needs to change.

#include <cstddef>
#include <span>
#include <string_view>

namespace orvanta {

struct TEngineEntry;

struct TUnknownAlgorithm {
    std::string_view Name;   // as shown to people: "BLAKE3", "SHAKE256"
    std::string_view Labels; // further names, tags and labels, separated by spaces
    std::size_t DigestBytes; // 0 where the length is chosen by whoever made the digest
};

std::span<const TUnknownAlgorithm> UnknownAlgorithms() noexcept;

// The entry a name means: its display name or one of its labels, case, '-' and '_'
// ignored ("shake_256", "SHAKE-256", "xxh3", "b3sums"); nullptr when none does.
const TUnknownAlgorithm* UnknownAlgorithmCalled(std::string_view AnyName) noexcept;

// The algorithm a name means: an engine of the registry, looked for first, or one of
// those no engine computes; neither when the name means none.
struct TNamedAlgorithm {
    const TEngineEntry* Engine = nullptr;
    const TUnknownAlgorithm* Unknown = nullptr;
    explicit operator bool() const noexcept { return Engine != nullptr || Unknown != nullptr; }
};
TNamedAlgorithm AlgorithmCalled(std::string_view AnyName) noexcept;

} // namespace orvanta
