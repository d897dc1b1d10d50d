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

// "MD4, MD5, RIPEMD-128": the item texts of Rows.
std::string ItemTexts(const std::vector<const TAlgorithmChoice*>& Rows);

} // namespace orvanta
