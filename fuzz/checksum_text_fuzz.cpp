// libFuzzer target: the checksum line reader orvanta-sum -c and the window share, the
// window's reading of pasted text, and name unescaping, on the fuzzer's bytes. Whatever
// they accept must hold together: digits of an offered algorithm's length, names that
// escape and unescape to themselves. Run it with fuzz/run.sh; every test build replays
// the checked-in corpus (fuzz/corpus/checksum_text) through fuzz/replay.cpp.

#include "check/ChecksumText.h"
#include "check/PastedDigests.h"
#include "platform/NameEscape.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Require(bool Holds, const char* What)
{
    if (!Holds) {
        std::fprintf(stderr, "checksum text: %s\n", What);
        std::abort();
    }
}

bool AllHex(std::string_view Text)
{
    return std::all_of(Text.begin(), Text.end(), orvanta::IsHexDigit);
}

void CheckLines(std::string_view Text)
{
    using namespace orvanta;
    TColumnForm Form = TColumnForm::Undecided;
    while (!Text.empty()) {
        const std::size_t End = std::min(Text.find('\n'), Text.size());
        const TChecksumLine Line = ReadChecksumLine(Text.substr(0, End), {}, Form);
        if (Line.Kind == TChecksumLine::TKind::Ready) {
            Require(!Line.Candidates.empty(), "a line without candidates");
            Require(AllHex(Line.Digest), "a digest with other characters than hex digits");
            for (const TEngineEntry* Entry : Line.Candidates)
                Require(Line.Digest.size() == 2 * Entry->DigestBytes, "a candidate of another length");
            Require(Line.Name.find('\0') == std::string::npos, "a name with a NUL");
            Require(Line.Tagged == nullptr || (Line.Candidates.size() == 1 && Line.Candidates[0] == Line.Tagged),
                "a tagged line with other candidates");
        }
        Text.remove_prefix(std::min(End + 1, Text.size()));
    }
}

void CheckPasted(std::string_view Text)
{
    using namespace orvanta;
    const TPastedDigests Pasted = ReadPastedDigests(Text, "abc.txt", Engines().front());
    Require(Pasted.Problem.empty() != Pasted.Groups.empty(), "both a reason and digests, or neither");
    for (const TPastedGroup& Group : Pasted.Groups) {
        Require(!Group.Claims.empty(), "a group without claims");
        for (const TPastedClaim& Claim : Group.Claims) {
            Require(!Claim.Readings.empty(), "a claim without a reading");
            for (const TPastedReading& Reading : Claim.Readings) {
                Require(!Reading.empty(), "an empty reading");
                for (const TPastedDigest& Digest : Reading) {
                    Require(!Digest.Candidates.empty(), "a pasted digest without candidates");
                    Require(AllHex(Digest.Hex), "a pasted digest with other characters than hex digits");
                    for (const TEngineEntry* Entry : Digest.Candidates)
                        Require(Digest.Hex.size() == 2 * Entry->DigestBytes, "a pasted candidate of another length");
                }
            }
        }
    }
    if (Pasted.Groups.empty())
        return;
    // A file with no digest matches nothing, and the verdict names a digest it tried.
    const TPastedVerdict Verdict = JudgePasted(
        Pasted, [](const TEngineEntry&) { return std::string(); },
        [](const TEngineEntry& Engine) { return std::string(Engine.Name); });
    Require(!Verdict.Match, "a match without a digest of the file");
    const std::vector<const TEngineEntry*> Needed = Pasted.Needed();
    Require(std::find(Needed.begin(), Needed.end(), Verdict.Shown) != Needed.end(), "shows a digest not computed");
}

void CheckNames(std::string_view Text)
{
    using namespace orvanta;
    const std::optional<std::string> Back = UnescapeName(EscapeName(Text));
    Require(Back.has_value() && *Back == Text, "an escaped name that does not read back");
    // What unescapes was written escaped: it escapes to itself again, raw line ends aside.
    if (Text.find_first_of("\n\r") == std::string_view::npos)
        if (const std::optional<std::string> Name = UnescapeName(Text))
            Require(EscapeName(*Name) == Text, "an unescaped name that escapes to other text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
    CheckLines(Text);
    CheckPasted(Text);
    CheckNames(Text);
    return 0;
}
