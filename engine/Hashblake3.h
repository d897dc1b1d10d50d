#pragma once

// BLAKE3, unkeyed hash mode, 256-bit output (what b3sum prints). The message is cut into
// 1 KiB chunks, each hashed on its own from the key in 64-byte blocks (the first block
// flagged CHUNK_START, the last CHUNK_END, every block carrying the chunk's index); the
// chunks' chaining values are then paired up in a binary tree (PARENT nodes, left
// subtrees as large as possible powers of two) and the topmost node, chunk or parent,
// is compressed once more with ROOT. Since the root must know it is the root, the last
// chunk of the message is held back until Final, as BLAKE2 holds its last block back.
//
// The many independent chunks are what makes BLAKE3 fast: a run of whole chunks goes
// through the chosen path's Many function, which compresses 4, 8 or 16 of them side by
// side in vector registers, then their parents the same way, level by level.

#include "../platform/SecureZero.h"
#include "EngineClass.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace orvanta {

namespace blake3 {

inline constexpr std::size_t kBlockSize = 64;
inline constexpr std::size_t kChunkSize = 1024;
inline constexpr std::size_t kBlocksPerChunk = kChunkSize / kBlockSize;
inline constexpr std::size_t kCvBytes = 32;

// Domain flags of the compression (unkeyed hashing needs the first four).
inline constexpr std::uint8_t kChunkStart = 1;
inline constexpr std::uint8_t kChunkEnd = 2;
inline constexpr std::uint8_t kParent = 4;
inline constexpr std::uint8_t kRoot = 8;

// The SHA-256 initial values: the key of unkeyed hashing, and the constants of the
// state's third row.
inline constexpr std::array<std::uint32_t, 8> kIv{
    0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A, 0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};

// The order in which round R takes the message words: round 0 in order, each later
// round the one before permuted.
inline constexpr std::array<std::array<std::uint8_t, 16>, 7> kSchedule = [] {
    constexpr std::uint8_t kPermutation[16] = {2, 6, 3, 10, 7, 0, 4, 13, 1, 11, 12, 5, 9, 14, 15, 8};
    std::array<std::array<std::uint8_t, 16>, 7> S{};
    for (std::uint8_t I = 0; I < 16; ++I)
        S[0][I] = I;
    for (std::size_t R = 1; R < 7; ++R)
        for (std::size_t I = 0; I < 16; ++I)
            S[R][I] = S[R - 1][kPermutation[I]];
    return S;
}();

// The compression function on one block: Cv is the chaining value in, Out the 16 words
// of the state after the rounds, the first half already folded with the second (the
// chaining value out, and the root's first 32 bytes of output).
void Compress(const std::uint32_t* Cv, const std::uint8_t* Block, std::uint32_t BlockLength, std::uint64_t Counter,
    std::uint8_t Flags, std::uint32_t* Out) noexcept;

// Count inputs of Blocks whole blocks each, Inputs[I] the first byte of input I, hashed
// side by side from Key: block B of every input is compressed with Flags, plus
// FlagsStart when B is the first and FlagsEnd when it is the last, and with the counter
// Counter (+ I when IncrementCounter). Input I's chaining value is written, as 32
// little-endian bytes, to Out + 32 I. Whole chunks: 16 blocks, counter at the first
// chunk's index, incremented, CHUNK_START and CHUNK_END; parents: one block of two
// chaining values, counter 0, PARENT.
using TManyFunction = void (*)(const std::uint8_t* const* Inputs, std::size_t Count, std::size_t Blocks,
    const std::uint32_t* Key, std::uint64_t Counter, bool IncrementCounter, std::uint8_t Flags,
    std::uint8_t FlagsStart, std::uint8_t FlagsEnd, std::uint8_t* Out) noexcept;

// A code path: its Many function, how many inputs it takes side by side, its name.
struct TPath {
    TManyFunction Many;
    std::size_t Lanes;
    const char* Name;
};

// The portable Many: each input after the other, on the portable compression.
void PortableMany(const std::uint8_t* const* Inputs, std::size_t Count, std::size_t Blocks, const std::uint32_t* Key,
    std::uint64_t Counter, bool IncrementCounter, std::uint8_t Flags, std::uint8_t FlagsStart, std::uint8_t FlagsEnd,
    std::uint8_t* Out) noexcept;

} // namespace blake3

struct TBlake3Traits {
    static constexpr std::size_t kBlockSize = blake3::kBlockSize;
    // The path the engine runs: the best of Paths(), chosen at the first use and kept.
    static const blake3::TPath& Path() noexcept;
    // Every path this build has and this processor runs, best first, the portable one
    // last, for tests that hold each against the portable one.
    static std::span<const blake3::TPath> Paths() noexcept;
};

