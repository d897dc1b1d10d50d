#include "CheckLine.h"

#include "Names.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace orvanta::cli {

namespace {

bool IsBlank(char C)
{
    return C == ' ' || C == '\t';
}

bool IsHex(char C)
{
    return std::isxdigit(static_cast<unsigned char>(C)) != 0;
}

bool AllHex(std::string_view Text)
{
    return std::all_of(Text.begin(), Text.end(), IsHex);
}

bool IsSelected(std::span<const TCliAlgorithm* const> Selected, const TCliAlgorithm* Row)
{
    return Selected.empty() || std::find(Selected.begin(), Selected.end(), Row) != Selected.end();
}

std::optional<std::string> TakeName(std::string_view Raw, bool Escaped)
{
    if (!Escaped)
        return std::string(Raw);
    return UnescapeName(Raw);
}

// "(NAME) = HEX" after the tag: the name runs to the last ')' of the line, so names
// holding parentheses still read back.
TCheckLine ParseTagged(std::string_view Rest, const TCliAlgorithm& Row, bool Escaped)
{
    TCheckLine Line;
    const std::size_t Close = Rest.rfind(')');
    if (Close == std::string_view::npos)
        return Line;
    std::optional<std::string> Name = TakeName(Rest.substr(0, Close), Escaped);
    std::size_t I = Close + 1;
    while (I < Rest.size() && IsBlank(Rest[I]))
        ++I;
    if (!Name || I == Rest.size() || Rest[I] != '=')
        return Line;
    ++I;
    while (I < Rest.size() && IsBlank(Rest[I]))
        ++I;
    const std::string_view Digest = Rest.substr(I);
    if (Digest.size() != 2 * Row.DigestBytes() || !AllHex(Digest))
        return Line;
    Line.Kind = TCheckLine::TKind::Ready;
    Line.Algorithm = &Row;
    Line.Digest = std::string(Digest);
    Line.Name = std::move(*Name);
    return Line;
}

} // namespace

TCheckLine ParseCheckLine(std::string_view Text, std::span<const TCliAlgorithm* const> Selected)
{
    TCheckLine Line;
    if (Text.empty() || Text.front() == '#') {
        Line.Kind = TCheckLine::TKind::Skip;
        return Line;
    }
    // A name never holds a NUL, so such a line names no file.
    if (Text.find('\0') != std::string_view::npos)
        return Line;

    std::size_t I = 0;
    while (I < Text.size() && IsBlank(Text[I]))
        ++I;
    const bool Escaped = I < Text.size() && Text[I] == '\\';
    if (Escaped)
        ++I;

    // BSD form: a known tag, an optional space, '('.
    const std::size_t TagEnd = Text.find_first_of(" (", I);
    if (TagEnd != std::string_view::npos) {
        if (const TCliAlgorithm* Row = FindByTag(Text.substr(I, TagEnd - I))) {
            std::size_t Open = TagEnd;
            if (Text[Open] == ' ')
                ++Open;
            if (Open >= Text.size() || Text[Open] != '(' || !IsSelected(Selected, Row))
                return Line;
            return ParseTagged(Text.substr(Open + 1), *Row, Escaped);
        }
    }

    // Two columns: the digest, one blank, then ' ' or '*' and the name, which keeps
    // every byte to the end of the line.
    std::size_t End = I;
    while (End < Text.size() && IsHex(Text[End]))
        ++End;
    if (End == I || End + 2 >= Text.size() || !IsBlank(Text[End]))
        return Line;
    const char Marker = Text[End + 1];
    if (Marker != ' ' && Marker != '*')
        return Line;
    const std::string_view RawName = Text.substr(End + 2);
    if (RawName.empty())
        return Line;
    std::optional<std::string> Name = TakeName(RawName, Escaped);
    if (!Name)
        return Line;

    const std::size_t DigestLength = End - I;
    std::vector<const TCliAlgorithm*> Fits;
    for (const TCliAlgorithm& Row : Algorithms()) {
        if (2 * Row.DigestBytes() == DigestLength && IsSelected(Selected, &Row))
            Fits.push_back(&Row);
    }
    const TCliAlgorithm* Chosen = nullptr;
    if (Fits.size() == 1) {
        Chosen = Fits.front();
    } else if (Fits.size() > 1 && Selected.empty()) {
        const auto Claims = [](const TCliAlgorithm* Row) { return Row->ClaimsDigestLength; };
        if (std::count_if(Fits.begin(), Fits.end(), Claims) == 1)
            Chosen = *std::find_if(Fits.begin(), Fits.end(), Claims);
    }
    if (Fits.empty())
        return Line;

    Line.Digest = std::string(Text.substr(I, DigestLength));
    Line.Name = std::move(*Name);
    if (Chosen == nullptr) {
        Line.Kind = TCheckLine::TKind::Ambiguous;
        Line.Candidates = std::move(Fits);
        return Line;
    }
    Line.Kind = TCheckLine::TKind::Ready;
    Line.Algorithm = Chosen;
    return Line;
}

} // namespace orvanta::cli
