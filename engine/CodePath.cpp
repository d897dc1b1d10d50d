#include "CodePath.h"

#include "Hashmd4.h"
#include "Hashmd5.h"
#include "Hashripemd128.h"
#include "Hashripemd160.h"
#include "Hashsha1.h"
#include "Hashsha256.h"
#include "Hashsha512.h"
#include "Hashtiger.h"
#include "lanes/LanePaths.h"

namespace orvanta {

namespace {

// The name of the path the engine's framing holds, so the answer is what runs, not
// what the processor offers; each path names itself, so nothing here depends on which
// hardware paths this architecture has.
template <class... TEngines>
std::string_view PathNameOf(const THashEngineClass& Class)
{
    std::string_view Name = "portable";
    (void)((&Class == &ClassOf<TEngines>() ? (Name = TEngines::TFramingTraits::Path().Name, true) : false) || ...);
    return Name;
}

template <class... TEngines>
std::string_view LaneNameOf(const THashEngineClass& Class)
{
    std::string_view Name;
    (void)((&Class == &ClassOf<TEngines>() ? (Name = LanePathFor<typename TEngines::TFramingTraits>().Name, true)
                                           : false)
        || ...);
    return Name;
}

} // namespace

std::string_view CodePathOf(const THashEngineClass& Class)
{
    return PathNameOf<THash_md4, THash_md5, THash_sha1, THash_sha256, THash_sha384, THash_sha512, THash_ripemd128,
        THash_ripemd160, THash_tiger>(Class);
}

std::string_view LanePathOf(const THashEngineClass& Class)
{
    // Tiger is not among them: it has no lane path.
    return LaneNameOf<THash_md4, THash_md5, THash_sha1, THash_sha256, THash_sha384, THash_sha512, THash_ripemd128,
        THash_ripemd160>(Class);
}

} // namespace orvanta
