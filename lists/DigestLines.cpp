/*
 * Formats one digest line in memory, letting the name's bytes and the chosen terminator decide
 * whether it is escaped.
 */
#include "DigestLines.h"

#include "platform/NameEscape.h"

namespace orvanta::lists {

bool NeedsEscapeInDigestLine(std::string_view Name)
{
    return Name.find_first_of("\\\n\r") != std::string_view::npos;
}

std::string DigestLine(const TLineForm& Form, std::string_view Tag, std::string_view Hex, std::string_view Name)
{
    // A NUL terminator leaves line breaks in a name unambiguous, so the name goes out raw.
    const bool Escape = !Form.Zero && NeedsEscapeInDigestLine(Name);
    const std::string Shown = Escape ? EscapeName(Name) : std::string(Name);
    std::string Line = Escape ? "\\" : "";
    if (Form.Tag) {
        Line.append(Tag).append(" (").append(Shown).append(") = ").append(Hex);
    } else {
        Line.append(Hex).append(Form.Binary ? " *" : "  ").append(Shown);
    }
    // The NUL counts in the string's size, so write the line by length, not as a C string.
    Line += Form.Zero ? '\0' : '\n';
    return Line;
}

} // namespace orvanta::lists
