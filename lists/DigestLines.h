#pragma once

// The lines a list of digests is made of, byte for byte as orvanta-sum writes them and
// the coreutils tools read them back: the one form both the command line and the
// window's lists of folders write.

#include <string>
#include <string_view>

namespace orvanta::lists {

struct TLineForm {
    bool Tag = false;    // "TAG (name) = hex" instead of "hex  name"
    bool Binary = false; // "hex *name": the mark only; bytes are read the same either way
    bool Zero = false;   // end with NUL, names never escaped
};

// A line whose name holds a backslash, newline or carriage return is led by a backslash
// and carries the name escaped, so that it reads back as the same bytes.
bool NeedsEscapeInDigestLine(std::string_view Name);

// One line, with its end: Tag is the algorithm's BSD tag ("SHA256"), used with Form.Tag.
std::string DigestLine(const TLineForm& Form, std::string_view Tag, std::string_view Hex, std::string_view Name);

} // namespace orvanta::lists
