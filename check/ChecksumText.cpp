#include "ChecksumText.h"

#include "platform/NameEscape.h"

#include <algorithm>
#include <optional>

namespace orvanta {

namespace {

// The blanks between the two columns and before a line, as C's isspace knows them in
// every locale; the blanks around '=' of a BSD line are spaces and tabs only.
bool IsSpace(char C)
{
    return C == ' ' || C == '\t' || C == '\n' || C == '\v' || C == '\f' || C == '\r';
}

bool IsBlank(char C)
{
    return C == ' ' || C == '\t';
}

bool AllHex(std::string_view Text)
{
    return std::all_of(Text.begin(), Text.end(), IsHexDigit);
}

bool IsAllowed(std::span<const TEngineEntry* const> Allowed, const TEngineEntry* Entry)
{
    return Allowed.empty() || std::find(Allowed.begin(), Allowed.end(), Entry) != Allowed.end();
}

std::optional<std::string> TakeName(std::string_view Raw, bool Escaped)
{
    if (!Escaped)
        return std::string(Raw);
    return UnescapeName(Raw);
}

// "NAME) = HEX" after the tag's '(': the name runs to the last ')' of the line, so
// names holding parentheses still read back.
void ReadTagged(std::string_view Rest, const TEngineEntry& Entry, bool Escaped, TChecksumLine& Line)
{
    const std::size_t Close = Rest.rfind(')');
    if (Close == std::string_view::npos)
        return;
    std::optional<std::string> Name = TakeName(Rest.substr(0, Close), Escaped);
    std::size_t I = Close + 1;
    while (I < Rest.size() && IsBlank(Rest[I]))
        ++I;
    if (!Name || I == Rest.size() || Rest[I] != '=')
        return;
    ++I;
    while (I < Rest.size() && IsBlank(Rest[I]))
        ++I;
    const std::string_view Digest = Rest.substr(I);
    if (Digest.size() != 2 * Entry.DigestBytes || !AllHex(Digest))
        return;
    Line.Kind = TChecksumLine::TKind::Ready;
    Line.Candidates = {&Entry};
    Line.Digest = std::string(Digest);
    Line.Name = std::move(*Name);
}

} // namespace

TChecksumLine ReadChecksumLine(std::string_view Text, std::span<const TEngineEntry* const> Allowed, TColumnForm& Form)
{
    TChecksumLine Line;
    if (Text.empty() || Text.front() == '#') {
        Line.Kind = TChecksumLine::TKind::Skip;
        return Line;
    }
    // A name never holds a NUL, so such a line names no file.
    if (Text.find('\0') != std::string_view::npos)
        return Line;

    std::size_t I = 0;
    while (I < Text.size() && IsSpace(Text[I]))
        ++I;
    const bool Escaped = I < Text.size() && Text[I] == '\\';
    if (Escaped)
        ++I;

    // BSD form: a tag the registry knows, blanks, '('. No tag is all hex digits, so a
    // two-column line is never taken for one.
    const std::size_t TagEnd = Text.find_first_of(" (", I);
    if (TagEnd != std::string_view::npos) {
        if (const TEngineEntry* Entry = EngineCalled(Text.substr(I, TagEnd - I))) {
            Line.Tagged = Entry;
            std::size_t Open = TagEnd;
            while (Open < Text.size() && Text[Open] == ' ')
                ++Open;
            if (Open < Text.size() && Text[Open] == '(' && IsAllowed(Allowed, Entry))
                ReadTagged(Text.substr(Open + 1), *Entry, Escaped, Line);
            return Line;
        }
    }

    // Two columns: the digest, one blank, then either ' ' or '*' and the name, or (the
    // reversed form) the name at once. The name keeps every byte to the end of the line.
    std::size_t End = I;
    while (End < Text.size() && IsHexDigit(Text[End]))
        ++End;
    if (End == I || End + 1 >= Text.size() || !IsSpace(Text[End]))
        return Line;
    const std::size_t DigestLength = End - I;
    for (const TEngineEntry& Entry : Engines()) {
        if (2 * Entry.DigestBytes == DigestLength && IsAllowed(Allowed, &Entry))
            Line.Candidates.push_back(&Entry);
    }
    if (Line.Candidates.empty())
        return Line;

    std::string_view RawName = Text.substr(End + 1);
    const bool Marked = RawName.size() > 1 && (RawName.front() == ' ' || RawName.front() == '*');
    if (!Marked) {
        if (Form == TColumnForm::Marked)
            return Line;
        Form = TColumnForm::Reversed;
    } else if (Form != TColumnForm::Reversed) {
        Form = TColumnForm::Marked;
        RawName.remove_prefix(1);
    }
    std::optional<std::string> Name = TakeName(RawName, Escaped);
    if (!Name)
        return Line;
    Line.Kind = TChecksumLine::TKind::Ready;
    Line.Digest = std::string(Text.substr(I, DigestLength));
    Line.Name = std::move(*Name);
    return Line;
}

} // namespace orvanta
