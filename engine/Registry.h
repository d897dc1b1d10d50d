#pragma once

// Every engine class, once, with what the front ends need to offer it. The window's
// list, orvanta-sum's names, the benchmarks, the fuzz target and the tests all walk
// this table instead of naming the classes again.

#include "Hashblake2.h"
#include "Hashblake3.h"
#include "Hashmd4.h"
#include "Hashmd5.h"
#include "Hashripemd128.h"
#include "Hashripemd160.h"
#include "Hashsha1.h"
#include "Hashsha256.h"
#include "Hashsha3.h"
#include "Hashsha512.h"
#include "Hashtiger.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvanta {

struct TEngineEntry {
    // A function, not a pointer to the class object: the table is then constant data,
    // readable before any static object of the program has been constructed.
    const THashEngineClass& (*Class)();
    std::int32_t Id;             // the class's ClassId
    std::string_view EngineName; // the class's ClassAlgorithm: "SHA256", "RipeMD-160"
    std::size_t DigestBytes;     // ClassHashSize / 8
    std::string_view Name;       // short, lower case, for command lines: "sha256"
    std::string_view Tag;        // the tag of the BSD checksum form: "SHA256 (file) = ..."
    std::string_view Aliases;    // further names people write for it, separated by spaces
    bool InWindowList;           // one of the nine algorithms the window's list offers
};

namespace registry_detail {

enum class TList { Window, CommandLine };

template <class T>
consteval TEngineEntry EntryOf(std::string_view Name, std::string_view Tag, std::string_view Aliases, TList List)
{
    return {&ClassOf<T>, T::kIdentity.Id, T::kIdentity.Algorithm, static_cast<std::size_t>(T::kIdentity.HashSize / 8),
        Name, Tag, Aliases, List == TList::Window};
}

} // namespace registry_detail

// In the order the front ends list them. The window offers the first nine (Window);
// orvanta-sum offers them all. Tags are what coreutils writes with --tag (b2sum's
// "BLAKE2b" and, for -l 256, "BLAKE2b-256"; cksum's "SHA3-256"), and for BLAKE2s, which
// coreutils lacks, what rhash writes; OpenSSL's "BLAKE2B-512" and "BLAKE2S-256" are
// among the aliases (names are matched without regard to case). BLAKE3's tag is its
// name, as b3sum, which writes no BSD form, names the algorithm.
inline constexpr std::array kEngines{
    //                                         name          tag            aliases                          list
    registry_detail::EntryOf<THash_md4>(       "md4",        "MD4",         "",                              registry_detail::TList::Window),
    registry_detail::EntryOf<THash_md5>(       "md5",        "MD5",         "",                              registry_detail::TList::Window),
    registry_detail::EntryOf<THash_sha1>(      "sha1",       "SHA1",        "sha-1",                         registry_detail::TList::Window),
    registry_detail::EntryOf<THash_sha256>(    "sha256",     "SHA256",      "sha-256 sha2-256",              registry_detail::TList::Window),
    registry_detail::EntryOf<THash_sha384>(    "sha384",     "SHA384",      "sha-384 sha2-384",              registry_detail::TList::Window),
    registry_detail::EntryOf<THash_sha512>(    "sha512",     "SHA512",      "sha-512 sha2-512",              registry_detail::TList::Window),
    registry_detail::EntryOf<THash_ripemd128>( "ripemd128",  "RIPEMD128",   "rmd128 ripemd-128",             registry_detail::TList::Window),
    registry_detail::EntryOf<THash_ripemd160>( "ripemd160",  "RIPEMD160",   "rmd160 ripemd-160",             registry_detail::TList::Window),
    registry_detail::EntryOf<THash_tiger>(     "tiger",      "TIGER",       "tiger192",                      registry_detail::TList::Window),
    registry_detail::EntryOf<THash_blake2b>(   "blake2b",    "BLAKE2b",     "blake2b512 blake2b-512 b2",     registry_detail::TList::CommandLine),
    registry_detail::EntryOf<THash_blake2b256>("blake2b256", "BLAKE2b-256", "",                              registry_detail::TList::CommandLine),
    registry_detail::EntryOf<THash_blake2b384>("blake2b384", "BLAKE2b-384", "",                              registry_detail::TList::CommandLine),
    registry_detail::EntryOf<THash_blake2s256>("blake2s256", "BLAKE2s",     "blake2s blake2s-256 b2s",       registry_detail::TList::CommandLine),
    registry_detail::EntryOf<THash_sha3_224>(  "sha3-224",   "SHA3-224",    "sha3_224 sha3224",              registry_detail::TList::CommandLine),
    registry_detail::EntryOf<THash_sha3_256>(  "sha3-256",   "SHA3-256",    "sha3_256 sha3256",              registry_detail::TList::CommandLine),
    registry_detail::EntryOf<THash_sha3_384>(  "sha3-384",   "SHA3-384",    "sha3_384 sha3384",              registry_detail::TList::CommandLine),
    registry_detail::EntryOf<THash_sha3_512>(  "sha3-512",   "SHA3-512",    "sha3_512 sha3512",              registry_detail::TList::CommandLine),
    registry_detail::EntryOf<THash_blake3>(    "blake3",     "BLAKE3",      "b3",                            registry_detail::TList::CommandLine),
};

inline std::span<const TEngineEntry> Engines() noexcept
{
    return kEngines;
}

// Whether some entry's short name is Name exactly; usable in static assertions.
constexpr bool IsEngineName(std::string_view Name) noexcept
{
    for (const TEngineEntry& Entry : kEngines)
        if (Entry.Name == Name)
            return true;
    return false;
}

// The entry whose short name is Name exactly. Callers name engines from tables checked
// with IsEngineName, so an unknown name is a fault of the program.
inline const TEngineEntry& EngineNamed(std::string_view Name)
{
    for (const TEngineEntry& Entry : kEngines)
        if (Entry.Name == Name)
            return Entry;
    throw std::out_of_range("no engine is named " + std::string(Name));
}

// The entry a person's or another tool's name for an algorithm means: its short name,
// tag, engine name or one of its aliases, in any case ("SHA-256", "sha2-256", "RMD160").
// nullptr when none answers to it.
const TEngineEntry* EngineCalled(std::string_view AnyName) noexcept;

} // namespace orvanta
