#pragma once

// Every engine class, for the tests that run on all of them.

#include "engine/Hashblake2.h"
#include "engine/Hashblake3.h"
#include "engine/Hashmd4.h"
#include "engine/Hashmd5.h"
#include "engine/Hashripemd128.h"
#include "engine/Hashripemd160.h"
#include "engine/Hashsha1.h"
#include "engine/Hashsha256.h"
#include "engine/Hashsha3.h"
#include "engine/Hashsha512.h"
#include "engine/Hashtiger.h"

#include <gtest/gtest.h>

namespace orvanta {

using TAllEngines = ::testing::Types<THash_md4, THash_md5, THash_sha1, THash_sha256, THash_sha384, THash_sha512,
    THash_ripemd128, THash_ripemd160, THash_tiger, THash_blake2b, THash_blake2b256, THash_blake2b384, THash_blake2s256,
    THash_sha3_224, THash_sha3_256, THash_sha3_384, THash_sha3_512, THash_blake3>;

// The engines on the shared block framing (BlockFraming.h): a padded length field
// whose bit count the framing tests probe.
using TBlockFramingEngines = ::testing::Types<THash_md4, THash_md5, THash_sha1, THash_sha256, THash_sha384,
    THash_sha512, THash_ripemd128, THash_ripemd160, THash_tiger>;

} // namespace orvanta
