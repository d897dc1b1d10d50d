#pragma once

// Other libraries' implementations of our algorithms, for the benchmark and the
// differential tests only: the product never links them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvanta::peers {

// One running digest in a peer library.
class TPeerDigest {
public:
    virtual ~TPeerDigest() = default;
    virtual void Update(const std::uint8_t* Data, std::size_t Size) = 0;
    // Upper-case hex, in the byte order our engines' Final writes.
    virtual std::string FinalHex() = 0;
};

struct TPeer {
    std::string Library; // "OpenSSL", "Crypto++" or "libb2"
    std::unique_ptr<TPeerDigest> (*Make)(const std::string& Algorithm);
};

// The peers that implement the algorithm named as our engines name it ("MD4", "SHA256",
// "RipeMD-160", "Tiger", ...); empty when none does.
std::vector<TPeer> PeersFor(const std::string& Algorithm);

} // namespace orvanta::peers
