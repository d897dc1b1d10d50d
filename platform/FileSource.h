#pragma once

// Reading one file from its first byte to its end, and knowing afterwards whether the
// bytes read are one definite content of it.
//
// The size a file announces is only a hint: pseudo-files of /proc announce 0 bytes and
// those of /sys a whole page, whatever they deliver, so the end is where read() says it
// is. Linux cannot keep writers out for the length of a read, so a change is detected
// instead: where the system grants one, a read lease is held while reading (it cannot be
// taken while anyone has the file open for writing, and it is broken when someone opens
// it so later). Where it grants none (the file is not ours), other evidence stands in.
// On a local file system every write or truncation through a file descriptor gives the
// file the current time, so a file whose times are some seconds old cannot change after
// its version is taken without its times moving: comparing the version before and after
// is enough. A file changed more recently, or one on a file system that may not keep
// times (network, FUSE), gets an inotify watch on the open file: the kernel reports a
// write when it ends, so a write under way when the read began, which the times cannot
// show, is still seen. Each thread has one inotify instance, made the first time it
// needs one; a watch is added and removed per file. As a write reports itself only after
// it has let the file go, a recently changed file, and one nothing else vouches for, is
// also read a second time once the first read is over, and the two are compared (see
// Finish).
//
// What a file is gets decided from the open descriptor, never from a look at its name:
// the open never waits (O_NONBLOCK), and a FIFO waits for its writer only at its first
// Read, so a caller learns from MayWait() that a read could wait, before it reads.
//
// A stop by the terminal (SIGTSTP, SIGTTIN, SIGTTOU) gives every read lease of the
// process back before the process stops, so a stopped run keeps no writer waiting; the
// files being read then come out of Finish as Stopped, to be read again with Restart.
// SIGSTOP cannot be caught: a run stopped that way keeps its leases until the system's
// lease-break time has passed.

#include <cstddef>
#include <cstdint>
#include <memory>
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
    Stopped,        // the process was stopped while reading and gave the lease back:
                    // read the file again (Restart), nothing is wrong with it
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
    // A directory descriptor (O_PATH is enough) that Name is opened beneath, as
    // platform/Beneath.h says: a name that leaves it fails as OpenFailed with Error()
    // EXDEV (LeavesFolder). -1: Name as it is, from the working directory.
    int Beneath = -1;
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
    // Whether reading may wait on another process for as long as it likes: anything but
    // a regular file (a FIFO, a terminal, a device, standard input). Known once opened.
    bool MayWait() const { return !FRegular; }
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
    // Releases the lease at once, so that a writer waiting for it goes on. Stopped when
    // the lease was given back for a stop of the process: call Restart.
    TSourceStatus Finish();
    // Finish for a caller done with the file: the source is closed afterwards (but for
    // Stopped, which Restart reads again), and the close gives the lease back, where
    // Finish would spend a call of its own on it (a lease lives on its open file and
    // goes with its last descriptor).
    TSourceStatus FinishAndClose();
    // Reads a regular file opened here once more from its first byte, as a new Open of
    // the same open file would (lease or watch, version); Ok or why not.
    TSourceStatus Restart();

    // True once in the process, after the first time a thread could get no inotify
    // instance (the user's limit is reached): files without a lease are then read twice
    // and compared, which a front end may want to say once.
    static bool TakeNoWatchNotice();

    struct TWatchInstance; // a thread's inotify instance

private:
    enum class TLease { Held, Refused, Unavailable };

    // After the open or a rewind: lease or watch, version, and the checks of Options.
    TSourceStatus Settle(const TSourceOptions& Options);
    // What kind of file is open, its size and its version now.
    TSourceStatus Examine();
    // A stream opened without waiting: waits for its writer and data, as a blocking open
    // and read would, then reads block again.
    void AwaitStream();
    // The second read of a file read twice: Ok when it gives the same bytes, to the same
    // end, as the first.
    bool SecondReadAgrees();
    TSourceStatus Fail(TSourceStatus Status, int Error);
    // Refused only when a writer has the file open.
    TLease TakeLease();
    // Closing: the descriptor is closed next, which ends the lease without a call.
    void ReleaseLease(bool Closing = false);
    TSourceStatus Conclude(bool Closing);
    // Where no lease is held: a watch for writes, metadata changes and a writer's close.
    void Watch();
    // Whether the watch reported anything; true also when it was lost.
    bool WatchFired();
    void Close();

    int FFd = -1;
    bool FOwned = false;    // opened here, so closed here
    bool FRegular = false;  // only a regular file has a version to compare
    bool FLeased = false;
    bool FStreamWaiting = false; // a stream opened without waiting, not read yet
    std::uint32_t FStopsAtLease = 0; // the process's stop count when the lease was taken
    std::shared_ptr<TWatchInstance> FWatch; // the opening thread's, where no lease is held
    int FWatchId = -1;      // the watch on this file in it
    // A running check value of every byte a read delivered: two 64-bit lanes, fed whole
    // words, with the bytes of a partial word held until it fills. Chunking does not
    // change the result. Not a digest: it tells two reads of one file apart, which a
    // writer does not try to hide (one who could would write what he likes anyway).
    struct TStreamCheck {
        std::uint64_t A = 0x6a09e667f3bcc908ULL;
        std::uint64_t B = 0xbb67ae8584caa73bULL;
        std::uint64_t Bytes = 0;
        unsigned char Partial[8] = {};
        void Add(const void* Data, std::size_t Count) noexcept;
        void Word(std::uint64_t W) noexcept;
        bool operator==(const TStreamCheck& Other) const noexcept;
    };
    bool FTwice = false;    // read twice and compare, FFirst being the first read
    TStreamCheck FFirst;
    int FError = 0;
    std::int64_t FSizeHint = -1;
    TFileVersion FBefore;
    TSourceOptions FOptions;
};

} // namespace orvanta
