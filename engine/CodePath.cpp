#include "CodePath.h"

#include "Hashblake2.h"
#include "Hashblake3.h"
#include "Hashsha3.h"
#include "Hashtiger.h"
#include "lanes/LaneEngines.h"
#include "lanes/LanePaths.h"

namespace orvanta {

// The name of the path the engine's framing holds, so the answer is what runs, not
// what the processor offers; each path names itself, so nothing here depends on which
// hardware paths this architecture has.
std::string_view CodePathOf(const THashEngineClass& Class)
{
    std::string_view Name = "portable";
    const auto Take = [&Name]<class TEngine>() { Name = TEngine::TFramingTraits::Path().Name; };
    if (!WithLaneEngine(Class, Take) && !WithEngineOf<THash_tiger>(Class, Take)
        && !WithEngineOf<THash_blake3>(Class, Take))
        WithEngineOf<THash_blake2b, THash_blake2b256, THash_blake2b384, THash_blake2s256, THash_sha3_224,
            THash_sha3_256, THash_sha3_384, THash_sha3_512>(Class, Take);
    return Name;
}

std::string_view LanePathOf(const THashEngineClass& Class)
{
    // Empty for Tiger, which has no lane path.
    std::string_view Name;
    WithLaneEngine(Class, [&Name]<class TEngine>() { Name = LanePathFor<typename TEngine::TFramingTraits>().Name; });
    return Name;
}

} // namespace orvanta
