#pragma once

// The algorithms orvanta-sum offers: the engine registry's rows with what only the
// command line adds, and everything else (names accepted by -a, --list, --self-test,
// which algorithm a check line means) is read from them.

#include "engine/HashEngine.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::cli {

struct TCliAlgorithm {
    std::string_view Name; // what -a takes and --list shows first: "sha256"
    std::string_view Tag; // the BSD form's tag: "SHA256 (file) = ..."
    const THashEngineClass* EngineClass;
    std::string_view Aliases; // further accepted names, separated by spaces

    std::size_t DigestBytes() const { return static_cast<std::size_t>(EngineClass->ClassHashSize() / 8); }
    std::string EngineName() const { return EngineClass->ClassAlgorithm(); }
};

// The rows, in the order --list shows them.
std::span<const TCliAlgorithm> Algorithms();

// The row a name means: its name, tag, engine name or an alias, in any case. nullptr
// when no row answers to it.
const TCliAlgorithm* FindAlgorithm(std::string_view Name);

// What runs when -a is not given.
inline constexpr std::string_view kDefaultAlgorithm = "sha256";

// "md4, md5, sha256": every row's name, for messages.
std::string AlgorithmNameList();

// The engine class of each row, in the same order: what the reading of files works on.
// Rows and classes are one to one, so a digest's place in the one list gives its row
// in the other.
std::vector<const THashEngineClass*> EngineClassesOf(std::span<const TCliAlgorithm* const> Rows);

} // namespace orvanta::cli
