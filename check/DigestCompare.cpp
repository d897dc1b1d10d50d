/*
 * Compares two hexadecimal digests, lays them out for reading, and writes checksum lines. No state
 * is kept between calls. The comparison and the aligned view both fold case through Upper, so a
 * digit that differs only in case neither breaks a match nor gets a caret. The checksum line folds
 * to lower case instead, and a table of engine names picks its form.
 */
#include "DigestCompare.h"

#include "platform/NameEscape.h"

#include <algorithm>
#include <iterator>

namespace orvanta {

namespace {

// The algorithms the coreutils tools check in their two-column form; the others go in
// the tagged form, which our own checker reads. b2sum reads every BLAKE2b length, the
// length taken from the digest's.
constexpr std::string_view kTwoColumnEngines[] = {
    "md5", "sha1", "sha256", "sha384", "sha512", "blake2b", "blake2b256", "blake2b384"};

constexpr bool EveryTwoColumnEngineIsRegistered()
{
    for (const std::string_view Name : kTwoColumnEngines)
        if (!IsEngineName(Name))
            return false;
    return true;
}
// A name the registry doesn't know would never equal an Engine.Name, and its algorithm would
// silently fall to the tagged form; this stops the build instead.
static_assert(EveryTwoColumnEngineIsRegistered());

char Upper(char C) noexcept
{
    return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C;
}

char Lower(char C) noexcept
{
    return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

} // namespace

bool SameDigest(std::string_view A, std::string_view B) noexcept
{
    // Sizes go first: std::equal reads as many characters of B as A has.
    return A.size() == B.size()
        && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) { return Upper(X) == Upper(Y); });
}

std::string AlignedDigests(std::string_view FileDigest, std::string_view ClipboardDigest)
{
    constexpr std::size_t kGroup = 8;
    constexpr std::size_t kRow = 64;
    constexpr std::string_view kFileLabel = "File       ";
    constexpr std::string_view kClipboardLabel = "Clipboard  ";
    static_assert(kFileLabel.size() == kClipboardLabel.size());

    const std::size_t Length = std::max(FileDigest.size(), ClipboardDigest.size());
    std::string Text;
    for (std::size_t Start = 0; Start < Length; Start += kRow) {
        std::string File(kFileLabel), Clipboard(kClipboardLabel), Marks(kFileLabel.size(), ' ');
        for (std::size_t I = Start; I < std::min(Length, Start + kRow); ++I) {
            if (I > Start && I % kGroup == 0) {
                File += ' ';
                Clipboard += ' ';
                Marks += ' ';
            }
            // Past the shorter digest's end a blank stands in, so 40 digits against 64 get carets
            // under the last 24.
            const char F = I < FileDigest.size() ? Upper(FileDigest[I]) : ' ';
            const char C = I < ClipboardDigest.size() ? Upper(ClipboardDigest[I]) : ' ';
            File += F;
            Clipboard += C;
            Marks += F == C ? ' ' : '^';
        }
        // A row without differences is all blanks, label width included, so it empties and gets no
        // caret line.
        while (!Marks.empty() && Marks.back() == ' ')
            Marks.pop_back();
        if (!Text.empty())
            Text += "\n\n";
        Text += File + "\n" + Clipboard;
        if (!Marks.empty())
            Text += "\n" + Marks;
    }
    return Text;
}

std::string ChecksumLine(const TEngineEntry& Engine, std::string_view DigestHex, std::string_view BaseName)
{
    std::string Hex(DigestHex);
    std::transform(Hex.begin(), Hex.end(), Hex.begin(), Lower);
    const std::string Name = EscapeName(BaseName);
    // Escaping lengthens a name, so a changed size means the line needs its leading backslash.
    const std::string Lead = Name.size() != BaseName.size() ? "\\" : "";
    if (std::find(std::begin(kTwoColumnEngines), std::end(kTwoColumnEngines), Engine.Name) != std::end(kTwoColumnEngines))
        return Lead + Hex + "  " + Name;
    return Lead + std::string(Engine.Tag) + " (" + Name + ") = " + Hex;
}

} // namespace orvanta
