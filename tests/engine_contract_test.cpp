// The engine contract, checked the same way on every engine class: reference digests
// under every way of feeding them, the framing state, misuse, identity and wiping.

#include "EngineTestSupport.h"
#include "EngineTypes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace orvanta {
namespace {

template <class T>
class EngineContract : public ::testing::Test {
protected:
    // HashSize is in bits. The value has to be a compile-time constant because it sizes the digest
    // arrays in the tests.
    static constexpr std::size_t kDigestBytes = static_cast<std::size_t>(T::kIdentity.HashSize / 8);
    static constexpr std::size_t kBlock = T::kBlockSize;

    const TEngineFacts& Facts() const { return FactsFor(ClassOf<T>()); }

    // Feeds Message in pieces of the given sizes (the last piece takes the rest), with
    // an empty Update between pieces when asked.
    static std::string Feed(const std::string& Message, const std::vector<std::size_t>& Pieces, bool EmptyBetween)
    {
        T E;
        E.Init();
        std::size_t At = 0;
        for (std::size_t Piece : Pieces) {
            // Cut to what is left, so one list of pieces serves every length: three bytes fed as
            // 63, 1 and the rest become Updates of 3, 0 and 0 bytes.
            Piece = std::min(Piece, Message.size() - At);
            E.Update(Message.data() + At, static_cast<std::uint32_t>(Piece));
            At += Piece;
            if (EmptyBetween)
                E.Update(Message.data(), 0);
        }
        // Runs even when nothing is left, so an empty message still gets one Update, of size 0.
        E.Update(Message.data() + At, static_cast<std::uint32_t>(Message.size() - At));
        std::uint8_t Digest[kDigestBytes];
        E.Final(Digest);
        return BytesToHex(Digest, kDigestBytes);
    }
};

TYPED_TEST_SUITE(EngineContract, TAllEngines);

// The engine's own count of the message, where it keeps one: the bit count of the
// block framing, or BLAKE2's count of compressed bytes beside those waiting in Block.
// A sponge (SHA-3) keeps none.
template <class TEngine>
void ExpectCounted(const TEngine& E, std::size_t Bytes)
{
    // The requires tests pick the probe that compiles for this engine. When neither does, the
    // function checks nothing, so callers need no special case.
    if constexpr (requires { TEngineProbe::BitCount(E); }) {
        EXPECT_EQ(TEngineProbe::BitCount(E), TUint128{8} * Bytes);
    } else if constexpr (requires { TEngineProbe::Blake2Counter(E); }) {
        // Bytes still waiting in Block are not in the counter yet, so the two together make up the
        // message length.
        EXPECT_EQ(TEngineProbe::Blake2Counter(E) + TEngineProbe::BufferIndex(E), Bytes);
    }
}

TYPED_TEST(EngineContract, ReferenceDigestsUnderEveryFeeding)
{
    const auto& Cases = this->Facts().Cases;
    // Without this, an engine with no reference cases would pass by running an empty loop.
    ASSERT_FALSE(Cases.empty());
    for (const TDigestCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const std::string& M = Case.Message;
        EXPECT_EQ(this->Feed(M, {}, false), Case.Digest) << "one call";
        // The round brackets matter: they make M.size() pieces of one byte each, where braces
        // would make a list of two numbers.
        EXPECT_EQ(this->Feed(M, std::vector<std::size_t>(M.size(), 1), false), Case.Digest) << "byte by byte";
        EXPECT_EQ(this->Feed(M, std::vector<std::size_t>(M.size(), 1), true), Case.Digest) << "with empty updates";
        // Stops one byte short of a full block and then completes it with a single byte, where a
        // mistake in the buffer index would show.
        EXPECT_EQ(this->Feed(M, {this->kBlock - 1, 1}, false), Case.Digest) << "block-1, 1, rest";
        EXPECT_EQ(this->Feed(M, {this->kBlock, this->kBlock}, true), Case.Digest) << "block, block, rest";
        EXPECT_EQ(DigestHex(ClassOf<TypeParam>(), M), Case.Digest) << "UpdateFromString";

        // From a source address that is not word aligned.
        std::vector<char> Shifted(M.size() + 3);
        // An empty message is fine here: the buffer then has three bytes, and the address one past
        // its end is passed with size 0.
        std::copy(M.begin(), M.end(), Shifted.begin() + 3);
        TypeParam E;
        E.Init();
        E.Update(Shifted.data() + 3, static_cast<std::uint32_t>(M.size()));
        std::uint8_t Digest[TestFixture::kDigestBytes];
        E.Final(Digest);
        EXPECT_EQ(BytesToHex(Digest, sizeof Digest), Case.Digest) << "misaligned source";
    }
}

TYPED_TEST(EngineContract, EverySplitOfAMessageGivesTheOneCallDigest)
{
    // Two blocks and two bytes, so the splits fall before, on and after both block boundaries.
    const std::string M = PatternBytes(2 * this->kBlock + 2);
    const std::string Whole = this->Feed(M, {}, false);
    // Both ends are included, so the first piece can be empty or the whole message. Every seventh
    // split also gets empty Updates in between.
    for (std::size_t First = 0; First <= M.size(); ++First)
        ASSERT_EQ(this->Feed(M, {First}, First % 7 == 0), Whole) << "split at " << First;
    // Feed sends the remainder itself. With a block of 64, M has 130 bytes: pieces of 65 make two
    // and leave none, pieces of 64 make two and leave two bytes.
    for (std::size_t Piece = 2; Piece <= this->kBlock + 1; ++Piece)
        ASSERT_EQ(this->Feed(M, std::vector<std::size_t>(M.size() / Piece, Piece), false), Whole) << "pieces of " << Piece;
}

TYPED_TEST(EngineContract, FramingStateBetweenOperations)
{
    TypeParam E;
    EXPECT_TRUE(TEngineProbe::AllZero(E)) << "a new engine has every field zero";

    const std::string M = PatternBytes(this->kBlock + 5);
    E.Init();
    EXPECT_TRUE(TEngineProbe::Initialized(E));
    E.Update(M.data(), static_cast<std::uint32_t>(M.size()));
    // One block has been compressed, and the five bytes after it wait at the start of Block.
    EXPECT_EQ(TEngineProbe::BufferIndex(E), 5u);
    ExpectCounted(E, M.size());
    const auto& Block = TEngineProbe::Block(E);
    // Past those five bytes Block has to be zero, so nothing of the compressed block stays in the
    // buffer.
    for (std::size_t I = 0; I < Block.size(); ++I)
        ASSERT_EQ(Block[I], I < 5 ? static_cast<std::uint8_t>(M[this->kBlock + I]) : 0) << "Block[" << I << "]";

    std::uint8_t Digest[TestFixture::kDigestBytes];
    E.Final(Digest);
    EXPECT_TRUE(TEngineProbe::AllZero(E)) << "Final leaves nothing behind";

    // The same object is started again after Final, so this also shows that an engine can be
    // reused.
    E.Init();
    E.Update(M.data(), 7);
    E.Wipe();
    EXPECT_TRUE(TEngineProbe::AllZero(E)) << "Wipe leaves nothing behind";
    // A second Wipe, on an engine that isn't started, is allowed and changes nothing.
    E.Wipe();
    EXPECT_TRUE(TEngineProbe::AllZero(E));
}

TYPED_TEST(EngineContract, FeedingOrFinishingUnstartedEngineRaisesAndChangesNothing)
{
    const std::string M = "abc";
    auto ExpectRejected = [&](TypeParam& E) {
        // One byte longer than the digest, so a write just past its end would be noticed as well.
        std::uint8_t Digest[TestFixture::kDigestBytes + 1];
        std::fill(std::begin(Digest), std::end(Digest), 0xA5);
        // Size 0 has to raise too: the check for a started engine comes before any shortcut for
        // empty input.
        for (std::uint32_t Size : {0u, 3u}) {
            try {
                E.Update(M.data(), Size);
                ADD_FAILURE() << "Update(" << Size << ") did not raise";
            } catch (const EHashEngine& Error) {
                EXPECT_EQ(Error.Message(), "Hash not initialized");
            }
        }
        EXPECT_THROW(E.UpdateFromString(""), EHashEngine);
        try {
            E.Final(Digest);
            ADD_FAILURE() << "Final did not raise";
        } catch (const EHashEngine& Error) {
            EXPECT_STREQ(Error.what(), "Hash not initialized");
        }
        for (std::uint8_t B : Digest)
            ASSERT_EQ(B, 0xA5) << "Final wrote to the digest";
        EXPECT_TRUE(TEngineProbe::AllZero(E));
    };

    // The three ways to be unstarted are never started, finished and wiped. All of them must be
    // refused alike.
    TypeParam Fresh;
    ExpectRejected(Fresh);

    TypeParam Finished;
    Finished.Init();
    Finished.UpdateFromString("abc");
    std::uint8_t Digest[TestFixture::kDigestBytes];
    Finished.Final(Digest);
    ExpectRejected(Finished);

    TypeParam Wiped;
    Wiped.Init();
    Wiped.Wipe();
    ExpectRejected(Wiped);
}

TYPED_TEST(EngineContract, EmptyUpdateOnStartedEngineChangesNothing)
{
    TypeParam E;
    E.Init();
    E.UpdateFromString("ab");
    // A copy and not a reference, or the comparison at the end would hold Block against itself.
    const auto Before = TEngineProbe::Block(E);
    // A null pointer is accepted as long as the size is 0.
    E.Update(nullptr, 0);
    E.UpdateFromString("");
    ExpectCounted(E, 2);
    EXPECT_EQ(TEngineProbe::BufferIndex(E), 2u);
    EXPECT_EQ(TEngineProbe::Block(E), Before);
}

TYPED_TEST(EngineContract, InitMidMessageRestarts)
{
    const std::string Tail = PatternBytes(this->kBlock + 9, 7);
    TypeParam E;
    E.Init();
    // Three blocks and eleven bytes leave a changed chaining state, a running count and a partly
    // filled Block, all of which the second Init has to discard.
    const std::string Junk = PatternBytes(3 * this->kBlock + 11, 3);
    E.UpdateFromString(Junk);
    E.Init();
    E.UpdateFromString(Tail);
    std::uint8_t Digest[TestFixture::kDigestBytes];
    E.Final(Digest);
    EXPECT_EQ(BytesToHex(Digest, sizeof Digest), DigestHex(ClassOf<TypeParam>(), Tail));
}

TYPED_TEST(EngineContract, FinalWritesExactlyTheDigestLength)
{
    constexpr std::size_t kGuard = 16;
    // The digest goes between two guards of 16 bytes. Only the guards are checked, since a digest
    // byte may itself happen to be 0xC3.
    std::vector<std::uint8_t> Out(kGuard + TestFixture::kDigestBytes + kGuard, 0xC3);
    TypeParam E;
    E.Init();
    E.UpdateFromString("abc");
    E.Final(Out.data() + kGuard);
    for (std::size_t I = 0; I < kGuard; ++I) {
        ASSERT_EQ(Out[I], 0xC3) << "byte before the digest";
        ASSERT_EQ(Out[kGuard + TestFixture::kDigestBytes + I], 0xC3) << "byte after the digest";
    }
}

TYPED_TEST(EngineContract, IdentityFromClassReferenceAndInstance)
{
    const TEngineFacts& F = this->Facts();
    const THashEngineClass& Class = ClassOf<TypeParam>();
    EXPECT_EQ(Class.ClassId(), F.Id);
    EXPECT_EQ(Class.ClassAlgorithm(), F.Algorithm);
    EXPECT_EQ(Class.ClassHashSize(), F.HashSize);
    EXPECT_TRUE(Class.SelfTest());

    // Created without an owner, so the unique_ptr has to free it.
    std::unique_ptr<THashEngine> Made(Class.Create(nullptr));
    // Asking through the base class shows that the answers come from the engine's real type.
    const THashEngine& AsBase = *Made;
    // Compared by address: there is one class object per engine type, and an instance refers to
    // that very object.
    EXPECT_EQ(&AsBase.ClassType(), &Class);
    EXPECT_EQ(AsBase.ClassId(), F.Id);
    EXPECT_EQ(AsBase.ClassAlgorithm(), F.Algorithm);
    EXPECT_EQ(AsBase.ClassHashSize(), F.HashSize);
    EXPECT_TRUE(AsBase.SelfTest());
    EXPECT_FALSE(AsBase.IsInitialized());
}

TYPED_TEST(EngineContract, PublishedPropertyWritesAreDropped)
{
    const TEngineFacts& F = this->Facts();
    TypeParam E;
    E.SetId(F.Id + 1);
    E.SetAlgorithm("Something else");
    E.SetHashSize(8);
    // The three identity values are accepted by name and dropped, while Name is stored. A property
    // with an unknown name raises, as the last check shows.
    E.LoadProperties({{"Id", std::int32_t{-5}}, {"Algorithm", std::string("X")}, {"HashSize", std::int32_t{0}},
        {"Name", std::string("Hash_x1")}});
    EXPECT_EQ(E.Id(), F.Id);
    EXPECT_EQ(E.Algorithm(), F.Algorithm);
    EXPECT_EQ(E.HashSize(), F.HashSize);
    EXPECT_EQ(E.Name(), "Hash_x1");
    EXPECT_TRUE(TEngineProbe::AllZero(E));
    EXPECT_THROW(E.LoadProperties({{"Colour", std::int32_t{1}}}), Exception);
}

TYPED_TEST(EngineContract, DestroyingAStartedEngineWipesItsMemory)
{
    // What the destructor runs, run on a live engine, so its fields can still be read
    // (reading an object's storage after its destructor would itself be undefined).
    const std::string Secret(this->kBlock - 1, '\x5A');
    TypeParam E;
    E.Init();
    E.UpdateFromString(Secret);
    ASSERT_EQ(TEngineProbe::BufferIndex(E), Secret.size()) << "the bytes wait in Block";
    // The real destructor still runs when E goes out of scope, so the wipe has to bear being done
    // twice.
    TEngineProbe::RunDestructorWipe(E);
    EXPECT_TRUE(TEngineProbe::AllZero(E)) << "buffered message bytes or state survived destruction";
}

template <class T>
class BlockFramingCount : public ::testing::Test {
protected:
    static constexpr std::size_t kDigestBytes = static_cast<std::size_t>(T::kIdentity.HashSize / 8);
};

TYPED_TEST_SUITE(BlockFramingCount, TBlockFramingEngines);

TYPED_TEST(BlockFramingCount, BitCountCarriesOutOfItsLowWord)
{
    // One Update of 2^29 bytes is 2^32 bits: more than a 32-bit word can hold.
    const TZeroPages Zeros;
    // Stops here if the pages couldn't be mapped, because the Updates below would read from them.
    ASSERT_TRUE(Zeros.Mapped());
    constexpr std::uint32_t kBig = TZeroPages::kSize;
    TypeParam One;
    One.Init();
    One.Update(Zeros.Data(), kBig);
    EXPECT_EQ(TEngineProbe::BitCount(One), TUint128{1} << 32);

    TypeParam Pieces;
    Pieces.Init();
    // 65536 Updates, all reading the same 8192 zero bytes, add up to the same message as the
    // single large one.
    for (std::uint32_t Done = 0; Done < kBig; Done += 8192)
        Pieces.Update(Zeros.Data(), 8192);
    std::uint8_t A[TestFixture::kDigestBytes], B[TestFixture::kDigestBytes];
    One.Final(A);
    Pieces.Final(B);
    EXPECT_EQ(BytesToHex(A, sizeof A), BytesToHex(B, sizeof B));

    // Near the top of the low word: one more byte carries exactly one into the high
    // part; at the very top the whole count wraps to zero.
    using TTraits = typename TypeParam::TFramingTraits;
    constexpr int kLow = TEngineProbe::LowCountBits<TTraits>();
    constexpr int kAll = TEngineProbe::CountBits<TTraits>();
    // Shifting a 128-bit value by 128 is undefined, so the full width is handled apart from the
    // others.
    const TUint128 Mask = kAll == 128 ? ~TUint128{0} : (TUint128{1} << kAll) - 1;
    TypeParam E;
    E.Init();
    // Eight bits below the carry, so one byte reaches it: with a low word of 32 bits, 4294967288
    // becomes 4294967296. Where the low word is the whole count, Mask turns the expected value
    // into 0.
    TEngineProbe::SetBitCount(E, (TUint128{1} << kLow) - 8);
    E.UpdateFromString("x");
    EXPECT_EQ(TEngineProbe::BitCount(E), (TUint128{1} << kLow) & Mask);
    // Mask - 7 is eight below the wrap, so the next byte brings the count to exactly 0.
    TEngineProbe::SetBitCount(E, Mask - 7);
    E.UpdateFromString("y");
    EXPECT_EQ(TEngineProbe::BitCount(E), 0u);
}

TEST(EngineRegistry, EveryRegisteredEngineSelfTestsAndHasDistinctIdentity)
{
    std::vector<std::int32_t> Ids;
    for (const TEngineFacts& F : AllEngineFacts()) {
        SCOPED_TRACE(F.Algorithm);
        EXPECT_TRUE(F.Class->SelfTest());
        // Looks only among the ids of the engines before this one, so it has to come before the
        // push_back.
        EXPECT_EQ(std::count(Ids.begin(), Ids.end(), F.Id), 0);
        Ids.push_back(F.Id);
    }
    // An empty registry would otherwise pass, as the loop would check nothing.
    EXPECT_FALSE(Ids.empty());
}

} // namespace
} // namespace orvanta
