/*
 * Puts three hash libraries behind one interface, so that a digest can be computed by each under
 * the same algorithm name. PeersFor tries the name on each library and returns a factory for those
 * that know it; the caller passes that same name to Make, feeds the new object through Update and
 * ends it with FinalHex. Names are matched exactly, case included, and an unknown one gives null,
 * not an exception. OpenSSL's providers and fetched digests are the one state shared between
 * calls, set up at the first lookup.
 */
#include "Peers.h"

// Must come before the Crypto++ headers: without it they do not offer MD4 and MD5 under
// CryptoPP::Weak, the names MakeCryptopp uses.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <crypto++/md4.h>
#include <crypto++/md5.h>
#include <crypto++/ripemd.h>
#include <crypto++/sha.h>
#include <crypto++/tiger.h>

#include <blake2.h>

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <map>
#include <stdexcept>

namespace orvanta::peers {

namespace {

std::string Hex(const unsigned char* Data, std::size_t Size)
{
    // Each byte gives two digits, high half first: 0x3C is 3 and 12, so "3C".
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string Out;
    for (std::size_t I = 0; I < Size; ++I) {
        Out.push_back(kDigits[Data[I] >> 4]);
        Out.push_back(kDigits[Data[I] & 15]);
    }
    return Out;
}

class TOpenSslDigest final : public TPeerDigest {
public:
    explicit TOpenSslDigest(const EVP_MD* Md) : FCtx(EVP_MD_CTX_new())
    {
        if (FCtx == nullptr || EVP_DigestInit_ex(FCtx, Md, nullptr) != 1)
            throw std::runtime_error("OpenSSL digest init failed");
    }
    ~TOpenSslDigest() override { EVP_MD_CTX_free(FCtx); }
    void Update(const std::uint8_t* Data, std::size_t Size) override { EVP_DigestUpdate(FCtx, Data, Size); }
    std::string FinalHex() override
    {
        // Room for the longest digest OpenSSL has; Len receives the real length, so MD5 yields 16
        // bytes and 32 digits. The context cannot take more data after this without a new init.
        unsigned char Out[EVP_MAX_MD_SIZE];
        unsigned int Len = 0;
        EVP_DigestFinal_ex(FCtx, Out, &Len);
        return Hex(Out, Len);
    }

private:
    EVP_MD_CTX* FCtx;
};

// The providers and fetched digests live as long as the process and are handed back
// at exit, so leak checkers see nothing of ours.
class TOpenSslLibrary {
public:
    TOpenSslLibrary()
    {
        // MD4 and RIPEMD-160 may live in the legacy provider; loading one provider
        // explicitly means the default one must be loaded too.
        FLegacy = OSSL_PROVIDER_load(nullptr, "legacy");
        FDefault = OSSL_PROVIDER_load(nullptr, "default");
    }
    ~TOpenSslLibrary()
    {
        // Fetched digests go back before the providers that implement them are unloaded.
        for (auto& Entry : FFetched)
            EVP_MD_free(Entry.second);
        if (FLegacy != nullptr)
            OSSL_PROVIDER_unload(FLegacy);
        if (FDefault != nullptr)
            OSSL_PROVIDER_unload(FDefault);
    }
    const EVP_MD* Md(const std::string& Algorithm)
    {
        // Our names on the left, OpenSSL's on the right; they differ for RipeMD-160 and in the
        // case of BLAKE2. A name not listed here is never asked of OpenSSL.
        static const std::map<std::string, std::string> kNames{{"MD4", "MD4"}, {"MD5", "MD5"}, {"SHA1", "SHA1"},
            {"SHA256", "SHA256"}, {"SHA384", "SHA384"}, {"SHA512", "SHA512"}, {"RipeMD-160", "RIPEMD160"},
            {"BLAKE2b-512", "BLAKE2B-512"}, {"BLAKE2s-256", "BLAKE2S-256"}, {"SHA3-224", "SHA3-224"},
            {"SHA3-256", "SHA3-256"}, {"SHA3-384", "SHA3-384"}, {"SHA3-512", "SHA3-512"}};
        const auto Name = kNames.find(Algorithm);
        if (Name == kNames.end())
            return nullptr;
        // A reference into the map, so the fetch below fills the cache itself. A failed fetch
        // leaves null there and is tried again at the next call. The map keeps ownership: callers
        // must not free what they get.
        EVP_MD*& Fetched = FFetched[Algorithm];
        if (Fetched == nullptr)
            Fetched = EVP_MD_fetch(nullptr, Name->second.c_str(), nullptr);
        return Fetched;
    }

private:
    OSSL_PROVIDER* FLegacy = nullptr;
    OSSL_PROVIDER* FDefault = nullptr;
    std::map<std::string, EVP_MD*> FFetched;
};

const EVP_MD* OpenSslMd(const std::string& Algorithm)
{
    static TOpenSslLibrary Library;
    return Library.Md(Algorithm);
}

template <class H>
class TCryptoppDigest final : public TPeerDigest {
public:
    void Update(const std::uint8_t* Data, std::size_t Size) override { FHash.Update(Data, Size); }
    std::string FinalHex() override
    {
        // The size is a constant of the hash class, so the buffer fits exactly: 24 bytes for
        // Tiger, 48 digits.
        unsigned char Out[H::DIGESTSIZE];
        FHash.Final(Out);
        return Hex(Out, sizeof Out);
    }

private:
    H FHash;
};

std::unique_ptr<TPeerDigest> MakeCryptopp(const std::string& Algorithm)
{
    if (Algorithm == "MD4")
        return std::make_unique<TCryptoppDigest<CryptoPP::Weak::MD4>>();
    if (Algorithm == "MD5")
        return std::make_unique<TCryptoppDigest<CryptoPP::Weak::MD5>>();
    if (Algorithm == "SHA1")
        return std::make_unique<TCryptoppDigest<CryptoPP::SHA1>>();
    if (Algorithm == "SHA256")
        return std::make_unique<TCryptoppDigest<CryptoPP::SHA256>>();
    if (Algorithm == "SHA384")
        return std::make_unique<TCryptoppDigest<CryptoPP::SHA384>>();
    if (Algorithm == "SHA512")
        return std::make_unique<TCryptoppDigest<CryptoPP::SHA512>>();
    if (Algorithm == "RipeMD-128")
        return std::make_unique<TCryptoppDigest<CryptoPP::RIPEMD128>>();
    if (Algorithm == "RipeMD-160")
        return std::make_unique<TCryptoppDigest<CryptoPP::RIPEMD160>>();
    if (Algorithm == "Tiger")
        return std::make_unique<TCryptoppDigest<CryptoPP::Tiger>>();
    return nullptr;
}

// libb2, the BLAKE2 authors' library: the one peer here whose BLAKE2b takes any digest
// length, as b2sum -l does.
template <class TState, int (*Init)(TState*, std::size_t), int (*Feed)(TState*, const std::uint8_t*, std::size_t),
    int (*Finish)(TState*, std::uint8_t*, std::size_t)>
class TLibb2Digest final : public TPeerDigest {
public:
    explicit TLibb2Digest(std::size_t DigestBytes) : FBytes(DigestBytes)
    {
        // The length is part of BLAKE2's starting state, so a 32-byte BLAKE2b digest is not the
        // first half of the 64-byte one and has to be asked for here.
        if (Init(&FState, DigestBytes) != 0)
            throw std::runtime_error("libb2 init failed");
    }
    void Update(const std::uint8_t* Data, std::size_t Size) override { Feed(&FState, Data, Size); }
    std::string FinalHex() override
    {
        // 64 bytes is BLAKE2b's longest digest and covers BLAKE2s too; FBytes, the length given to
        // Init, says how many are used.
        std::uint8_t Out[64];
        Finish(&FState, Out, FBytes);
        return Hex(Out, FBytes);
    }

private:
    TState FState;
    std::size_t FBytes;
};

using TLibb2b = TLibb2Digest<blake2b_state, blake2b_init, blake2b_update, blake2b_final>;
using TLibb2s = TLibb2Digest<blake2s_state, blake2s_init, blake2s_update, blake2s_final>;

std::unique_ptr<TPeerDigest> MakeLibb2(const std::string& Algorithm)
{
    // The argument is the digest length in bytes, the name's number divided by 8: 384 bits are 48
    // bytes.
    if (Algorithm == "BLAKE2b-512")
        return std::make_unique<TLibb2b>(64);
    if (Algorithm == "BLAKE2b-384")
        return std::make_unique<TLibb2b>(48);
    if (Algorithm == "BLAKE2b-256")
        return std::make_unique<TLibb2b>(32);
    if (Algorithm == "BLAKE2s-256")
        return std::make_unique<TLibb2s>(32);
    return nullptr;
}

std::unique_ptr<TPeerDigest> MakeOpenSsl(const std::string& Algorithm)
{
    const EVP_MD* Md = OpenSslMd(Algorithm);
    return Md == nullptr ? nullptr : std::make_unique<TOpenSslDigest>(Md);
}

} // namespace

std::vector<TPeer> PeersFor(const std::string& Algorithm)
{
    std::vector<TPeer> Peers;
    // Crypto++ and libb2 are probed by making a digest and dropping it, OpenSSL by its cached
    // lookup. BLAKE2b-512 can give OpenSSL and libb2, BLAKE2b-256 libb2 alone.
    if (OpenSslMd(Algorithm) != nullptr)
        Peers.push_back({"OpenSSL", MakeOpenSsl});
    if (MakeCryptopp(Algorithm) != nullptr)
        Peers.push_back({"Crypto++", MakeCryptopp});
    if (MakeLibb2(Algorithm) != nullptr)
        Peers.push_back({"libb2", MakeLibb2});
    return Peers;
}

} // namespace orvanta::peers
