#include "Hashblake3.h"

#include "ByteOrder.h"
#include "PathList.h"

#if defined(ORVANTA_ENGINE_X86) || defined(ORVANTA_ENGINE_ARMV8)
#include "CpuFeatures.h"
#endif
#if defined(ORVANTA_ENGINE_X86)
#include "x86/Blake3Lanes.h"
#endif
#if defined(ORVANTA_ENGINE_ARMV8)
#include "arm/Blake3Neon.h"
#endif

#include <algorithm>
#include <bit>
#include <cstring>

namespace orvanta {

namespace blake3 {

namespace {

// The mixing function, BLAKE2s's with two message words.
[[gnu::always_inline]] inline void G(std::uint32_t& A, std::uint32_t& B, std::uint32_t& C, std::uint32_t& D,
    std::uint32_t X, std::uint32_t Y) noexcept
{
    A = A + B + X;
    D = std::rotr(D ^ A, 16);
    C = C + D;
    B = std::rotr(B ^ C, 12);
    A = A + B + Y;
    D = std::rotr(D ^ A, 8);
    C = C + D;
    B = std::rotr(B ^ C, 7);
}

} // namespace

void Compress(const std::uint32_t* Cv, const std::uint8_t* Block, std::uint32_t BlockLength, std::uint64_t Counter,
    std::uint8_t Flags, std::uint32_t* Out) noexcept
{
    std::uint32_t M[16];
    for (int I = 0; I < 16; ++I)
        M[I] = LoadWord<std::uint32_t, TByteOrder::LittleEndian>(Block + 4 * I);
    std::uint32_t V[16] = {Cv[0], Cv[1], Cv[2], Cv[3], Cv[4], Cv[5], Cv[6], Cv[7], kIv[0], kIv[1], kIv[2], kIv[3],
        static_cast<std::uint32_t>(Counter), static_cast<std::uint32_t>(Counter >> 32), BlockLength, Flags};
    for (const auto& S : kSchedule) {
        G(V[0], V[4], V[8], V[12], M[S[0]], M[S[1]]);
        G(V[1], V[5], V[9], V[13], M[S[2]], M[S[3]]);
        G(V[2], V[6], V[10], V[14], M[S[4]], M[S[5]]);
        G(V[3], V[7], V[11], V[15], M[S[6]], M[S[7]]);
        G(V[0], V[5], V[10], V[15], M[S[8]], M[S[9]]);
        G(V[1], V[6], V[11], V[12], M[S[10]], M[S[11]]);
        G(V[2], V[7], V[8], V[13], M[S[12]], M[S[13]]);
        G(V[3], V[4], V[9], V[14], M[S[14]], M[S[15]]);
    }
    // Out may be Cv: each Cv[I] is read before Out[I] is written.
    for (int I = 0; I < 8; ++I) {
        Out[I + 8] = V[I + 8] ^ Cv[I];
        Out[I] = V[I] ^ V[I + 8];
    }
    // The message words are the block in another form.
    SecureZeroObject(M);
    SecureZeroObject(V);
}

void PortableMany(const std::uint8_t* const* Inputs, std::size_t Count, std::size_t Blocks, const std::uint32_t* Key,
    std::uint64_t Counter, bool IncrementCounter, std::uint8_t Flags, std::uint8_t FlagsStart, std::uint8_t FlagsEnd,
    std::uint8_t* Out) noexcept
{
    std::uint32_t State[16];
    for (std::size_t I = 0; I < Count; ++I, Out += kCvBytes) {
        std::copy(Key, Key + 8, State);
        const std::uint64_t InputCounter = Counter + (IncrementCounter ? I : 0);
        for (std::size_t B = 0; B < Blocks; ++B) {
            const std::uint8_t BlockFlags = static_cast<std::uint8_t>(
                Flags | (B == 0 ? FlagsStart : 0) | (B + 1 == Blocks ? FlagsEnd : 0));
            Compress(State, Inputs[I] + B * kBlockSize, kBlockSize, InputCounter, BlockFlags, State);
        }
        for (int W = 0; W < 8; ++W)
            StoreWord<std::uint32_t, TByteOrder::LittleEndian>(Out + 4 * W, State[W]);
    }
    SecureZeroObject(State);
}

namespace {

using TPathList = orvanta::TPathList<TPath, 4>;

// The paths this build has and the processor offers; with ORVANTA_CPU=portable there
// are none. The portable path comes last, always.
TPathList RunnablePaths() noexcept
{
    TPathList List;
#if defined(ORVANTA_ENGINE_X86)
    if (CpuFeatures().Avx512Vl)
        List.Add({x86::Blake3ManyAvx512, 32, "AVX-512, 32 chunks"});
    if (CpuFeatures().Avx2)
        List.Add({x86::Blake3ManyAvx2, 8, "AVX2, 8 chunks"});
#endif
#if defined(ORVANTA_ENGINE_ARMV8)
    // Advanced SIMD is part of every arm64 processor; ORVANTA_CPU=portable still leaves it.
    if (CpuChoice().value_or(TCpuChoice::Native) != TCpuChoice::Portable)
        List.Add({arm::Blake3ManyNeon, 4, "NEON, 4 chunks"});
#endif
    List.Add({PortableMany, 1, "portable"});
    return List;
}

} // namespace

} // namespace blake3

std::span<const blake3::TPath> TBlake3Traits::Paths() noexcept
{
    static const blake3::TPathList kPaths = blake3::RunnablePaths();
    return {kPaths.Paths.data(), kPaths.Count};
}

const blake3::TPath& TBlake3Traits::Path() noexcept
{
    static const blake3::TPath kPath = Paths().front();
    return kPath;
}

void TBlake3Hash::Wipe()
{
    SecureZeroObject(Key);
    SecureZeroObject(ChunkCv);
    ChunkCounter = 0;
    BlocksCompressed = 0;
    BufferIndex = 0;
    StackSize = 0;
    SecureZeroObject(Block);
    SecureZeroObject(Stack);
    Initialized = false;
}

void TBlake3Hash::Start(const TState& KeyWords)
{
    Wipe();
    // Chosen here, not at construction, so a test may set another path after Init.
    Path = &TBlake3Traits::Path();
    Key = KeyWords;
    ChunkCv = KeyWords;
    Initialized = true;
}

void TBlake3Hash::Update(const void* Buffer, std::uint32_t Size)
{
    if (!Initialized)
        throw EHashEngine();
    const auto* Input = static_cast<const std::uint8_t*>(Buffer);
    std::size_t Left = Size;
    while (Left > 0) {
        // A byte after a whole chunk has arrived: that chunk was not the last.
        if (ChunkLength() == blake3::kChunkSize)
            CloseChunk();
        // Whole chunks side by side, all but the last of this input, which may be the
        // message's last and waits in the chunk state.
        if (ChunkLength() == 0 && Left > blake3::kChunkSize) {
            const std::size_t Whole = (Left - 1) / blake3::kChunkSize;
            HashWholeChunks(Input, Whole);
            Input += Whole * blake3::kChunkSize;
            Left -= Whole * blake3::kChunkSize;
        }
        const std::size_t Take = std::min(Left, blake3::kChunkSize - ChunkLength());
        FeedChunk(Input, Take);
        Input += Take;
        Left -= Take;
    }
}

void TBlake3Hash::FeedChunk(const std::uint8_t* Input, std::size_t Size) noexcept
{
    // A block is compressed only once a byte after it has arrived: the chunk's last
    // block, even a full one, waits in Block for its CHUNK_END.
    std::uint32_t Out[16];
    const auto CompressFrom = [&](const std::uint8_t* From) {
        const std::uint8_t Flags = BlocksCompressed == 0 ? blake3::kChunkStart : 0;
        blake3::Compress(ChunkCv.data(), From, blake3::kBlockSize, ChunkCounter, Flags, Out);
        std::copy(Out, Out + 8, ChunkCv.begin());
        ++BlocksCompressed;
    };
    if (BufferIndex > 0 && Size > kBlockSize - BufferIndex) {
        const std::size_t Fill = kBlockSize - BufferIndex;
        std::memcpy(Block.data() + BufferIndex, Input, Fill);
        Input += Fill;
        Size -= Fill;
        CompressFrom(Block.data());
        // Block is read again by later calls, so a plain fill is never optimised away.
        Block.fill(0);
        BufferIndex = 0;
    }
    if (BufferIndex == 0)
        for (; Size > kBlockSize; Input += kBlockSize, Size -= kBlockSize)
            CompressFrom(Input);
    std::memcpy(Block.data() + BufferIndex, Input, Size);
    BufferIndex += static_cast<std::uint32_t>(Size);
    SecureZeroObject(Out);
}

void TBlake3Hash::CloseChunk() noexcept
{
    std::uint32_t Out[16];
    const std::uint8_t Flags = blake3::kChunkEnd | (BlocksCompressed == 0 ? blake3::kChunkStart : 0);
    blake3::Compress(ChunkCv.data(), Block.data(), BufferIndex, ChunkCounter, Flags, Out);
    ++ChunkCounter;
    PushCv(Out);
    SecureZeroObject(Out);
    ChunkCv = Key;
    BlocksCompressed = 0;
    BufferIndex = 0;
    Block.fill(0);
}

namespace {

// The chaining value, as 32 bytes to Out, of Chunks whole chunks from Input (a power of
// two, at most Wide), the first of them chunk Counter, which Chunks divides: the chunks
// side by side, then their parents a level at a time, each level's pairs side by side.
template <std::size_t Wide>
void WholeSubtree(const blake3::TPath& Path, const std::uint32_t* Key, const std::uint8_t* Input,
    std::uint64_t Counter, std::size_t Chunks, std::uint8_t* Out) noexcept
{
    const std::uint8_t* Inputs[Wide] = {};
    std::uint8_t Cvs[2][Wide * blake3::kCvBytes];
    for (std::size_t I = 0; I < Chunks; ++I)
        Inputs[I] = Input + I * blake3::kChunkSize;
    Path.Many(Inputs, Chunks, blake3::kBlocksPerChunk, Key, Counter, true, 0, blake3::kChunkStart, blake3::kChunkEnd,
        Cvs[0]);
    int Level = 0;
    for (std::size_t Nodes = Chunks; Nodes > 1; Nodes /= 2, Level ^= 1) {
        for (std::size_t I = 0; I < Nodes / 2; ++I)
            Inputs[I] = Cvs[Level] + 2 * I * blake3::kCvBytes;
        Path.Many(Inputs, Nodes / 2, 1, Key, 0, false, blake3::kParent, 0, 0, Cvs[Level ^ 1]);
    }
    std::memcpy(Out, Cvs[Level], blake3::kCvBytes);
    SecureZeroObject(Cvs);
}

} // namespace

void TBlake3Hash::HashWholeChunks(const std::uint8_t* Input, std::size_t Count) noexcept
{
    std::uint8_t Bytes[blake3::kCvBytes];
    while (Count > 0) {
        // The largest subtree that starts here: a power of two of chunks, whose first
        // chunk's index it divides, as the tree's left subtrees are.
        std::size_t Chunks = std::bit_floor(std::min(Count, kMaxSubtreeChunks));
        while (ChunkCounter % Chunks != 0)
            Chunks /= 2;
        WholeSubtree<kMaxSubtreeChunks>(*Path, Key.data(), Input, ChunkCounter, Chunks, Bytes);
        std::uint32_t Cv[8];
        for (int W = 0; W < 8; ++W)
            Cv[W] = LoadWord<std::uint32_t, TByteOrder::LittleEndian>(Bytes + 4 * W);
        ChunkCounter += Chunks;
        PushCv(Cv);
        SecureZeroObject(Cv);
        Input += Chunks * blake3::kChunkSize;
        Count -= Chunks;
    }
    SecureZeroObject(Bytes);
}

void TBlake3Hash::SubtreeCv(
    const std::uint8_t* Data, std::uint64_t ChunkIndex, std::size_t Chunks, std::uint8_t* Out) const noexcept
{
    if (Chunks <= kMaxWideSubtreeChunks) {
        WholeSubtree<kMaxWideSubtreeChunks>(*Path, Key.data(), Data, ChunkIndex, Chunks, Out);
        return;
    }
    // Larger: subtrees of the widest size merged on a stack of their own, as PushCv
    // merges the message's, one subtree per set bit of the count done; Chunks is a power
    // of two, so one is left at the end.
    std::uint8_t Merged[kMaxStack * blake3::kCvBytes];
    std::size_t Depth = 0;
    std::uint32_t Parent[16];
    for (std::uint64_t Done = 0; Done < Chunks;) {
        WholeSubtree<kMaxWideSubtreeChunks>(*Path, Key.data(), Data + Done * blake3::kChunkSize, ChunkIndex + Done,
            kMaxWideSubtreeChunks, Merged + Depth * blake3::kCvBytes);
        ++Depth;
        Done += kMaxWideSubtreeChunks;
        while (Depth > static_cast<std::size_t>(std::popcount(Done / kMaxWideSubtreeChunks))) {
            // The two topmost lie side by side: they are the parent's block.
            std::uint8_t* const Left = Merged + (Depth - 2) * blake3::kCvBytes;
            blake3::Compress(Key.data(), Left, blake3::kBlockSize, 0, blake3::kParent, Parent);
            for (int W = 0; W < 8; ++W)
                StoreWord<std::uint32_t, TByteOrder::LittleEndian>(Left + 4 * W, Parent[W]);
            --Depth;
        }
    }
    std::memcpy(Out, Merged, blake3::kCvBytes);
    SecureZeroObject(Parent);
    SecureZeroObject(Merged);
}

bool TBlake3Hash::PushSubtree(const std::uint8_t* Cv, std::size_t Chunks) noexcept
{
    if (!Initialized || !std::has_single_bit(Chunks))
        return false;
    // A chunk held back whole was not the message's last after all: it closes first, as
    // Update would close it on the next byte.
    const std::size_t Length = ChunkLength();
    if (Length != 0 && Length != blake3::kChunkSize)
        return false;
    if ((ChunkCounter + (Length != 0 ? 1 : 0)) % Chunks != 0)
        return false;
    if (Length != 0)
        CloseChunk();
    std::uint32_t Words[8];
    for (int W = 0; W < 8; ++W)
        Words[W] = LoadWord<std::uint32_t, TByteOrder::LittleEndian>(Cv + 4 * W);
    ChunkCounter += Chunks;
    PushCv(Words);
    SecureZeroObject(Words);
    return true;
}

void TBlake3Hash::PushCv(const std::uint32_t* Cv) noexcept
{
    std::copy(Cv, Cv + 8, Stack[StackSize].begin());
    ++StackSize;
    // The stack holds one subtree per set bit of the chunks done, largest first; each
    // carry of that count is two equal subtrees becoming their parent.
    std::uint8_t Pair[blake3::kBlockSize];
    std::uint32_t Out[16];
    while (StackSize > static_cast<std::uint32_t>(std::popcount(ChunkCounter))) {
        for (int W = 0; W < 8; ++W) {
            StoreWord<std::uint32_t, TByteOrder::LittleEndian>(Pair + 4 * W, Stack[StackSize - 2][W]);
            StoreWord<std::uint32_t, TByteOrder::LittleEndian>(Pair + 32 + 4 * W, Stack[StackSize - 1][W]);
        }
        blake3::Compress(Key.data(), Pair, blake3::kBlockSize, 0, blake3::kParent, Out);
        std::copy(Out, Out + 8, Stack[StackSize - 2].begin());
        Stack[StackSize - 1].fill(0);
        --StackSize;
    }
    SecureZeroObject(Pair);
    SecureZeroObject(Out);
}

void TBlake3Hash::Finish(void* Digest, std::size_t DigestBytes)
{
    if (!Initialized)
        throw EHashEngine();
    // The chunk under way is the message's last; with nothing on the stack it is the
    // root itself, else the stack's subtrees are its left siblings, from the nearest
    // up, and the last parent is the root. The rest of Block is zero: the padding.
    std::uint32_t Out[16];
    const bool Alone = StackSize == 0;
    std::uint8_t Flags = blake3::kChunkEnd | (BlocksCompressed == 0 ? blake3::kChunkStart : 0);
    blake3::Compress(ChunkCv.data(), Block.data(), BufferIndex, ChunkCounter, Alone ? Flags | blake3::kRoot : Flags, Out);
    std::uint8_t Pair[blake3::kBlockSize];
    for (std::uint32_t I = StackSize; I-- > 0;) {
        for (int W = 0; W < 8; ++W) {
            StoreWord<std::uint32_t, TByteOrder::LittleEndian>(Pair + 4 * W, Stack[I][W]);
            StoreWord<std::uint32_t, TByteOrder::LittleEndian>(Pair + 32 + 4 * W, Out[W]);
        }
        Flags = I == 0 ? blake3::kParent | blake3::kRoot : blake3::kParent;
        blake3::Compress(Key.data(), Pair, blake3::kBlockSize, 0, Flags, Out);
    }
    auto* Bytes = static_cast<std::uint8_t*>(Digest);
    std::uint8_t Word[4];
    for (std::size_t Done = 0, W = 0; Done < DigestBytes; Done += 4, ++W) {
        StoreWord<std::uint32_t, TByteOrder::LittleEndian>(Word, Out[W]);
        std::memcpy(Bytes + Done, Word, std::min<std::size_t>(4, DigestBytes - Done));
    }
    SecureZeroObject(Word);
    SecureZeroObject(Pair);
    SecureZeroObject(Out);
    Wipe();
}

} // namespace orvanta
