#pragma once

// The window's chosen file as the bytes of its name. Linux names are bytes, not text: a
// name that is not UTF-8 (a Latin-1 "caf\xe9.bin" from an old archive) decodes to U+FFFD
// for each stray byte, and encoding that text again names another file, or none. So the
// name is kept as the bytes the file system gave, from wherever it came, and the text is
// made from them only to be shown.
//
// Nothing here shows a window or a message box: each way in returns a TChosenResult, whose
// sentence the window shows as it sees fit.

#include <QString>

#include <string>
#include <string_view>
#include <utility>

class QUrl;

namespace orvanta {

class TChosenFile {
public:
    // No file chosen.
    TChosenFile() = default;

    bool Empty() const noexcept { return FBytes.empty(); }

    // The absolute name, byte for byte as the file system knows it: what is opened.
    const std::string& Bytes() const noexcept { return FBytes; }

    // The name as shown in the file field: decoded as UTF-8, with U+FFFD for each byte
    // that is not. For display only; it may name another file or none.
    QString Display() const;

    // The last component of the name, as bytes (what a checksum line names).
    std::string BaseName() const;

    bool operator==(const TChosenFile&) const = default;

private:
    explicit TChosenFile(std::string Bytes) : FBytes(std::move(Bytes)) {}

    std::string FBytes;

    // The ways in below are the only makers, so every chosen file is absolute.
    friend struct TChosenFileMaker;
};

enum class TChosenStatus {
    Ok,
    Refused,   // not a name of a file on this computer: empty, a web address, a NUL byte
    NotFound,  // the name, or a folder on its path, is not there
    Ambiguous, // several entries of one folder show as the name given
    Unlisted,  // a folder whose entries had to be read could not be
};

struct TChosenResult {
    TChosenStatus Status = TChosenStatus::Ok;
    TChosenFile File; // the file when Ok, empty otherwise
    QString Message;  // one sentence for the user when not Ok, empty when Ok
};

// A file named on the command line: the argument's bytes, made absolute against the
// working folder (see AbsoluteFileName). Refused when it is empty, or relative and the
// working folder cannot be read. The file need not exist: opening it tells.
TChosenResult ChosenFileFromArgument(std::string_view Argument);

// A file dropped on the window, as the URL the file manager sent ("file:///tmp/caf%E9.bin"):
// its percent-encoded path decoded to bytes, so a name that is not UTF-8 survives. Refused
// unless it is a file URL with an absolute path on this machine (no host, "localhost" or
// this machine's own name), and when it holds an encoded NUL.
TChosenResult ChosenFileFromDrop(const QUrl& Url);

// A file picked in the open dialog, which hands back decoded text: the desktop's dialogs
// list a name that is not UTF-8 and give it back with U+FFFD in it (Qt's own dialog,
// used where the desktop offers none, does not list such a name at all). A component of the
// name without U+FFFD is encoded again as UTF-8, which gives its bytes back exactly; one
// with U+FFFD is looked for in its folder's listing, among the entries that decode to the
// same text: one gives its bytes, none is NotFound, two or more (caf\xe9.bin beside
// caf\xe8.bin) are Ambiguous, as picking one would be a guess. A relative name is taken
// against the working folder.
//
// This reads folders, so it may take long on a slow or network file system: call it on a
// worker thread where that matters. It is safe there, and on several threads at once: it
// uses only std::filesystem, QString and QByteArray, no widget, no GUI object and no
// shared state.
TChosenResult ChosenFileFromDialog(const QString& FileName);

} // namespace orvanta
