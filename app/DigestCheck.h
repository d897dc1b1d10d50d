#pragma once

// The window's algorithm list in the terms of the engine registry, which the checking
// layer (check/) speaks: comparing with pasted text and writing checksum lines work on
// registry entries, the list on its rows.

#include "FileDigestJob.h"

#include "../engine/Registry.h"

#include <string>
#include <vector>

namespace orvanta {

// The registry entry the list row runs.
const TEngineEntry& EngineOfChoice(const TAlgorithmChoice& Row);

// The list row that runs Engine.
const TAlgorithmChoice& ChoiceOfEngine(const TEngineEntry& Engine);
// The same, or nullptr for an engine the list does not offer.
const TAlgorithmChoice* FindChoiceOfEngine(const TEngineEntry& Engine) noexcept;
// What the window calls Engine: the list's item text ("SHA-2 (256)"), or the registry's
// tag for an engine outside the list.
std::string AlgorithmLabel(const TEngineEntry& Engine);
// Engine's place in the registry.
std::size_t EngineIndex(const TEngineEntry& Engine) noexcept;

// "MD4, MD5, RIPEMD-128": the item texts of Rows.
std::string ItemTexts(const std::vector<const TAlgorithmChoice*>& Rows);

} // namespace orvanta
