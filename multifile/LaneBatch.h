#pragma once

// Small files digested many at a time. A thread keeps the whole content of each small
// file it reads (read to its end, and vouched for as one version, before it is kept)
// until it holds a batch; the batch then goes through the lane sets, one per algorithm,
// where enough of its files share the algorithm for the lanes to pay, and through the
// single-stream engines otherwise. Each thread has a batch of its own: nothing here is
// shared between threads.
//
// Memory: room for kMessages files of up to a piece each (32 x 256 KiB = 8 MiB of address
// space per thread at the default piece), reserved when the thread first keeps a file.
// The files of a batch lie one after the other from its start, so a batch touches only
// as many pages as its files fill, the same pages batch after batch: a run of small
// files never faults in a page per slot and file position, and what is wiped when the
// room goes back is only as far as any batch reached. Each lane set adds two blocks per
// lane (4 KiB for 32 lanes of MD5) and its states.

#include "Pieces.h"

#include "engine/DigestText.h"
#include "engine/HashEngine.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace orvanta::multifile {

// One file's whole content and where its digests go: Hex[i] for Classes[i].
struct TBatchMessage {
    const std::uint8_t* Data = nullptr;
    std::size_t Size = 0;
    std::span<const THashEngineClass* const> Classes;
    std::vector<std::string>* Hex = nullptr;
};

// A slot of a batch, handed out by Reserve for one file's read. It names the batch's run
// it belongs to, so a slot reserved before a run emptied the batch cannot be kept after.
struct TLaneSlot {
    std::size_t Index = 0;
    std::uint64_t Generation = 0;
    std::span<std::uint8_t> Space;
};

class TLaneBatch {
public:
    // As many files as the widest lane set has lanes.
    static constexpr std::size_t kMessages = 32;

    TLaneBatch(std::size_t PieceSize, THexCase Case);
    ~TLaneBatch();
    TLaneBatch(const TLaneBatch&) = delete;
    TLaneBatch& operator=(const TLaneBatch&) = delete;

    // Whether a file with these algorithms is worth keeping: some algorithm's lane set
    // pays for a full batch on this processor (never on the portable lanes, nor for
    // SHA-1 and SHA-256 on fewer than 16 lanes).
    bool Worth(std::span<const THashEngineClass* const> Classes);
    // Room for the next file, a piece long; the batch must not be Full. Bytes read there
    // and not kept must be wiped by whoever read them.
    TLaneSlot Reserve();
    // The file read into Slot is kept, Size bytes of it. Slot must be the one Reserve
    // gave last, with no Run since: anything else is a fault of the caller, refused with
    // std::logic_error, never a file recorded in the wrong slot.
    void Keep(const TLaneSlot& Slot, std::size_t Size, std::span<const THashEngineClass* const> Classes,
        std::vector<std::string>& Hex);
    bool Full() const { return FKept.size() == kMessages; }
    bool Empty() const { return FKept.empty(); }
    // Digests every kept file into its Hex, in the order of its algorithms, and empties
    // the batch.
    void Run();

    class TLanes; // a lane set of one algorithm, behind one interface

private:
    void RunAlgorithm(const THashEngineClass& Class);
    // The algorithm's lane set, made on first use; nullptr for one without lanes.
    TLanes* LanesOf(const THashEngineClass& Class);

    const std::size_t FPieceSize;
    const THexCase FCase;
    // Files lie one after the other, each starting a cache line past the line the one
    // before ended in: files of one size at page-multiple offsets would put the same
    // block offset of every lane into the same cache sets.
    struct TWipeAndFree {
        TWipeAndFree() noexcept {} // not = default: the enclosing class is incomplete here
        std::size_t Reached = 0; // bytes from the start that ever held a file
        void operator()(std::uint8_t* Data) const noexcept;
    };
    std::unique_ptr<std::uint8_t, TWipeAndFree> FSlots;
    std::size_t FFill = 0; // where the next file goes
    std::vector<TBatchMessage> FKept;
    std::uint64_t FGeneration = 0; // runs so far
    // Made on first use and kept: per algorithm, its lane set (none for algorithms
    // without lanes) and a single-stream engine.
    std::map<const THashEngineClass*, std::unique_ptr<TLanes>> FLanes;
    std::map<const THashEngineClass*, std::unique_ptr<THashEngine>> FEngines;
};

} // namespace orvanta::multifile
