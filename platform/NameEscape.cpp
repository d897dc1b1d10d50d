/*
 * Keeps a name on one line and gets it back unchanged; since a backslash is itself doubled, a
 * backslash followed by n stays distinct from a newline.
 */
#include "NameEscape.h"

namespace orvanta {

std::string EscapeName(std::string_view Name)
{
    std::string Out;
    Out.reserve(Name.size() + 8);
    for (const char C : Name) {
        switch (C) {
        case '\\': Out += "\\\\"; break;
        case '\n': Out += "\\n"; break;
        case '\r': Out += "\\r"; break;
        default: Out += C;
        }
    }
    return Out;
}

std::optional<std::string> UnescapeName(std::string_view Escaped)
{
    std::string Out;
    Out.reserve(Escaped.size());
    for (std::size_t I = 0; I < Escaped.size(); ++I) {
        if (Escaped[I] != '\\') {
            Out += Escaped[I];
            continue;
        }
        // Steps onto the character after the backslash; a backslash in last place has none, so the
        // name is refused.
        if (++I == Escaped.size())
            return std::nullopt;
        switch (Escaped[I]) {
        case '\\': Out += '\\'; break;
        case 'n': Out += '\n'; break;
        case 'r': Out += '\r'; break;
        default: return std::nullopt;
        }
    }
    return Out;
}

} // namespace orvanta
