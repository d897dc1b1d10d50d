#pragma once

// Every engine class, for the tests that run on all of them.

#include "engine/Hashmd4.h"
#include "engine/Hashmd5.h"
#include "engine/Hashripemd128.h"
#include "engine/Hashripemd160.h"
#include "engine/Hashsha1.h"
#include "engine/Hashsha256.h"
#include "engine/Hashsha512.h"
#include "engine/Hashtiger.h"

#include <gtest/gtest.h>

namespace orvanta {

using TAllEngines = ::testing::Types<THash_md4, THash_md5, THash_sha1, THash_sha256, THash_sha384, THash_sha512,
    THash_ripemd128, THash_ripemd160, THash_tiger>;

} // namespace orvanta
