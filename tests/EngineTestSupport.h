#pragma once

// Shared pieces of the engine tests: a view of the engines' fields, the registry of
// reference digests that each algorithm's test file fills, and small helpers.

#include "engine/BlockFraming.h"
#include "engine/EngineClass.h"
#include "engine/Hashblake2.h"
#include "engine/Hashblake3.h"
#include "engine/Hashsha3.h"
#include "platform/HexText.h"

#include <cstdint>
#include <sys/mman.h>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvanta {

__extension__ typedef unsigned __int128 TUint128;

// 2^29 zero bytes, that is 2^32 bits: one Update of them carries the bit count out of a
// 32-bit word. Mapped, not allocated, so the pages cost nothing until read; unmapped
// when the object goes, whichever way the test leaves.
class TZeroPages {
public:
    static constexpr std::uint32_t kSize = 1u << 29;
    TZeroPages() : Pages(::mmap(nullptr, kSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {}
    ~TZeroPages()
    {
        if (Mapped())
            ::munmap(Pages, kSize);
    }
    TZeroPages(const TZeroPages&) = delete;
    TZeroPages& operator=(const TZeroPages&) = delete;
    bool Mapped() const { return Pages != MAP_FAILED; }
    const void* Data() const { return Pages; }

private:
    void* Pages;
};

// Reads and sets the framing fields of any engine built on TBlockHash, TBlake2Hash,
// TSha3Hash or TBlake3Hash. All keep BufferIndex, State (BLAKE3: the chunk's) and Block; only the first two count
// the message (BitCount, Blake2Counter), a sponge does not.
struct TEngineProbe {
    static bool Initialized(const THashEngine& E) { return E.Initialized; }

    template <class Traits>
    static void RunDestructorWipe(TBlockHash<Traits>& E) { E.WipeOnDestruction(); }

    template <class Traits>
    static std::uint32_t BufferIndex(const TBlockHash<Traits>& E) { return E.BufferIndex; }
    template <class Traits>
    static const auto& State(const TBlockHash<Traits>& E) { return E.State; }
    template <class Traits>
    static const auto& Block(const TBlockHash<Traits>& E) { return E.Block; }
    template <class Traits>
    static const typename Traits::TCounter& Counter(const TBlockHash<Traits>& E) { return E; }

    // The bit count as one number, whatever fields hold it.
    template <class Traits>
    static TUint128 BitCount(const TBlockHash<Traits>& E)
    {
        const auto& C = Counter(E);
        if constexpr (std::is_same_v<typename Traits::TCounter, TBitCountOne64>)
            return C.BitCount;
        else
            return (TUint128{C.BitCountHi} << (8 * sizeof C.BitCountLo)) | C.BitCountLo;
    }
    template <class Traits>
    static void SetBitCount(TBlockHash<Traits>& E, TUint128 Bits)
    {
        typename Traits::TCounter& C = E;
        if constexpr (std::is_same_v<typename Traits::TCounter, TBitCountOne64>) {
            C.BitCount = static_cast<std::uint64_t>(Bits);
        } else {
            using TLow = decltype(C.BitCountLo);
            C.BitCountLo = static_cast<TLow>(Bits);
            C.BitCountHi = static_cast<TLow>(Bits >> (8 * sizeof(TLow)));
        }
    }
    // Width in bits of the low count word: where the first carry happens.
    template <class Traits>
    static constexpr int LowCountBits()
    {
        if constexpr (std::is_same_v<typename Traits::TCounter, TBitCountOne64>)
            return 64;
        else
            return 8 * static_cast<int>(sizeof(std::declval<typename Traits::TCounter&>().BitCountLo));
    }
    // Width in bits of the whole count: it wraps there.
    template <class Traits>
    static constexpr int CountBits() { return 8 * static_cast<int>(sizeof(typename Traits::TCounter)); }

    template <class Traits>
    static bool AllZero(const TBlockHash<Traits>& E)
    {
        return AllZeroFields(E) && BitCount(E) == 0;
    }

    template <class Traits>
    static void RunDestructorWipe(TBlake2Hash<Traits>& E) { E.WipeOnDestruction(); }
    template <class Traits>
    static std::uint32_t BufferIndex(const TBlake2Hash<Traits>& E) { return E.BufferIndex; }
    template <class Traits>
    static const auto& State(const TBlake2Hash<Traits>& E) { return E.State; }
    template <class Traits>
    static const auto& Block(const TBlake2Hash<Traits>& E) { return E.Block; }
    // The bytes compressed so far, as one number: low word, then high word.
    template <class Traits>
    static TUint128 Blake2Counter(const TBlake2Hash<Traits>& E)
    {
        return (TUint128{E.Counter[1]} << (8 * sizeof(E.Counter[0]))) | E.Counter[0];
    }
    template <class Traits>
    static void SetBlake2Counter(TBlake2Hash<Traits>& E, TUint128 Bytes)
    {
        using TWord = typename Traits::TWord;
        E.Counter[0] = static_cast<TWord>(Bytes);
        E.Counter[1] = static_cast<TWord>(Bytes >> (8 * sizeof(TWord)));
    }
    template <class Traits>
    static bool AllZero(const TBlake2Hash<Traits>& E)
    {
        return AllZeroFields(E) && E.Counter[0] == 0 && E.Counter[1] == 0;
    }

    template <class Traits>
    static void RunDestructorWipe(TSha3Hash<Traits>& E) { E.WipeOnDestruction(); }
    template <class Traits>
    static std::uint32_t BufferIndex(const TSha3Hash<Traits>& E) { return E.BufferIndex; }
    template <class Traits>
    static const auto& State(const TSha3Hash<Traits>& E) { return E.State; }
    template <class Traits>
    static const auto& Block(const TSha3Hash<Traits>& E) { return E.Block; }
    template <class Traits>
    static bool AllZero(const TSha3Hash<Traits>& E) { return AllZeroFields(E); }

    static void RunDestructorWipe(TBlake3Hash& E) { E.WipeOnDestruction(); }
    static std::uint32_t BufferIndex(const TBlake3Hash& E) { return E.BufferIndex; }
    static const auto& State(const TBlake3Hash& E) { return E.ChunkCv; }
    static const auto& Block(const TBlake3Hash& E) { return E.Block; }
    static bool AllZero(const TBlake3Hash& E)
    {
        const auto Zero = [](const auto& Words) {
            for (auto W : Words)
                if (W != 0)
                    return false;
            return true;
        };
        for (const auto& Cv : E.Stack)
            if (!Zero(Cv))
                return false;
        return !E.Initialized && Zero(E.ChunkCv) && Zero(E.Block) && E.BufferIndex == 0 && Zero(E.Key)
            && E.ChunkCounter == 0 && E.BlocksCompressed == 0 && E.StackSize == 0;
    }
    // Runs a started BLAKE3 engine on Path instead of the one it chose.
    static void SetBlake3Path(TBlake3Hash& E, const blake3::TPath& Path) { E.Path = &Path; }
    // The chunks done and the subtrees waiting for a right sibling, one per set bit.
    static std::uint64_t Blake3Chunks(const TBlake3Hash& E) { return E.ChunkCounter; }
    static std::uint32_t Blake3StackSize(const TBlake3Hash& E) { return E.StackSize; }

private:
    template <class TEngine>
    static bool AllZeroFields(const TEngine& E)
    {
        for (auto W : E.State)
            if (W != 0)
                return false;
        for (auto B : E.Block)
            if (B != 0)
                return false;
        return E.BufferIndex == 0 && !E.Initialized;
    }
};

// A reference digest: a message and the digest, as upper-case hex in Final's byte order.
struct TDigestCase {
    std::string Name;
    std::string Message;
    std::string Digest;
};

// What an algorithm's test file states about one engine class.
struct TEngineFacts {
    const THashEngineClass* Class;
    std::int32_t Id;
    std::string Algorithm;
    std::int32_t HashSize;
    std::vector<TDigestCase> Cases;
};

// Each algorithm's test file registers its facts at start-up:
//   const bool kRegistered = RegisterEngineFacts({&ClassOf<THash_md5>(), 16, "MD5", 128, {...}});
bool RegisterEngineFacts(TEngineFacts Facts);
const TEngineFacts& FactsFor(const THashEngineClass& Class);
const std::vector<TEngineFacts>& AllEngineFacts();

inline std::string Repeat(char C, std::size_t N) { return std::string(N, C); }

// Deterministic bytes that are not a repeating pattern of period below 256.
std::string PatternBytes(std::size_t N, std::uint32_t Seed = 1);

// One-shot digest of Message with a fresh engine of the class.
std::string DigestHex(const THashEngineClass& Class, const std::string& Message);

} // namespace orvanta
