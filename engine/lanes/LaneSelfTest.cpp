/*
 * Hashes known messages through a class's lane path: all lanes are started and fed first, then run
 * to completion and compared with the expected digests.
 */
#include "LaneSelfTest.h"

#include "../../platform/HexText.h"
#include "LaneEngines.h"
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
        // Neighbouring lanes get different messages, so swapping their data changes the digests.
        const auto& Message = Vectors[Lane % 2].Message;
        Set.Feed(Lane, Message.data(), Message.size(), true);
    }
    bool Passed = true;
    std::uint8_t Digest[TLaneHash<TEngine>::kDigestBytes];
    for (std::size_t Lane = 0; Lane < Set.Lanes(); ++Lane) {
        while (Set.Status(Lane) != TLaneStatus::Done)
            Set.Run();
        Set.Final(Lane, Digest);
        // Once false, Passed stays false through later matches.
        Passed = BytesToHex(Digest, sizeof Digest) == Vectors[Lane % 2].Digest && Passed;
    }
    return Passed;
}

} // namespace

bool RunLaneSelfTest(const THashEngineClass& Class)
{
    // Remains true if the lambda is never called, as without a lane path.
    bool Passed = true;
    WithLaneEngine(Class, [&Passed]<class TEngine>() { Passed = LanesPass<TEngine>(); });
    return Passed;
}

} // namespace orvanta
