#pragma once

// Finishing an engine into hex text, the one way every front end does it.
//
// What is wiped: everything that holds message bytes or the state derived from them
// (the engine, which Final wipes; read buffers, by their owner when it lets them go,
// not after every read, which would cost a pass over memory per piece). The
// digest is the program's output, shown and printed in the clear, so its text is not a
// secret and is not wiped; the byte buffer Final writes into is, as a temporary
// that should not outlive the call.

#include "HashEngine.h"

#include <string>

namespace orvanta {

enum class THexCase { Upper, Lower };

// Final on a started engine (which wipes it) and the digest as two hex digits per
// byte, in buffer order. Throws EHashEngine for an engine that was not started.
std::string FinishToHex(THashEngine& Engine, THexCase Case = THexCase::Upper);

// A digest already finished (by a lane set, say) as the same text.
std::string DigestToHex(const void* Digest, std::size_t Size, THexCase Case);

} // namespace orvanta
