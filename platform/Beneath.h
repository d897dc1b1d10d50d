#pragma once

// Opening a relative name only where it resolves beneath a directory: the folder a
// checksum list lies in, whose names must not reach files outside it.
//
// A name leaves the directory when it is absolute, when a ".." climbs above the
// directory, or when a symbolic link on the way (any part, the last included) has an
// absolute target or one that climbs above it. An absolute target is refused even when
// it happens to point inside: what it points to depends on where the directory is, which
// the list does not control. ".." that stays inside (a/../b) and links from one place
// inside to another are fine.
//
// Every way of failing sets errno as open(2) would, and a name that leaves the directory
// fails with errno == EXDEV, the value the kernel's own RESOLVE_BENEATH gives. That one
// value is how a caller tells "leaves the folder" from every other failure (LeavesFolder).
//
// The kernel does the resolving where it can (openat2 with RESOLVE_BENEATH, Linux 5.6 and
// later). Where it cannot (an older kernel, or a seccomp filter that refuses openat2),
// the same rules are applied by a walk in user space, one part at a time, each step
// relative to a directory descriptor already held: a directory renamed or replaced by a
// link meanwhile can change which file is found, never make the walk leave the
// directory. The walk keeps a descriptor open for each directory level it has gone down,
// so a name thousands of levels deep can fail there with EMFILE where the kernel's would
// not.

#include <cerrno>
#include <string>

namespace orvanta {

// At most this many symbolic links are followed for one name (the kernel's limit); one
// more fails with ELOOP.
inline constexpr int kBeneathMaxLinks = 40;

enum class TBeneathWay {
    Best,   // the kernel's resolving where it has it, else the walk
    Kernel, // the kernel's only: fails (ENOSYS, or what a filter says) where it is refused
    Walk,   // the walk only, whatever the kernel has
};

// Opens Name beneath the directory Directory (a descriptor, O_PATH is enough) with
// Flags, which must not create a file (O_CREAT, O_TMPFILE: EINVAL). A new descriptor, or
// -1 with errno set; EXDEV when Name leaves the directory. Name stops at its first NUL
// byte, as it does for the kernel. With O_NOFOLLOW a last part that is a link fails with
// ELOOP, as open(2) does. Directory is never closed.
int OpenBeneath(int Directory, const std::string& Name, int Flags, TBeneathWay Way = TBeneathWay::Best);

// Whether the errno of a failed OpenBeneath says that the name leaves the directory.
inline bool LeavesFolder(int Error)
{
    return Error == EXDEV;
}

} // namespace orvanta
