/*
 * Turns a checksum list into work queued on an ordered run, whose callbacks report to the caller's
 * sink. Both Check overloads hand an open descriptor to CheckOpen, which either holds the text
 * until its signature is settled or passes lines on as they arrive. QueueLine then parses each
 * line and queues the read of the file it names. Verdicts and errors are queued as well, not
 * reported directly, so they keep their place among the lines.
 */
#include "ListCheck.h"

#include "multifile/LineReader.h"
#include "multifile/StandardInput.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta::lists {

using multifile::IsStandardInput;
using multifile::TLineReader;
using multifile::TOutcome;

bool TListLine::LeavesFolder() const
{
    return Read.Status == TSourceStatus::OpenFailed && Read.Error == EXDEV;
}

void ForEachLine(std::string_view Text, const std::function<void(std::string_view)>& Visit)
{
    while (!Text.empty()) {
        // With no newline left, find gives npos, the largest value, so the minimum picks the last
        // character: "a\nb" gives End 1, then 0, and the pieces "a\n" and "b". Text is not empty
        // here, so the subtraction cannot wrap.
        const std::size_t End = std::min(Text.find('\n'), Text.size() - 1);
        Visit(Text.substr(0, End + 1));
        Text.remove_prefix(End + 1);
    }
}

std::uintmax_t CountWrittenLines(std::string_view Text)
{
    std::uintmax_t Count = 0;
    ForEachLine(Text, [&Count](std::string_view Line) {
        Count += Line.find_first_not_of(" \t\r\n") != std::string_view::npos ? 1 : 0;
    });
    return Count;
}

TListCheck::TListCheck(TListCheckOptions Options, multifile::TOrderedRun& Run) : FOptions(std::move(Options)), FRun(Run)
{
}

void TListCheck::Check(const std::string& Name, std::shared_ptr<TListSink> Sink)
{
    const bool IsStdin = IsStandardInput(Name);
    const int File = IsStdin ? STDIN_FILENO : ::open(Name.c_str(), O_RDONLY | O_CLOEXEC);
    if (File < 0) {
        // errno is copied now, because the callback runs later, when other calls may have changed
        // it.
        FRun.Add([Sink, Error = errno](const TOutcome&) { Sink->NotOpened(Error); });
        return;
    }
    CheckOpen(File, IsStdin, AT_FDCWD, Name, Sink);
    // The queued callbacks do not use the descriptor, so it can go before they run. Standard input
    // was not opened here and stays open.
    if (!IsStdin)
        ::close(File);
}

void TListCheck::Check(int Fd, int SignatureFolder, const std::string& SignatureBase, std::shared_ptr<TListSink> Sink)
{
    CheckOpen(Fd, false, SignatureFolder, SignatureBase, Sink);
    ::close(Fd);
}

