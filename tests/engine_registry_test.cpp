// The engine registry: every engine once, its facts equal to its class's own, and the
// names people and other tools write for each algorithm resolved to the right one.

#include "EngineTypes.h"

#include "engine/Registry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace orvanta {
namespace {

template <class T>
class RegistryEntry : public ::testing::Test {};
TYPED_TEST_SUITE(RegistryEntry, TAllEngines);

// Runs once for each type in TAllEngines. The loop goes through the whole registry instead of
// stopping at the first match, so a class left out shows as Found 0 and one entered twice as Found
// 2.
TYPED_TEST(RegistryEntry, EveryEngineClassIsRegisteredOnceWithItsOwnFacts)
{
    const THashEngineClass& Class = ClassOf<TypeParam>();
    int Found = 0;
    for (const TEngineEntry& Entry : Engines()) {
        // Classes are matched by address, not by name or id, so a wrong name or id in an entry is
        // still reached and caught by the checks below.
        if (&Entry.Class() != &Class)
            continue;
        ++Found;
        EXPECT_EQ(Entry.Id, Class.ClassId());
        EXPECT_EQ(Entry.EngineName, Class.ClassAlgorithm());
        // The entry counts bytes and the class bits: 32 bytes must equal a hash size of 256.
        EXPECT_EQ(static_cast<int>(Entry.DigestBytes) * 8, Class.ClassHashSize());
    }
    EXPECT_EQ(Found, 1);
}

TEST(Registry, NamesAndIdsAreDistinct)
{
    std::set<std::string> Names;
    std::set<std::int32_t> Ids;
    for (const TEngineEntry& Entry : Engines()) {
        // insert gives false in second when the value is already in the set, which is how a
        // repeated name or id is caught.
        EXPECT_TRUE(Names.insert(std::string(Entry.Name)).second) << Entry.Name;
        EXPECT_TRUE(Ids.insert(Entry.Id).second) << Entry.Name;
        // The addresses must agree: a lookup has to return the registry's own entry, not a copy or
        // another entry of that name.
        EXPECT_EQ(&EngineNamed(Entry.Name), &Entry);
        EXPECT_TRUE(IsEngineName(Entry.Name));
    }
    // A fixed count, to be raised together with the registry when an engine is added.
    EXPECT_EQ(Engines().size(), std::size_t{18});
    EXPECT_FALSE(IsEngineName("SHA256")) << "short names are exact";
    // An unknown short name throws here, whereas EngineCalled, tested below, answers null.
    EXPECT_THROW(EngineNamed("sha3"), std::out_of_range);
}

TEST(Registry, TheWindowsListIsTheNineMarkedEntries)
{
    std::set<std::string> Marked;
    for (const TEngineEntry& Entry : Engines())
        if (Entry.InWindowList)
            Marked.insert(std::string(Entry.Name));
    // Whole sets are compared, so a missing mark fails as much as an extra one; the order of the
    // entries is not checked.
    EXPECT_EQ(Marked, (std::set<std::string>{"md4", "md5", "sha1", "sha256", "sha384", "sha512", "ripemd128",
                          "ripemd160", "tiger"}));
}

// The loose lookup, beside the exact one above: case and separators may vary, so "sha3384" finds
// sha3-384. A family name alone such as "SHA3" or "BLAKE2" finds nothing, and neither does a name
// with a trailing space.
TEST(Registry, EngineCalledAnswersToTheSpellingsInUse)
{
    const struct {
        const char* Written;
        const char* Means; // short name; empty: no engine
    } Cases[] = {
        {"sha256", "sha256"}, {"SHA256", "sha256"}, {"SHA-256", "sha256"}, {"SHA2-256", "sha256"},
        {"sha2-384", "sha384"}, {"SHA512", "sha512"}, {"SHA1", "sha1"}, {"sha-1", "sha1"}, {"MD4", "md4"},
        {"md5", "md5"}, {"RIPEMD160", "ripemd160"}, {"RIPEMD-160", "ripemd160"}, {"RMD160", "ripemd160"},
        {"RipeMD-128", "ripemd128"}, {"rmd128", "ripemd128"}, {"TIGER", "tiger"}, {"Tiger", "tiger"},
        {"tiger192", "tiger"},
        // b2sum's tags, OpenSSL's names, rhash's BLAKE2s tag, Python's and people's.
        {"BLAKE2b", "blake2b"}, {"blake2b512", "blake2b"}, {"BLAKE2B-512", "blake2b"}, {"b2", "blake2b"},
        {"BLAKE2b-256", "blake2b256"}, {"blake2b256", "blake2b256"}, {"BLAKE2b-384", "blake2b384"},
        {"BLAKE2s", "blake2s256"}, {"BLAKE2S-256", "blake2s256"}, {"blake2s256", "blake2s256"},
        {"SHA3-224", "sha3-224"}, {"sha3_256", "sha3-256"}, {"SHA3-256", "sha3-256"}, {"sha3384", "sha3-384"},
        {"SHA3-512", "sha3-512"}, {"BLAKE3", "blake3"}, {"blake3", "blake3"}, {"b3", "blake3"},
        {"", ""}, {"BLAKE2", ""}, {"BLAKE2b-160", ""}, {"SHA3", ""}, {"sha3-256 ", ""}, {"keccak-256", ""}, {"SHA", ""}, {"SHA-2", ""}, {"sha256 ", ""}, {"RMD", ""}, {"SHA224", ""}, {"sha2-256 sha-256", ""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Written);
        const TEngineEntry* Entry = EngineCalled(C.Written);
        if (*C.Means == '\0') {
            EXPECT_EQ(Entry, nullptr);
        } else {
            // Has to be an ASSERT, since the next line reads through the pointer; a null ends the
            // test and the remaining spellings are not tried.
            ASSERT_NE(Entry, nullptr);
            EXPECT_EQ(Entry->Name, C.Means);
        }
    }
}

} // namespace
} // namespace orvanta
