#include "Algorithms.h"

#include "engine/Hashmd4.h"
#include "engine/Hashmd5.h"
#include "engine/Hashsha1.h"
#include "engine/Hashsha256.h"
#include "engine/Hashsha512.h"
#include "engine/Hashripemd128.h"
#include "engine/Hashripemd160.h"
#include "engine/Hashtiger.h"

#include <array>
#include <cctype>

namespace orvanta::cli {

std::span<const TCliAlgorithm> Algorithms()
{
    // Built on first use, so the engines' class references exist by then.
    static const std::array kRows{
        //           name         tag          engine class                   claims  aliases
        TCliAlgorithm{"md4",       "MD4",       &ClassOf<THash_md4>(),       false, ""},
        TCliAlgorithm{"md5",       "MD5",       &ClassOf<THash_md5>(),       false, ""},
        TCliAlgorithm{"sha1",      "SHA1",      &ClassOf<THash_sha1>(),      true,  "sha-1"},
        TCliAlgorithm{"sha256",    "SHA256",    &ClassOf<THash_sha256>(),    true,  "sha-256"},
        TCliAlgorithm{"sha384",    "SHA384",    &ClassOf<THash_sha384>(),    true,  "sha-384"},
        TCliAlgorithm{"sha512",    "SHA512",    &ClassOf<THash_sha512>(),    true,  "sha-512"},
        TCliAlgorithm{"ripemd128", "RIPEMD128", &ClassOf<THash_ripemd128>(), false, "rmd128"},
        TCliAlgorithm{"ripemd160", "RIPEMD160", &ClassOf<THash_ripemd160>(), false, "rmd160"},
        TCliAlgorithm{"tiger",     "TIGER",     &ClassOf<THash_tiger>(),     true,  "tiger192"},
    };
    return kRows;
}

namespace {

bool SameIgnoringCase(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
        return false;
    for (std::size_t I = 0; I < A.size(); ++I) {
        if (std::tolower(static_cast<unsigned char>(A[I])) != std::tolower(static_cast<unsigned char>(B[I])))
            return false;
    }
    return true;
}

bool IsAlias(std::string_view Aliases, std::string_view Name)
{
    while (!Aliases.empty()) {
        const std::size_t End = Aliases.find(' ');
        if (SameIgnoringCase(Aliases.substr(0, End), Name))
            return true;
        if (End == std::string_view::npos)
            break;
        Aliases.remove_prefix(End + 1);
    }
    return false;
}

} // namespace

const TCliAlgorithm* FindAlgorithm(std::string_view Name)
{
    if (Name.empty())
        return nullptr;
    for (const TCliAlgorithm& Row : Algorithms()) {
        if (SameIgnoringCase(Row.Name, Name) || SameIgnoringCase(Row.Tag, Name)
            || SameIgnoringCase(Row.EngineName(), Name) || IsAlias(Row.Aliases, Name))
            return &Row;
    }
    return nullptr;
}

const TCliAlgorithm* FindByTag(std::string_view Tag)
{
    for (const TCliAlgorithm& Row : Algorithms()) {
        if (Row.Tag == Tag)
            return &Row;
    }
    return nullptr;
}

std::string AlgorithmNameList()
{
    std::string List;
    for (const TCliAlgorithm& Row : Algorithms()) {
        if (!List.empty())
            List += ", ";
        List += Row.Name;
    }
    return List;
}

} // namespace orvanta::cli
