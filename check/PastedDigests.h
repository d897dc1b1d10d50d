#pragma once

// What a person pastes to compare with a file's digest: a digest from a web page, a
// checksum file, a block of labelled lines, a table, a signed message. Reading it gives
// either one sentence saying why there is nothing to compare, or the claims it makes
// about the file and the engines whose digests of the file decide them (computed in one
// read); judging then gives the verdict. Plain C++: the window passes text and names in
// and shows what comes back.
//
// Every reading of hex groups is tried: as one digest, as a digest and a file name, as
// several digests (one per line, or per blank-separated group as long as a digest). A
// claim holds when one of its readings matches; a wrong reading matching by chance is
// negligible, so this never says "match" falsely, and a right digest never "differs"
// because it was split or wrapped. A digest whose label or tag names an algorithm no
// engine here computes (UnknownAlgorithms.h) is never compared under another one.
//
// These rules are for pasted text only: orvanta-sum -c reads lines as coreutils does
// (ChecksumText.h).

#include "engine/Registry.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

// One digest a reading offers, and every engine that may have made it: the one a label
// or tag names, or each engine of its length.
struct TPastedDigest {
    std::string Hex; // digits as written, no separators
    std::vector<const TEngineEntry*> Candidates;
};

// One way to read a claim: digests that must all match.
using TPastedReading = std::vector<TPastedDigest>;

// What one line, or one block of lines, says about the file.
struct TPastedClaim {
    std::vector<TPastedReading> Readings; // the likeliest first; the claim holds when one matches
};

// Claims that stand or fall together: those naming one file, or those naming none.
struct TPastedGroup {
    std::vector<TPastedClaim> Claims;
    std::string OtherName; // the file these lines name, when it is not the chosen one
};

struct TPastedDigests {
    // Not empty: nothing to compare, and why (one sentence). Groups is then empty.
    std::string Problem;
    // The verdict is "match" when every claim of one group holds. Lines naming the chosen
    // file make one group (one per path, when they give several); otherwise every file
    // named makes one, and the lines naming none another.
    std::vector<TPastedGroup> Groups;
    // Algorithms no engine here has, named by lines that were not compared.
    std::vector<std::string> Unchecked;
    bool Signed = false; // the text came inside an OpenPGP signed-message armour
    // What the verdict says besides, whatever it is (a list's signature, checked).
    std::vector<std::string> Notes;
    std::string BaseName;
    const TEngineEntry* Chosen = nullptr;

    // The engines whose digests of the file the verdict needs, in registry order.
    std::vector<const TEngineEntry*> Needed() const;
};

// Text: what was pasted, UTF-8. BaseName: the chosen file's name without its folder, raw
// bytes (compared as bytes, never decoded). Chosen: the algorithm the window's list is
// on, shown when nothing matches and it was tried.
TPastedDigests ReadPastedDigests(std::string_view Text, std::string_view BaseName, const TEngineEntry& Chosen);

// Only the signed text of an OpenPGP signed message: the armour's headers left out,
// dash-escaped lines restored, nothing before or after the signed part; nullopt when
// Text is no such message. The signature is not checked here.
std::optional<std::string> SignedText(std::string_view Text);

struct TVerdictSection {
    const TEngineEntry* Engine = nullptr;
    std::string Title;   // "SHA-2 (256) of dl.iso"
    std::string Aligned; // AlignedDigests(file's digest, pasted digest)
    bool Match = false;
};

struct TPastedVerdict {
    bool Match = false;
    std::string Headline; // "The digests match" or "The digests differ"
    // The engine whose digest the window should show: the one that matched (the chosen
    // one when it did), else the chosen one when it was tried, else the first tried.
    const TEngineEntry* Shown = nullptr;
    std::vector<TVerdictSection> Sections; // one per digest compared
    std::vector<std::string> Notes;        // what the verdict means, what was not checked
};

// The file's digest (hex, either case) by an engine of Pasted.Needed(); empty when it
// has none.
using TDigestOfEngine = std::function<std::string(const TEngineEntry&)>;
// The name people see for an engine ("SHA-2 (256)").
using TNameOfEngine = std::function<std::string(const TEngineEntry&)>;

TPastedVerdict JudgePasted(const TPastedDigests& Pasted, const TDigestOfEngine& DigestOf, const TNameOfEngine& NameOf);

} // namespace orvanta
