#pragma once

// Reading one file from its first byte to its end, and knowing afterwards whether the
// bytes read are one definite content of it.
//
// The size a file announces is only a hint: pseudo-files of /proc announce 0 bytes and
// those of /sys a whole page, whatever they deliver, so the end is where read() says it
// is. Linux cannot keep writers out for the length of a read, so a change is detected
// instead: where the system grants one, a read lease is held while reading (it cannot be
// taken while anyone has the file open for writing, and it is broken when someone opens
// it so later). Where it grants none (the file is not ours), an inotify watch on the open
// file takes its place: the kernel reports a write when it ends, so a write that was
// under way when the read began, and that the file's times cannot show, is still seen.
// Either way the file's identity and version are compared before the first read and
// after the last.

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace orvanta {

// What tells two looks at a file apart without reading it: which file it is, how long,
// and when its content and its metadata last changed, to the nanosecond.
struct TFileVersion {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t Size = 0;
    std::int64_t ModifiedSeconds = 0;
    std::int64_t ModifiedNanoseconds = 0;
    std::int64_t ChangedSeconds = 0;
    std::int64_t ChangedNanoseconds = 0;

    friend bool operator==(const TFileVersion&, const TFileVersion&) = default;
};

enum class TSourceStatus {
    Ok,
    OpenFailed,     // Error() holds errno (EISDIR for a directory)
    NotRegular,     // a regular file was asked for (FIFO, device, socket)
    Locked,         // another process holds a lock on the file
    OpenForWriting, // the read lease was refused: someone has the file open for writing
    ReadFailed,     // Error() holds errno of the read that failed
    Changed,        // the file changed while it was read: the bytes may mix two versions
    Excluded,       // the file is the one TSourceOptions::Exclude names
};

// A file by device and inode, whatever its name.
struct TFileIdentity {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;

    friend bool operator==(const TFileIdentity&, const TFileIdentity&) = default;
};

struct TSourceOptions {
    // Refuse anything but a regular file, without waiting for a writer on a FIFO.
    bool RegularOnly = false;
    // Hold an exclusive lock for as long as the file is open; refused while another
    // process holds one.
    bool Exclusive = false;
    // Refuse a name whose last part is a symbolic link, as NotRegular.
    bool NoFollow = false;
    // Refuse this one file (a program's own output), as Excluded, before anything else
    // is said about it: it is open for writing by the very process that asks.
    const TFileIdentity* Exclude = nullptr;
};

class TFileSource {
public:
    TFileSource() = default;
    ~TFileSource();

    TFileSource(const TFileSource&) = delete;
    TFileSource& operator=(const TFileSource&) = delete;

    // Opens Name for reading. On anything but Ok nothing stays open.
    TSourceStatus Open(const std::string& Name, TSourceOptions Options = {});
    // Reads Fd (standard input), which stays open afterwards; no lease is taken on a
    // descriptor someone else opened.
    TSourceStatus Adopt(int Fd);

    // errno of the last failure, 0 when there was none.
    int Error() const { return FError; }
    // The size announced when the file was opened; -1 for what has none (a pipe).
    std::int64_t SizeHint() const { return FSizeHint; }
    // The file's identity and version as seen when it was opened.
    const TFileVersion& Version() const { return FBefore; }

    // One read() of up to Count bytes, resumed when a signal interrupts it: the count
    // read, 0 at the end, -1 on an error (errno is left as read() set it). Several
    // threads must not read at once; one at a time may.
    ssize_t Read(void* Buffer, std::size_t Count);
    // Reads until Count bytes have come, the end, or an error: fewer than Count only at
    // the end or on an error, which Error() then holds.
    std::size_t ReadFull(void* Buffer, std::size_t Count);

    // Once the reads are over: Ok when every read succeeded and the file is the same
    // file, of the same version, as before the first read; ReadFailed or Changed if not.
    // Releases the lease at once, so that a writer waiting for it goes on.
    TSourceStatus Finish();

private:
    enum class TLease { Held, Refused, Unavailable };

    // What kind of file is open, its size and its version now.
    TSourceStatus Examine();
    TSourceStatus Fail(TSourceStatus Status, int Error);
    // Refused only when a writer has the file open.
    TLease TakeLease();
    void ReleaseLease();
    // Where no lease is held: a watch for writes, metadata changes and a writer's close.
    void Watch();
    // Whether the watch reported anything; true also when it was lost.
    bool WatchFired();
    void Close();

    int FFd = -1;
    bool FOwned = false;    // opened here, so closed here
    bool FRegular = false;  // only a regular file has a version to compare
    bool FLeased = false;
    int FWatch = -1;        // inotify descriptor, where no lease is held
    int FError = 0;
    std::int64_t FSizeHint = -1;
    TFileVersion FBefore;
};

} // namespace orvanta
