#pragma once

// Checking a whole checksum list: the list read once, its signature checked, its lines
// read as orvanta-sum -c reads them, every listed file digested on the multi-file engine
// through all the algorithms its line may mean, in one read. What each line came to goes
// to a sink, in the order of the lines, on the thread that drains the run. orvanta-sum -c
// prints it in the coreutils tools' words; the window shows it as rows. Both read lists
// here, so that a list checks the same in both.

#include "check/ChecksumText.h"
#include "check/Signature.h"
#include "engine/Registry.h"
#include "multifile/Workers.h"

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::lists {

// What one line of a list came to.
struct TListLine {
    // Its number among the lines checked: the lines of the list, or of the signed text
    // when a signature decides which lines count.
    std::uintmax_t Number = 0;
    // Not a checksum line (or, in a list read from standard input, one naming standard
    // input); only Number and Tagged are set.
    bool Malformed = false;
    // The algorithm the line's tag names, even when malformed otherwise; nullptr for a
    // two-column line.
    const TEngineEntry* Tagged = nullptr;
    std::string Name;   // as listed, unescaped
    std::string Digest; // hexadecimal as written, either case
    // Every algorithm the line may mean; the file was read once through all of them.
    std::vector<const TEngineEntry*> Candidates;
    // How reading the file went. With a folder to resolve names beneath, a name that
    // leaves it is not opened: OpenFailed with EXDEV (LeavesFolder()).
    multifile::TReadResult Read;
    // When Read is Ok: the candidate whose digest is Digest (case ignored), or nullptr
    // when none is.
    const TEngineEntry* Matched = nullptr;

    bool Ok() const { return Read.Status == TSourceStatus::Ok && Matched != nullptr; }
    bool Failed() const { return Read.Status == TSourceStatus::Ok && Matched == nullptr; }
    bool Missing() const { return Read.Status == TSourceStatus::OpenFailed && Read.Error == ENOENT; }
    bool LeavesFolder() const;
};

// Receives what a list came to, on the thread that drains the run, in order: NotOpened
// alone; or Signature (only for a signed list), the lines, then End.
class TListSink {
public:
    virtual ~TListSink() = default;
    // The list itself could not be opened: errno.
    virtual void NotOpened(int Error) = 0;
    // The verdict on the list's signature, before any of its lines. Refused: a bad
    // signature, or one that could not be checked, vouches for none of the list, and no
    // line follows. Verdict.Unsigned holds the text outside the signed part.
    virtual void Signature(const TSignatureVerdict& Verdict, bool Refused) = 0;
    virtual void Line(const TListLine& Line) = 0;
    // After the last line. ReadFailed: the list could not be read to its end (what was
    // read of an unsigned list was still checked).
    virtual void End(bool ReadFailed) = 0;
};

struct TListCheckOptions {
    // The algorithms a line may mean (empty: any in the registry).
    std::vector<const TEngineEntry*> Allowed;
    TSignatureOptions Signature;
    // A directory descriptor the listed names are resolved beneath: a name that would
    // leave it (absolute, climbing out with "..", or through a symbolic link pointing
    // outside) is not opened. -1: names are opened as given, relative to the working
    // folder, as orvanta-sum does.
    int Folder = -1;
    // How a file's name is shown inside a reason (a detached signature that cannot be
    // read); as it is when empty.
    std::function<std::string(std::string_view)> ShowName;
};

class TListCheck {
public:
    // Run: where the listed files are read; it must outlive this.
    TListCheck(TListCheckOptions Options, multifile::TOrderedRun& Run);

    // Queues the check of the list Name ("-": standard input) on the run. Detached
    // signatures are looked for beside it by name.
    void Check(const std::string& Name, std::shared_ptr<TListSink> Sink);
    // The same for a list the caller opened (Fd, which it closes, a regular file),
    // whose detached signatures are looked for as SignatureBase plus a suffix in the
    // directory SignatureFolder (AT_FDCWD: the working folder).
    void Check(int Fd, int SignatureFolder, const std::string& SignatureBase, std::shared_ptr<TListSink> Sink);

    // The run drains what it has, so that a list fed line by line by another program
    // gets each answer before that program writes the next: called before the list is
    // waited for.
    void WhenWaiting(std::function<void()> Wait) { FWhenWaiting = std::move(Wait); }

private:
    void CheckOpen(int Fd, bool IsStdin, int SignatureFolder, const std::string& SignatureBase,
        const std::shared_ptr<TListSink>& Sink);
    void QueueLine(const std::shared_ptr<TListSink>& Sink, bool ListIsStdin, std::uintmax_t Number,
        std::string_view Text);

    TListCheckOptions FOptions;
    multifile::TOrderedRun& FRun;
    // Whether two-column lines are reversed, decided by the first one read, for every
    // list after it too, as the coreutils tools keep it.
    TColumnForm FForm = TColumnForm::Undecided;
    std::function<void()> FWhenWaiting;
};

// The number of lines in Text that hold more than blanks: the lines outside a signed
// part, as they are counted when said.
std::uintmax_t CountWrittenLines(std::string_view Text);

// Every line of Text, with its newline when it has one.
void ForEachLine(std::string_view Text, const std::function<void(std::string_view)>& Visit);

} // namespace orvanta::lists
