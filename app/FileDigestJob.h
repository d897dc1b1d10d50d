#pragma once

// The file digest job without any window: what the compute button runs, in a form a
// test (or another front end) can call directly.

#include "../engine/HashEngine.h"
#include "../platform/Component.h"
#include "../platform/Stream.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace orvanta {

// One row of the algorithm list: the item text the window shows, the engine class it
// runs and the digest length in bytes.
struct TAlgorithmChoice {
    std::string_view ItemText;
    const THashEngineClass* EngineClass;
    std::size_t DigestBytes;
};

// The rows in list order; the item index of the list is the row index.
std::span<const TAlgorithmChoice> AlgorithmChoices();

// The row for an item index, or nullptr when the index names no row (no item selected).
const TAlgorithmChoice* AlgorithmChoiceAt(int ItemIndex);

enum class TFileDigestStatus {
    Ok,
    OpenFailed, // shown as "Unable to open file"
    ReadFailed, // shown as "Unable to read file": never a digest of part of a file
};

struct TFileDigestResult {
    TFileDigestStatus Status = TFileDigestStatus::Ok;
    std::string DigestText; // upper-case hex; empty unless Status is Ok
};

// Digests Stream from its position to its end with a new engine of EngineClass owned by
// Owner. When the stream cannot vouch that what it delivered was all of its data (a
// read failed, the file changed while it was read) the result is ReadFailed with no text.
TFileDigestResult DigestStream(
    const THashEngineClass& EngineClass, std::size_t DigestBytes, TStream& Stream, TComponent* Owner);

// Opens FileName for reading with sharing denied and digests it as DigestStream does.
// A file that cannot be opened, is locked by another process or is open for writing in
// one (where the system grants a read lease) gives OpenFailed; no engine is made then.
TFileDigestResult ComputeFileDigestText(
    const THashEngineClass& EngineClass, std::size_t DigestBytes, const std::string& FileName, TComponent* Owner);

} // namespace orvanta
