#include "DigestCheck.h"

#include "../engine/ChecksumText.h"
#include "../platform/NameEscape.h"

#include <algorithm>
#include <iterator>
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

// Web pages set digests in groups with spaces of their own: no-break, thin, figure and
// the like. In UTF-8, as the clipboard's text comes.
std::string PlainBlanks(std::string_view Text)
{
    constexpr std::string_view kSpaces[] = {"\xC2\xA0", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
        "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
        "\xE2\x80\x8B", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
    std::string Out;
    for (std::size_t I = 0; I < Text.size();) {
        const auto Space = std::find_if(std::begin(kSpaces), std::end(kSpaces),
            [&](std::string_view S) { return Text.substr(I, S.size()) == S; });
        if (Space != std::end(kSpaces)) {
            Out += ' ';
            I += Space->size();
        } else {
            Out += Text[I++];
        }
    }
    return Out;
}

// Bare hex: digits with runs of blanks, colons or dashes between them.
std::optional<std::string> BareHex(std::string_view Text)
{
    if (Text.empty() || !IsHexDigit(Text.front()) || !IsHexDigit(Text.back()))
        return std::nullopt;
    std::string Digits;
    for (const char C : Text) {
        if (IsHexDigit(C))
            Digits += C;
        else if (!IsBlank(C) && C != ':' && C != '-')
            return std::nullopt;
    }
    return Digits;
}

// The algorithm a label before a colon names: the whole label ("SHA256"), the part in
// parentheses ("Checksum (SHA-256)"), or one of its words ("SHA-256 checksum").
const TEngineEntry* LabelledEngine(std::string_view Label)
{
    Label = Trim(Label);
    if (const TEngineEntry* Entry = EngineCalled(Label))
        return Entry;
    const std::size_t Open = Label.find('(');
    const std::size_t Close = Label.rfind(')');
    if (Open != std::string_view::npos && Close != std::string_view::npos && Open < Close)
        if (const TEngineEntry* Entry = EngineCalled(Trim(Label.substr(Open + 1, Close - Open - 1))))
            return Entry;
    while (!Label.empty()) {
        const std::size_t End = std::min(Label.find(' '), Label.size());
        if (const TEngineEntry* Entry = EngineCalled(Label.substr(0, End)))
            return Entry;
        Label = Trim(Label.substr(End));
    }
    return nullptr;
}

// Hex on a line of its own as pasted from a page, with what surrounds it there.
struct TPastedHex {
    std::string Digits;
    const TEngineEntry* Label = nullptr;
};

std::optional<TPastedHex> PastedHex(std::string_view Line)
{
    TPastedHex Pasted;
    Line = Trim(Line);
    // A label is text before a colon that is not itself hex in colon-separated groups.
    const std::size_t Colon = Line.find(':');
    if (Colon != std::string_view::npos) {
        const std::string_view Label = Line.substr(0, Colon);
        if (!Trim(Label).empty() && !BareHex(Trim(Label))) {
            Pasted.Label = LabelledEngine(Label);
            Line = Trim(Line.substr(Colon + 1));
        }
    }
    while (!Line.empty() && std::string_view(".,;!'\"`)]").find(Line.back()) != std::string_view::npos)
        Line.remove_suffix(1);
    while (!Line.empty() && std::string_view("'\"`([").find(Line.front()) != std::string_view::npos)
        Line.remove_prefix(1);
    if (Line.size() > 2 && Line[0] == '0' && (Line[1] == 'x' || Line[1] == 'X'))
        Line.remove_prefix(2);
    std::optional<std::string> Digits = BareHex(Line);
    if (!Digits)
        return std::nullopt;
    Pasted.Digits = std::move(*Digits);
    return Pasted;
}

std::vector<const TAlgorithmChoice*> RowsOfLength(std::size_t Digits)
{
    std::vector<const TAlgorithmChoice*> Rows;
    for (const TAlgorithmChoice& Row : AlgorithmChoices())
        if (2 * Row.DigestBytes == Digits)
            Rows.push_back(&Row);
    return Rows;
}

TClipboardDigest FromPasted(const TPastedHex& Pasted)
{
    const std::size_t Digits = Pasted.Digits.size();
    if (Pasted.Label != nullptr) {
        const TAlgorithmChoice& Named = ChoiceOfEngine(*Pasted.Label);
        if (2 * Named.DigestBytes != Digits)
            return {TClipboardDigest::TKind::WrongLength, {}, {}, Digits, &Named};
        return {TClipboardDigest::TKind::Found, Pasted.Digits, {&Named}, 0, nullptr};
    }
    std::vector<const TAlgorithmChoice*> Rows = RowsOfLength(Digits);
    if (Rows.empty())
        return {TClipboardDigest::TKind::WrongLength, {}, {}, Digits, nullptr};
    return {TClipboardDigest::TKind::Found, Pasted.Digits, std::move(Rows), 0, nullptr};
}

TClipboardDigest FromLine(const TChecksumLine& Line)
{
    TClipboardDigest Result{TClipboardDigest::TKind::Found, Line.Digest, {}, 0, nullptr};
    for (const TEngineEntry* Entry : Line.Candidates)
        Result.Candidates.push_back(&ChoiceOfEngine(*Entry));
    std::sort(Result.Candidates.begin(), Result.Candidates.end()); // the rows are one array: list order
    return Result;
}

std::vector<std::string_view> SplitLines(std::string_view Text)
{
    std::vector<std::string_view> Lines;
    while (!Text.empty()) {
        const std::size_t End = std::min(Text.find('\n'), Text.size());
        std::string_view Line = Text.substr(0, End);
        if (!Line.empty() && Line.back() == '\r')
            Line.remove_suffix(1);
        Lines.push_back(Line);
        Text.remove_prefix(std::min(End + 1, Text.size()));
    }
    return Lines;
}

// Checksum lines, read as orvanta-sum -c reads a list: the line naming the file counts,
// the one of the chosen algorithm when several do.
TClipboardDigest FromChecksumLines(
    const std::vector<TChecksumLine>& Lines, const TAlgorithmChoice& Row, std::string_view BaseName)
{
    // One line was copied on purpose, whatever name the publisher gave the file.
    if (Lines.size() == 1)
        return FromLine(Lines.front());
    std::vector<const TChecksumLine*> Named;
    for (const TChecksumLine& Line : Lines)
        if (AfterLastSlash(Line.Name) == BaseName)
            Named.push_back(&Line);
    if (Named.empty())
        return {TClipboardDigest::TKind::NotNamed, {}, {}, 0, nullptr};
    const TEngineEntry& Chosen = EngineOfChoice(Row);
    std::vector<const TChecksumLine*> Fitting;
    std::copy_if(Named.begin(), Named.end(), std::back_inserter(Fitting), [&](const TChecksumLine* L) {
        return std::find(L->Candidates.begin(), L->Candidates.end(), &Chosen) != L->Candidates.end();
    });
    const std::vector<const TChecksumLine*>& Counted = Fitting.empty() ? Named : Fitting;
    for (const TChecksumLine* Line : Counted)
        if (Line->Candidates != Counted.front()->Candidates || !SameDigest(Line->Digest, Counted.front()->Digest))
            return {TClipboardDigest::TKind::Ambiguous, {}, {}, 0, nullptr};
    return FromLine(*Counted.front());
}

// Hex lines as pasted from a page: the one whose length an algorithm gives; of several,
// the one right after a line naming the file, or the one labelled with the chosen
// algorithm.
TClipboardDigest FromPastedLines(
    const std::vector<std::string_view>& Lines, const TAlgorithmChoice& Row, std::string_view BaseName)
{
    struct THexLine {
        TPastedHex Hex;
        std::string_view Before; // the nearest non-empty line above
    };
    std::vector<THexLine> Usable, Other;
    std::string_view Before;
    for (const std::string_view Line : Lines) {
        if (Trim(Line).empty())
            continue;
        if (std::optional<TPastedHex> Hex = PastedHex(Line)) {
            const bool Fits = Hex->Label != nullptr || !RowsOfLength(Hex->Digits.size()).empty();
            (Fits ? Usable : Other).push_back({std::move(*Hex), Before});
        }
        Before = Trim(Line);
    }
    if (Usable.empty())
        return Other.size() == 1 ? FromPasted(Other.front().Hex) : TClipboardDigest{};
    if (Usable.size() == 1)
        return FromPasted(Usable.front().Hex);
    for (const THexLine& Line : Usable)
        if (!Line.Before.empty() && AfterLastSlash(Line.Before) == BaseName)
            return FromPasted(Line.Hex);
    const TEngineEntry& Chosen = EngineOfChoice(Row);
    for (const THexLine& Line : Usable)
        if (Line.Hex.Label == &Chosen)
            return FromPasted(Line.Hex);
    return {TClipboardDigest::TKind::NotNamed, {}, {}, 0, nullptr};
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

const TAlgorithmChoice& ChoiceOfEngine(const TEngineEntry& Engine)
{
    for (const TAlgorithmChoice& Row : AlgorithmChoices())
        if (Row.EngineClass == &Engine.Class())
            return Row;
    throw std::logic_error("the algorithm list lacks an engine of the registry");
}

TClipboardDigest FindDigest(std::string_view Text, const TAlgorithmChoice& Row, std::string_view BaseName)
{
    if (Text.starts_with("\xEF\xBB\xBF"))
        Text.remove_prefix(3);
    const std::vector<std::string_view> Lines = SplitLines(Text);

    std::vector<TChecksumLine> Checksums;
    TColumnForm Form = TColumnForm::Undecided;
    for (const std::string_view Line : Lines) {
        TChecksumLine Read = ReadChecksumLine(Line, {}, Form);
        if (Read.Kind == TChecksumLine::TKind::Ready)
            Checksums.push_back(std::move(Read));
    }
    if (!Checksums.empty())
        return FromChecksumLines(Checksums, Row, BaseName);

    const std::string Plain = PlainBlanks(Text);
    return FromPastedLines(SplitLines(Plain), Row, BaseName);
}

std::string ItemTexts(const std::vector<const TAlgorithmChoice*>& Rows)
{
    std::string Text;
    for (const TAlgorithmChoice* Row : Rows)
        Text.append(Text.empty() ? "" : ", ").append(Row->ItemText);
    return Text;
}

std::string DescribeNoDigest(const TClipboardDigest& Found, std::string_view BaseName)
{
    switch (Found.Kind) {
    case TClipboardDigest::TKind::WrongLength: {
        const std::string Count = std::to_string(Found.Digits);
        if (Found.Label != nullptr)
            return "The clipboard holds a " + Count + "-digit digest labelled " + std::string(Found.Label->ItemText)
                + ", which gives " + std::to_string(2 * Found.Label->DigestBytes) + " digits.";
        return "The clipboard holds " + Count + " hexadecimal digits: no algorithm here gives a digest of that length.";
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
