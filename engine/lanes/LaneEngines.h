#pragma once

// The engines that have a lane path, listed once. Whatever picks an algorithm's lanes by
// its class (the self-test, the code-path report, orvanta-sum's batches) asks here, so a
// new lane algorithm is added in one place and cannot be left out of one of them.

#include "../EngineClass.h"
#include "../Hashmd4.h"
#include "../Hashmd5.h"
#include "../Hashripemd128.h"
#include "../Hashripemd160.h"
#include "../Hashsha1.h"
#include "../Hashsha256.h"
#include "../Hashsha512.h"

namespace orvanta {

// Calls Do.template operator()<TEngine>() for the engine of TEngines whose class Class
// is; false, and no call, when none is.
template <class... TEngines, class TDo>
bool WithEngineOf(const THashEngineClass& Class, TDo&& Do)
{
    return ((&Class == &ClassOf<TEngines>() ? (Do.template operator()<TEngines>(), true) : false) || ...);
}

// The same over the engines with a lane path (all but Tiger, whose table look-ups do
// not vectorise).
template <class TDo>
bool WithLaneEngine(const THashEngineClass& Class, TDo&& Do)
{
    return WithEngineOf<THash_md4, THash_md5, THash_sha1, THash_sha256, THash_sha384, THash_sha512, THash_ripemd128,
        THash_ripemd160>(Class, Do);
}

} // namespace orvanta
