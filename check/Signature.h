#pragma once

// Whether a checksum list is the publisher's: its OpenPGP signature, inline (a clearsigned
// list, "-----BEGIN PGP SIGNED MESSAGE-----") or detached (SHA256SUMS.gpg beside
// SHA256SUMS), checked by Debian's gpgv against keyrings the system installed. A digest
// only says a download is intact; the signature says whose list vouched for it.
//
// The list is read once by the caller and handed over as bytes; gpgv is given those same
// bytes on a pipe, never the list's name, so nothing can swap the list between the check
// and the read. The signed lines are the ones gpgv writes out (--output), and the verdict
// is read from its machine lines (--status-fd), never from its messages for people.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

struct TSignatureVerdict {
    enum class TKind {
        Good,       // checked against a trusted key, which has not expired nor been revoked
        Bad,        // the signature does not match the bytes
        NoKey,      // no trusted keyring holds the key that made it
        ExpiredKey, // matches, but the key (or the signature itself) has expired
        RevokedKey, // matches, but the key has been revoked
        NotSigned,  // nothing to check
        Unchecked,  // gpgv could not give a verdict (not installed, timed out, malformed data)
    };
    TKind Kind = TKind::NotSigned;
    std::string Signer;      // Good: the user ID gpgv names
    std::string Fingerprint; // Good: the fingerprint of the signer's primary key
    std::string Keyring;     // Good: the trusted keyring that holds that key
    std::string KeyId;       // NoKey: the key ID the signature asks for
    std::string Reason;      // Unchecked: why
    // The text the signature covers, as gpgv wrote it out (armour and dash-escapes gone);
    // for a detached signature, the list itself. Set for Good, and for NoKey, ExpiredKey
    // and RevokedKey when gpgv wrote it: such text is what the signer wrote, but nothing
    // here vouches for it.
    std::string Signed;
    // Text of an inline-signed list before its armour begins and after it ends, which no
    // signature covers.
    std::string Unsigned;

    // "signed by UID (FINGERPRINT), key from KEYRING", and the like for each kind.
    std::string Describe() const;
};

struct TSignatureOptions {
    // The keyrings whose keys are trusted, by absolute path. Empty: DefaultKeyrings().
    std::vector<std::string> Keyrings;
    // gpgv is stopped after this long and the signature counts as unchecked.
    std::chrono::milliseconds Timeout{60'000};
    // The verifier, by absolute path: never looked up in PATH.
    std::string Gpgv = "/usr/bin/gpgv";
};

// The keyrings a system trusts for its own downloads: those in /usr/share/keyrings that
// belong to Debian and its derivatives' archives, CD images and developers (a closed list
// of names; never a ring of removed keys, nor one that other software adds there for its
// own apt sources), then the user's ~/.gnupg/trustedkeys.kbx and trustedkeys.gpg. Only the
// files that exist.
std::vector<std::string> DefaultKeyrings();

// Of the names in KeyringFolder, those DefaultKeyrings() takes, in byte order.
std::vector<std::string> SystemKeyrings(const std::string& KeyringFolder = "/usr/share/keyrings");

// Whether List holds the start of a clearsigned message on a line of its own.
bool HasInlineSignature(std::string_view List);

// A clearsigned list. NotSigned when List holds no armour.
TSignatureVerdict CheckInlineSignature(std::string_view List, const TSignatureOptions& Options = {});

// A list and its detached signature (binary or armoured).
TSignatureVerdict CheckDetachedSignature(
    std::string_view List, std::string_view Signature, const TSignatureOptions& Options = {});

// The names a detached signature of ListName may have, in the order they are looked for.
std::vector<std::string> DetachedSignatureNames(const std::string& ListName);

// How a file's name is shown inside a reason; the name as it is when empty.
using TShowName = std::function<std::string(std::string_view)>;

// The detached signature of List lying beside it: the first of DetachedSignatureNames(
// ListName) in the directory Folder (a descriptor, or AT_FDCWD), read once, and List
// checked against it. nullopt when no such file is there; Unchecked when one is there
// but cannot be read as a signature (not a regular file, larger than any signature).
std::optional<TSignatureVerdict> CheckDetachedBeside(int Folder, const std::string& ListName, std::string_view List,
    const TSignatureOptions& Options = {}, const TShowName& ShowName = {});

} // namespace orvanta
