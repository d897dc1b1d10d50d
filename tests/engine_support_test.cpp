// Definitions of the shared engine test helpers (see EngineTestSupport.h).

#include "EngineTestSupport.h"

#include "engine/DigestText.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace orvanta {

namespace {

// Keeps one process-wide list of reference facts and hashes test messages for comparison against
// them. Registrations append to a function-local vector that the lookups read; it is built on the
// first call, so static initialisers in other source files can register in any order.
std::vector<TEngineFacts>& Registry()
{
    static std::vector<TEngineFacts> Facts;
    return Facts;
}

} // namespace

bool RegisterEngineFacts(TEngineFacts Facts)
{
    Registry().push_back(std::move(Facts));
    return true;
}

const TEngineFacts& FactsFor(const THashEngineClass& Class)
{
    // Classes match by address, and the earliest registration wins if a class was added twice.
    for (const TEngineFacts& F : Registry())
        if (F.Class == &Class)
            return F;
    throw std::logic_error("no reference digests registered for this engine class");
}

const std::vector<TEngineFacts>& AllEngineFacts()
{
    return Registry();
}

std::string PatternBytes(std::size_t N, std::uint32_t Seed)
{
    std::string Out(N, '\0');
    // Adding 1 gives seed 0 a state of 1; xorshift could never leave a zero state.
    std::uint32_t X = Seed * 2654435761u + 1;
    for (char& C : Out) {
        X ^= X << 13;
        X ^= X >> 17;
        X ^= X << 5;
        C = static_cast<char>(X >> 24);
    }
    return Out;
}

std::string DigestHex(const THashEngineClass& Class, const std::string& Message)
{
    std::unique_ptr<THashEngine> E(Class.Create(nullptr));
    E->Init();
    E->UpdateFromString(Message);
    return FinishToHex(*E);
}

} // namespace orvanta
