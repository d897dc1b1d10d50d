#pragma once

// Every engine class, for the tests that run on all of them.

#include "engine/Hashmd4.h"
#include "engine/Hashmd5.h"

#include <gtest/gtest.h>

namespace orvanta {

using TAllEngines = ::testing::Types<THash_md4, THash_md5>;

} // namespace orvanta
