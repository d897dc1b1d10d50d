#include "LaneSelfTest.h"

#include "../../platform/HexText.h"
#include "LaneHash.h"

#include <cstddef>
#include <cstdint>

namespace orvanta {

namespace {

template <class TEngine>
bool LanesPass()
{
    TLaneHash<TEngine> Set;
    const auto& Vectors = TEngine::kIdentity.SelfTest;
    for (std::size_t Lane = 0; Lane < Set.Lanes(); ++Lane) {
        Set.Start(Lane);
        const auto& Message = Vectors[Lane % 2].Message;
        Set.Feed(Lane, Message.data(), Message.size(), true);
    }
    bool Passed = true;
    std::uint8_t Digest[TLaneHash<TEngine>::kDigestBytes];
    for (std::size_t Lane = 0; Lane < Set.Lanes(); ++Lane) {
        while (Set.Status(Lane) != TLaneStatus::Done)
            Set.Run();
        Set.Final(Lane, Digest);
        Passed = BytesToHex(Digest, sizeof Digest) == Vectors[Lane % 2].Digest && Passed;
    }
    return Passed;
}

template <class... TEngines>
bool AnyLanesPass(const THashEngineClass& Class)
{
    bool Passed = true;
    (void)((&Class == &ClassOf<TEngines>() ? (Passed = LanesPass<TEngines>(), true) : false) || ...);
    return Passed;
}

} // namespace

bool RunLaneSelfTest(const THashEngineClass& Class)
{
    return AnyLanesPass<THash_md4, THash_md5, THash_sha1, THash_sha256, THash_sha384, THash_sha512, THash_ripemd128,
        THash_ripemd160>(Class);
}

} // namespace orvanta
