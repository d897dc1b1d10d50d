#pragma once

#include "../HashEngine.h"

namespace orvanta {

// The class's two self-test vectors through its lane path, in every lane at once (the
// two alternating from lane to lane), each lane's digest checked against the vector's:
// what --self-test runs besides the engine's own self-test. True for an algorithm that
// has no lane path (Tiger).
bool RunLaneSelfTest(const THashEngineClass& Class);

} // namespace orvanta
