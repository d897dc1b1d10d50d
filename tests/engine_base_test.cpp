// The engine base on its own: its defaults, the stream feeder's read pattern, ownership.

#include "EngineTestSupport.h"

#include "engine/Hashmd5.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace orvanta {
namespace {

// Remembers the size of every Update it is given.
class TRecordingEngine : public THashEngine {
public:
    using THashEngine::THashEngine;
    // Leaves the bytes unread and asks for no Init, so the feeder can be tested without a started
    // engine.
    void Update(const void*, std::uint32_t Size) override { Sizes.push_back(Size); }
    std::vector<std::uint32_t> Sizes;
};

// Holds Available bytes; remembers every read it is asked for.
class TRecordingStream : public TStream {
public:
    explicit TRecordingStream(std::string Data) : FData(std::move(Data)) {}
    // Gives at most what is left, and 0 once the data is used up, as a stream at its end does.
    std::uint32_t Read(void* Buffer, std::uint32_t Count) override
    {
        // Recorded before the count is cut to what is left, so Asked shows the request and not the
        // delivery.
        Asked.push_back(Count);
        // FAt grows only by what was delivered and so never passes the size: the subtraction can't
        // wrap.
        const auto Got = static_cast<std::uint32_t>(std::min<std::size_t>(Count, FData.size() - FAt));
        std::memcpy(Buffer, FData.data() + FAt, Got);
        FAt += Got;
        return Got;
    }
    // The full size, whatever has been read already.
    std::int64_t Size() override { return static_cast<std::int64_t>(FData.size()); }
    std::vector<std::uint32_t> Asked;

private:
    std::string FData;
    std::size_t FAt = 0;
};

TEST(EngineBase, AnswersDefaultsAndDoesNothing)
{
    const THashEngineClass& Class = ClassOf<THashEngine>();
    EXPECT_EQ(Class.ClassId(), -1);
    EXPECT_EQ(Class.ClassAlgorithm(), "");
    EXPECT_EQ(Class.ClassHashSize(), -1);
    EXPECT_FALSE(Class.SelfTest());

    std::unique_ptr<THashEngine> E(Class.Create(nullptr));
    // Values other than zero, so that a Final that cleared or filled the first byte would show.
    std::uint8_t Digest[4] = {1, 2, 3, 4};
    EXPECT_NO_THROW(E->Init());
    EXPECT_NO_THROW(E->Update("abc", 3));
    EXPECT_NO_THROW(E->Final(Digest));
    EXPECT_NO_THROW(E->Wipe());
    EXPECT_EQ(Digest[0], 1);
    EXPECT_FALSE(E->IsInitialized());
    EXPECT_EQ(E->Id(), -1);
    EXPECT_EQ(E->Algorithm(), "");
    EXPECT_EQ(E->HashSize(), -1);
}

TEST(EngineBase, StreamFeederReadsInChunksOf8192)
{
    struct Case {
        std::uint32_t Size;
        std::vector<std::uint32_t> Reads;
    };
    // Size 0 expects no read at all, and 8193 expects a full chunk and then a read of the single
    // byte left.
    const Case Cases[] = {
        {0, {}},
        {100, {100}},
        {8192, {8192}},
        {8193, {8192, 1}},
        {3 * 8192 + 5, {8192, 8192, 8192, 5}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Size);
        TRecordingStream Stream(PatternBytes(C.Size));
        TRecordingEngine E;
        E.UpdateFromStream(Stream, C.Size);
        EXPECT_EQ(Stream.Asked, C.Reads);
        EXPECT_EQ(E.Sizes, C.Reads) << "each read is fed as it arrived";
    }
}

TEST(EngineBase, StreamFeederFeedsShortReadsAsDelivered)
{
    const std::string Held = PatternBytes(10000);
    TRecordingStream Stream(Held);
    TRecordingEngine Recorder;
    // 32768 bytes are asked for but 10000 are held. The feeder counts down by what it asks, so it
    // makes four reads, delivering 8192, 1808, 0 and 0, and passes even the empty ones to Update.
    Recorder.UpdateFromStream(Stream, 4 * 8192);
    EXPECT_EQ(Recorder.Sizes, (std::vector<std::uint32_t>{8192, 10000 - 8192, 0, 0}));

    TRecordingStream Again(Held);
    THash_md5 E;
    E.Init();
    E.UpdateFromStream(Again, 4 * 8192);
    std::uint8_t Digest[16];
    E.Final(Digest);
    // The two empty Updates at the end leave the digest as that of the 10000 bytes held.
    EXPECT_EQ(BytesToHex(Digest, 16), DigestHex(ClassOf<THash_md5>(), Held));
}

TEST(EngineBase, FeedersOnUnstartedEngineRaiseThroughUpdate)
{
    THash_md5 E;
    TRecordingStream Empty("");
    EXPECT_NO_THROW(E.UpdateFromStream(Empty, 0)) << "no read, no Update";
    TRecordingStream Some("abc");
    EXPECT_THROW(E.UpdateFromStream(Some, 3), EHashEngine);
    EXPECT_EQ(Some.Asked, std::vector<std::uint32_t>{3}) << "the first read happens before Update raises";
    // Unlike an empty stream, an empty string still reaches Update, which raises on an engine that
    // isn't started.
    EXPECT_THROW(E.UpdateFromString(""), EHashEngine);
}

TEST(EngineBase, OwnerFreesWhatItOwns)
{
    auto Owner = std::make_unique<TComponent>();
    THashEngine* Made = ClassOf<THash_md5>().Create(Owner.get());
    auto* Other = new THash_md5(Owner.get());
    EXPECT_EQ(Made->Owner(), Owner.get());
    EXPECT_EQ(Owner->ComponentCount(), 2);
    // Started, so the owner frees an engine that is in the middle of a message.
    Made->Init();

    delete Other; // leaves the owner's list, so it is not freed twice
    EXPECT_EQ(Owner->ComponentCount(), 1);
    EXPECT_EQ(Owner->Components(0), Made);
    Owner.reset(); // frees Made; the sanitizer build reports a leak or a double free
}

TEST(EngineBase, OwnedComponentsAreDestroyedWithTheirOwner)
{
    // Static because a local class can't use the automatic variables of the function around it.
    static int Destroyed = 0;
    struct TCounted : TComponent {
        using TComponent::TComponent;
        ~TCounted() override { ++Destroyed; }
    };
    // The static outlives one run of the test, so a repeated run would otherwise start from 3.
    Destroyed = 0;
    {
        TComponent Owner;
        // Made with new and never deleted here: the owner's destructor does that.
        auto* Child = new TCounted(&Owner);
        new TCounted(Child); // owned in turn by the child
        new TCounted(&Owner);
    }
    // Two children and one grandchild: destruction has to pass down through Child.
    EXPECT_EQ(Destroyed, 3);
}

} // namespace
} // namespace orvanta