class TBlake3Hash : public THashEngine {
public:
    using TFramingTraits = TBlake3Traits;
    using TState = std::array<std::uint32_t, 8>;
    static constexpr std::size_t kBlockSize = blake3::kBlockSize;
    // Chaining values waiting for their right sibling: one per set bit of the count of
    // chunks, so 54 hold the tree of the largest message a 64-bit counter of bytes does.
    static constexpr std::size_t kMaxStack = 54;
    // The most chunks hashed as one subtree: 64 KiB of input, 4 KiB of chaining values
    // on the stack of the call.
    static constexpr std::size_t kMaxSubtreeChunks = 64;
    // The most chunks SubtreeCv hashes side by side before it merges: a 256 KiB piece of
    // a file, 16 KiB of chaining values on the stack of the call.
    static constexpr std::size_t kMaxWideSubtreeChunks = 256;

    explicit TBlake3Hash(TComponent* AOwner = nullptr) : THashEngine(AOwner) {}
    ~TBlake3Hash() override { WipeOnDestruction(); }

    void Wipe() override;
    void Update(const void* Buffer, std::uint32_t Size) override;

    // A whole subtree of the message hashed apart from the engine, so that other threads
    // may hash the pieces of one message side by side and the engine only merges them in
    // order. The chaining value of Chunks whole chunks (a power of two) from Data, the
    // first of them chunk ChunkIndex of the message, which Chunks divides; 32 bytes to Out.
    // It reads only the key and the code path, which stay as they are from Init to Final
    // or Wipe, so any thread may call it while another feeds this engine.
    void SubtreeCv(const std::uint8_t* Data, std::uint64_t ChunkIndex, std::size_t Chunks,
        std::uint8_t* Out) const noexcept;
    // What Update would do with the next Chunks chunks, given the chaining value
    // SubtreeCv computed of them, when more input is known to follow them: the message
    // so far must end where such a subtree starts (a whole number of them fed, the last
    // chunk perhaps held back). False, with nothing done, when it does not (or the
    // engine was not started); the caller then feeds the bytes instead.
    bool PushSubtree(const std::uint8_t* Cv, std::size_t Chunks) noexcept;

protected:
    friend struct TEngineProbe;

    void Start(const TState& KeyWords);
    void Finish(void* Digest, std::size_t DigestBytes);

    void WipeOnDestruction() noexcept
    {
        if (Initialized)
            TBlake3Hash::Wipe();
    }

private:
    std::size_t ChunkLength() const noexcept { return BlocksCompressed * kBlockSize + BufferIndex; }
    // Up to the rest of the chunk under way; its last block stays in Block.
    void FeedChunk(const std::uint8_t* Input, std::size_t Size) noexcept;
    // The chunk under way is whole and more follows: its chaining value joins the tree.
    void CloseChunk() noexcept;
    // Count whole chunks from Input, none of them the message's last.
    void HashWholeChunks(const std::uint8_t* Input, std::size_t Count) noexcept;
    // Adds the chaining value of the subtree that ends at chunk ChunkCounter, then pairs
    // up finished siblings. More input is known to follow, so none of them is the root.
    void PushCv(const std::uint32_t* Cv) noexcept;

    const blake3::TPath* Path = nullptr; // which code path, not secret
    TState Key{};
    TState ChunkCv{};
    std::uint64_t ChunkCounter = 0;    // index of the chunk under way = chunks done
    std::uint32_t BlocksCompressed = 0; // blocks of the chunk under way compressed
    std::uint32_t BufferIndex = 0;      // 0 to 64: a full block may wait here
    std::uint32_t StackSize = 0;
    std::array<std::uint8_t, kBlockSize> Block{};
    std::array<TState, kMaxStack> Stack{};
};

// The standard test input of Length bytes: byte I is I % 251.
template <std::size_t Length>
inline constexpr std::array<char, Length> kBlake3TestInput = [] {
    std::array<char, Length> Bytes{};
    for (std::size_t I = 0; I < Length; ++I)
        Bytes[I] = static_cast<char>(I % 251);
    return Bytes;
}();

// BLAKE3-256, what b3sum prints by default. The second self-test vector, 31 chunks, goes
// through the vector path: 30 whole chunks as subtrees of 16, 8, 4 and 2 side by side,
// their parents, and the last chunk on its own.
class THash_blake3 final : public THashEngineOf<THash_blake3, TBlake3Hash> {
public:
    using THashEngineOf::THashEngineOf;

    static constexpr TEngineIdentity kIdentity{39, "BLAKE3", 256,
        {{{"abc", "6437B3AC38465133FFB63B75273A8DB548C558465D79DB03FD359C6CD5BD9D85"},
            {std::string_view(kBlake3TestInput<31744>.data(), 31744),
                "62B6960E1A44BCC1EB1A611A8D6235B6B4B78F32E7ABC4FB4C6CDCCE94895C47"}}}};
    static constexpr TState kInitialState = blake3::kIv;
};

} // namespace orvanta
