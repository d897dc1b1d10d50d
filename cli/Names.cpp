#include "Names.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

namespace orvanta::cli {

bool NeedsEscapeInCheckResult(std::string_view Name)
{
    return Name.find('\n') != std::string_view::npos;
}

namespace {

// One character of a name: its bytes, whether the locale can print it, and its value
// when it is a single ASCII byte (else 0).
struct TNameChar {
    std::string_view Bytes;
    bool Printable;
    char Ascii;
};

template <class Visit>
void ForEachChar(std::string_view Name, Visit&& Fn)
{
    const bool Unibyte = MB_CUR_MAX == 1;
    std::mbstate_t State{};
    for (std::size_t I = 0; I < Name.size();) {
        const auto Byte = static_cast<unsigned char>(Name[I]);
        if (Byte < 0x80 || Unibyte) {
            Fn(TNameChar{Name.substr(I, 1), std::isprint(Byte) != 0, Byte < 0x80 ? static_cast<char>(Byte) : '\0'});
            ++I;
            continue;
        }
        wchar_t Wide = 0;
        const std::size_t Len = std::mbrtowc(&Wide, Name.data() + I, Name.size() - I, &State);
        if (Len == static_cast<std::size_t>(-1) || Len == static_cast<std::size_t>(-2) || Len == 0) {
            // A byte that starts no valid character stands for itself and is shown as
            // an octal escape.
            State = std::mbstate_t{};
            Fn(TNameChar{Name.substr(I, 1), false, '\0'});
            ++I;
            continue;
        }
        Fn(TNameChar{Name.substr(I, Len), std::iswprint(static_cast<wint_t>(Wide)) != 0, '\0'});
        I += Len;
    }
}

// Characters a shell reads literally anywhere in a word.
bool IsPlainShellChar(char C)
{
    return std::isalnum(static_cast<unsigned char>(C)) != 0
        || (C != '\0' && std::string_view("%+,-./]_@").find(C) != std::string_view::npos);
}

void AppendControlEscape(std::string& Out, std::string_view Bytes)
{
    for (const char C : Bytes) {
        switch (C) {
        case '\a': Out += "\\a"; break;
        case '\b': Out += "\\b"; break;
        case '\f': Out += "\\f"; break;
        case '\n': Out += "\\n"; break;
        case '\r': Out += "\\r"; break;
        case '\t': Out += "\\t"; break;
        case '\v': Out += "\\v"; break;
        default: {
            const auto Byte = static_cast<unsigned char>(C);
            Out += '\\';
            Out += static_cast<char>('0' + ((Byte >> 6) & 7));
            Out += static_cast<char>('0' + ((Byte >> 3) & 7));
            Out += static_cast<char>('0' + (Byte & 7));
        }
        }
    }
}

} // namespace

std::string QuoteName(std::string_view Name)
{
    if (Name.empty())
        return "''";

    // First pass: does the name need quotes at all, and can double quotes carry it
    // unchanged (the shorter form when it holds single quotes)?
    bool NeedsQuotes = false;
    bool HasSingleQuote = false;
    bool FitsDoubleQuotes = true;
    std::size_t Index = 0;
    ForEachChar(Name, [&](const TNameChar& Ch) {
        const std::size_t At = Index;
        Index += Ch.Bytes.size();
        if (!Ch.Printable) {
            NeedsQuotes = true;
            FitsDoubleQuotes = false;
            return;
        }
        const char C = Ch.Ascii;
        if (C == '\0' || IsPlainShellChar(C))
            return; // a printable non-ASCII character, a letter, digit or harmless sign
        switch (C) {
        case ':': // quoted because "NAME:" starts the message text
        case ' ':
            NeedsQuotes = true;
            return;
        case '\'':
            NeedsQuotes = true;
            HasSingleQuote = true;
            return;
        case '#':
        case '~': // special only at the start of a word
            if (At == 0)
                NeedsQuotes = true;
            else
                FitsDoubleQuotes = false;
            return;
        case '{':
        case '}': // special only as a word of its own
            if (Name.size() == 1)
                NeedsQuotes = true;
            else
                FitsDoubleQuotes = false;
            return;
        default: // ! " $ & ( ) * ; < = > ? [ \ ^ ` |
            NeedsQuotes = true;
            FitsDoubleQuotes = false;
            return;
        }
    });

    if (!NeedsQuotes)
        return std::string(Name);
    if (HasSingleQuote && FitsDoubleQuotes)
        return std::string("\"").append(Name).append("\"");

    // Single quotes; a single quote inside becomes '\'' and unprintable bytes go into
    // $'...' segments with C escapes.
    std::string Out = "'";
    bool InEscape = false;
    ForEachChar(Name, [&](const TNameChar& Ch) {
        if (!Ch.Printable) {
            if (!InEscape) {
                Out += "'$'";
                InEscape = true;
            }
            AppendControlEscape(Out, Ch.Bytes);
            return;
        }
        if (Ch.Ascii == '\'') {
            Out += "'\\''";
            InEscape = false;
            return;
        }
        if (InEscape) {
            Out += "''";
            InEscape = false;
        }
        Out += Ch.Bytes;
    });
    Out += '\'';
    return Out;
}

} // namespace orvanta::cli
