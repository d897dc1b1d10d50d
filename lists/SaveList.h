#pragma once

// Writing a checksum file or list: whole or not at all, never over another file unless
// the caller says so, and the name a checksum file of one algorithm takes.

#include "engine/Registry.h"

#include <string>
#include <string_view>

namespace orvanta::lists {

struct TSaveResult {
    enum class TStatus {
        Saved,
        Exists,       // Path is there and Replace was not given: nothing was written
        CannotCreate, // no file may be made in Path's folder (EACCES, EROFS, EPERM)
        Failed,       // Error says why; nothing was left behind
    };
    TStatus Status = TStatus::Saved;
    int Error = 0; // errno of the step that failed

    bool Saved() const noexcept { return Status == TStatus::Saved; }
    // "Permission denied", "No space left on device"...
    std::string Reason() const;
};

// Writes Bytes to Path through a temporary file in Path's folder (one with no name where
// the file system allows it), flushed to the disk before it takes Path's name, so that
// Path holds the old content or all of the new one, never part. Without Replace an
// existing Path is left as it is (Exists), whatever it is, and the check is the same
// atomic step that names the file. On any failure no temporary stays behind. New files
// get 0666 less the process's umask, as a shell redirection would give them.
TSaveResult SaveAtomically(const std::string& Path, std::string_view Bytes, bool Replace);

// The suffix of a checksum file of Engine's digests, after the file's own name
// ("dl.iso.sha256"): the coreutils tools' names (".md5", ".sha1", ".sha256", ".b2" for
// BLAKE2b-512), the registry's short name otherwise (".ripemd160", ".sha3-256").
std::string ChecksumSuffix(const TEngineEntry& Engine);

} // namespace orvanta::lists
