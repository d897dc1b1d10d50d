#include "DigestCheck.h"

#include "../platform/NameEscape.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace orvanta {

namespace {

// The algorithms the coreutils tools check in their two-column form; the others go in
// the tagged form, which our own checker reads.
constexpr std::string_view kTwoColumnEngines[] = {"md5", "sha1", "sha256", "sha384", "sha512"};

constexpr bool EveryTwoColumnEngineIsRegistered()
{
    for (const std::string_view Name : kTwoColumnEngines)
        if (!IsEngineName(Name))
            return false;
    return true;
}
static_assert(EveryTwoColumnEngineIsRegistered());

// Digests and tags are ASCII; the C library's classifications would follow the locale.
bool IsHex(char C) noexcept
{
    return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F');
}

char Upper(char C) noexcept
{
    return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C;
}

char Lower(char C) noexcept
{
    return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

bool IsBlank(char C) noexcept
{
    return C == ' ' || C == '\t';
}

bool IsSpace(char C) noexcept
{
    return IsBlank(C) || C == '\n' || C == '\r';
}

std::string_view Trim(std::string_view Text) noexcept
{
    while (!Text.empty() && IsSpace(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && IsSpace(Text.back()))
        Text.remove_suffix(1);
    return Text;
}

std::string_view AfterLastSlash(std::string_view Name) noexcept
{
    const std::size_t Slash = Name.rfind('/');
    return Slash == std::string_view::npos ? Name : Name.substr(Slash + 1);
}

// Bare hex: digits with runs of blanks, colons or dashes between them, on one line.
std::optional<std::string> BareHex(std::string_view Text)
{
    if (Text.empty() || !IsHex(Text.front()) || !IsHex(Text.back()))
        return std::nullopt;
    std::string Digits;
    for (const char C : Text) {
        if (IsHex(C))
            Digits += C;
        else if (!IsBlank(C) && C != ':' && C != '-')
            return std::nullopt;
    }
    return Digits;
}

// One checksum line, read as the coreutils tools and our own checker write them.
struct TLine {
    std::string Digest;
    std::string Name;
    const TEngineEntry* Tagged = nullptr; // the tagged form names its algorithm
};

// The name of a line led by a backslash: \\, \n and \r stand for themselves.
std::optional<TLine> ReadTagged(std::string_view Text, bool Escaped)
{
    const std::size_t Open = Text.find('(');
    const std::size_t Close = Text.rfind(')');
    if (Open == std::string_view::npos || Close == std::string_view::npos || Close < Open)
        return std::nullopt;
    const TEngineEntry* Engine = EngineCalled(Trim(Text.substr(0, Open)));
    std::string_view Rest = Trim(Text.substr(Close + 1));
    if (Engine == nullptr || Rest.empty() || Rest.front() != '=')
        return std::nullopt;
    Rest = Trim(Rest.substr(1));
    if (Rest.empty() || !std::all_of(Rest.begin(), Rest.end(), IsHex))
        return std::nullopt;
    const std::string_view RawName = Text.substr(Open + 1, Close - Open - 1);
    std::optional<std::string> Name = Escaped ? UnescapeName(RawName) : std::string(RawName);
    if (!Name)
        return std::nullopt;
    return TLine{std::string(Rest), std::move(*Name), Engine};
}

std::optional<TLine> ReadLine(std::string_view Text)
{
    if (!Text.empty() && Text.back() == '\r')
        Text.remove_suffix(1);
    while (!Text.empty() && IsBlank(Text.front()))
        Text.remove_prefix(1);
    if (Text.empty() || Text.front() == '#')
        return std::nullopt;
    const bool Escaped = Text.front() == '\\';
    if (Escaped)
        Text.remove_prefix(1);

    // Two columns: the digest, a blank, then a blank or '*' (binary mode) and the name.
    const auto DigestEnd = static_cast<std::size_t>(std::find_if_not(Text.begin(), Text.end(), IsHex) - Text.begin());
    if (DigestEnd > 0 && DigestEnd + 2 < Text.size() && IsBlank(Text[DigestEnd])
        && (IsBlank(Text[DigestEnd + 1]) || Text[DigestEnd + 1] == '*')) {
        const std::string_view RawName = Text.substr(DigestEnd + 2);
        std::optional<std::string> Name = Escaped ? UnescapeName(RawName) : std::string(RawName);
        if (!Name)
            return std::nullopt;
        return TLine{std::string(Text.substr(0, DigestEnd)), std::move(*Name)};
    }
    return ReadTagged(Text, Escaped);
}

std::vector<TLine> ReadLines(std::string_view Text)
{
    std::vector<TLine> Lines;
    while (!Text.empty()) {
        const std::size_t End = Text.find('\n');
        if (std::optional<TLine> Line = ReadLine(Text.substr(0, End)))
            Lines.push_back(std::move(*Line));
        if (End == std::string_view::npos)
            break;
        Text.remove_prefix(End + 1);
    }
    return Lines;
}

bool Fits(const TLine& Line, const TAlgorithmChoice& Row)
{
    if (Line.Tagged != nullptr)
        return &Line.Tagged->Class() == Row.EngineClass && Line.Digest.size() == 2 * Row.DigestBytes;
    return Line.Digest.size() == 2 * Row.DigestBytes;
}

TClipboardDigest OtherDigest(std::size_t Digits, const TEngineEntry* Tagged)
{
    TClipboardDigest Result{TClipboardDigest::TKind::WrongLength, {}, Digits, {}};
    for (const TAlgorithmChoice& Row : AlgorithmChoices()) {
        const bool Named = Tagged != nullptr ? &Tagged->Class() == Row.EngineClass : true;
        if (Named && 2 * Row.DigestBytes == Digits)
            Result.Fitting.push_back(Row.ItemText);
    }
    return Result;
}

TClipboardDigest FromLine(const TLine& Line, const TAlgorithmChoice& Row)
{
    if (Fits(Line, Row))
        return {TClipboardDigest::TKind::Found, Line.Digest, 0, {}};
    return OtherDigest(Line.Digest.size(), Line.Tagged);
}

} // namespace

const TEngineEntry& EngineOfChoice(const TAlgorithmChoice& Row)
{
    for (const TEngineEntry& Entry : Engines())
        if (&Entry.Class() == Row.EngineClass)
            return Entry;
    throw std::logic_error("a row of the algorithm list runs an engine the registry lacks");
}

std::string ChecksumLine(const TEngineEntry& Engine, std::string_view DigestHex, std::string_view BaseName)
{
    std::string Hex(DigestHex);
    std::transform(Hex.begin(), Hex.end(), Hex.begin(), Lower);
    const std::string Name = EscapeName(BaseName);
    const std::string Lead = Name.size() != BaseName.size() ? "\\" : "";
    if (std::find(std::begin(kTwoColumnEngines), std::end(kTwoColumnEngines), Engine.Name) != std::end(kTwoColumnEngines))
        return Lead + Hex + "  " + Name;
    return Lead + std::string(Engine.Tag) + " (" + Name + ") = " + Hex;
}

TClipboardDigest FindDigest(std::string_view Text, const TAlgorithmChoice& Row, std::string_view BaseName)
{
    const std::string_view Trimmed = Trim(Text);
    if (Trimmed.find('\n') == std::string_view::npos) {
        if (std::optional<std::string> Digits = BareHex(Trimmed)) {
            if (Digits->size() == 2 * Row.DigestBytes)
                return {TClipboardDigest::TKind::Found, std::move(*Digits), 0, {}};
            return OtherDigest(Digits->size(), nullptr);
        }
    }

    const std::vector<TLine> Lines = ReadLines(Text);
    if (Lines.empty())
        return {};
    // One line was copied on purpose, whatever name the publisher gave the file.
    if (Lines.size() == 1)
        return FromLine(Lines.front(), Row);

    std::vector<const TLine*> Named;
    for (const TLine& Line : Lines)
        if (AfterLastSlash(Line.Name) == BaseName)
            Named.push_back(&Line);
    if (Named.empty())
        return {TClipboardDigest::TKind::NotNamed, {}, 0, {}};
    std::vector<const TLine*> Fitting;
    std::copy_if(Named.begin(), Named.end(), std::back_inserter(Fitting), [&](const TLine* L) { return Fits(*L, Row); });
    if (Fitting.empty())
        return FromLine(*Named.front(), Row);
    for (const TLine* Line : Fitting)
        if (!SameDigest(Line->Digest, Fitting.front()->Digest))
            return {TClipboardDigest::TKind::Ambiguous, {}, 0, {}};
    return {TClipboardDigest::TKind::Found, Fitting.front()->Digest, 0, {}};
}

std::string DescribeNoDigest(const TClipboardDigest& Found, std::string_view BaseName)
{
    switch (Found.Kind) {
    case TClipboardDigest::TKind::WrongLength: {
        const std::string Count = std::to_string(Found.Digits);
        if (Found.Fitting.empty())
            return "The clipboard holds " + Count + " hexadecimal digits: no algorithm here gives a digest of that length.";
        std::string Text = "The clipboard holds a " + Count + "-digit digest: ";
        for (std::size_t I = 0; I < Found.Fitting.size(); ++I)
            Text.append(I == 0 ? "" : ", ").append(Found.Fitting[I]);
        return Text;
    }
    case TClipboardDigest::TKind::NotNamed:
        return "The clipboard holds checksum lines, but none for " + std::string(BaseName) + ".";
    case TClipboardDigest::TKind::Ambiguous:
        return "The clipboard holds different digests for " + std::string(BaseName) + ".";
    case TClipboardDigest::TKind::None:
    case TClipboardDigest::TKind::Found:
        break;
    }
    return "The clipboard holds no digest.";
}

bool SameDigest(std::string_view A, std::string_view B) noexcept
{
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
            const char F = I < FileDigest.size() ? Upper(FileDigest[I]) : ' ';
            const char C = I < ClipboardDigest.size() ? Upper(ClipboardDigest[I]) : ' ';
            File += F;
            Clipboard += C;
            Marks += F == C ? ' ' : '^';
        }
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

} // namespace orvanta