void TListCheck::CheckOpen(int File, bool IsStdin, int SignatureFolder, const std::string& SignatureBase,
    const std::shared_ptr<TListSink>& Sink)
{
    bool ReadFailed = false;
    // A signed list is read whole before any of it is checked, since the signature
    // decides which lines count: a regular file (nothing to wait for), or a list whose
    // first line opens a clearsigned message. Any other list is checked line by line as
    // it comes.
    struct stat Info {};
    const bool Whole = !IsStdin && ::fstat(File, &Info) == 0 && S_ISREG(Info.st_mode);
    std::string List;
    bool Armoured = false;
    {
        TLineReader Lines(File, '\n');
        if (FWhenWaiting)
            Lines.WhenWaiting(FWhenWaiting);
        std::string Text;
        std::uintmax_t Number = 0;
        for (bool First = true; Lines.Next(Text); First = false) {
            Armoured = Armoured || (First && HasInlineSignature(Text));
            // A line is either held or queued, not both: a list checked as it comes leaves List
            // empty, so the loop at the end queues nothing twice.
            if (Whole || Armoured)
                List += Text;
            else
                QueueLine(Sink, IsStdin, ++Number, Text);
        }
        // Next returns false at the end and on an error alike, so the reader is asked which it was
        // while it still exists.
        ReadFailed = Lines.Failed();
    }

    std::optional<TSignatureVerdict> Signature;
    if (ReadFailed) {
        // A signed list read only in part has no signature to check: none of it counts.
        if (HasInlineSignature(List))
            List.clear();
    } else if (HasInlineSignature(List)) {
        Signature = CheckInlineSignature(List, FOptions.Signature);
    } else if (Whole) {
        Signature = CheckDetachedBeside(SignatureFolder, SignatureBase, List, FOptions.Signature, FOptions.ShowName);
    }
    if (Signature) {
        using TKind = TSignatureVerdict::TKind;
        const bool Refused = Signature->Kind == TKind::Bad || Signature->Kind == TKind::Unchecked;
        // Taken out before the verdict is moved into the callback, which would otherwise carry
        // this text away.
        std::string Signed = std::move(Signature->Signed);
        FRun.Add([Sink, Verdict = std::move(*Signature), Refused](const TOutcome&) {
            Sink->Signature(Verdict, Refused);
        });
        // End is not queued on this path: for a refused list the verdict is the last call the sink
        // gets.
        if (Refused)
            return;
        List = std::move(Signed);
    }
    std::uintmax_t Number = 0;
    ForEachLine(List, [&](std::string_view Line) { QueueLine(Sink, IsStdin, ++Number, Line); });
    FRun.Add([Sink, ReadFailed](const TOutcome&) { Sink->End(ReadFailed); });
}

void TListCheck::QueueLine(
    const std::shared_ptr<TListSink>& Sink, bool ListIsStdin, std::uintmax_t Number, std::string_view Text)
{
    // The newline goes first, since '\r' is last only once it is off: "x\r\n" becomes "x".
    if (!Text.empty() && Text.back() == '\n')
        Text.remove_suffix(1);
    if (!Text.empty() && Text.back() == '\r')
        Text.remove_suffix(1); // written on Windows

    TChecksumLine Read = ReadChecksumLine(Text, FOptions.Allowed, FForm);
    if (Read.Kind == TChecksumLine::TKind::Skip)
        return;
    // Shared with the callback, which fills in the result and reports it after this method has
    // returned.
    auto Line = std::make_shared<TListLine>();
    Line->Number = Number;
    Line->Tagged = Read.Tagged;
    // Standard input already holds the list; it cannot be a listed file too.
    if (Read.Kind == TChecksumLine::TKind::Malformed || (ListIsStdin && IsStandardInput(Read.Name))) {
        Line->Malformed = true;
        FRun.Add([Sink, Line](const TOutcome&) { Sink->Line(*Line); });
        return;
    }
    Line->Name = std::move(Read.Name);
    Line->Digest = std::move(Read.Digest);
    Line->Candidates = std::move(Read.Candidates);
    // Must keep the order of Candidates, because the callback pairs Outcome.Hex[I] with
    // Candidates[I].
    std::vector<const THashEngineClass*> Classes;
    for (const TEngineEntry* Entry : Line->Candidates)
        Classes.push_back(&Entry->Class());
    TSourceOptions Open;
    Open.Beneath = FOptions.Folder;
    // Copied first: the order in which arguments are built is unspecified.
    std::string Name = Line->Name;
    FRun.Add(
        std::move(Name), std::move(Classes),
        [Sink, Line](const TOutcome& Outcome) {
            Line->Read = Outcome.Read;
            // Either case of hex digits matches, as the coreutils tools accept.
            if (Outcome.Read.Status == TSourceStatus::Ok) {
                // The first match ends the search: if Hex[0] differs and Hex[1] agrees, Matched is
                // Candidates[1]. With no match it stays nullptr, which Failed() reports.
                for (std::size_t I = 0; I < Outcome.Hex.size() && Line->Matched == nullptr; ++I) {
                    if (::strcasecmp(Outcome.Hex[I].c_str(), Line->Digest.c_str()) == 0)
                        Line->Matched = Line->Candidates[I];
                }
            }
            Sink->Line(*Line);
        },
        Open);
}

} // namespace orvanta::lists
