#include "Console.h"

#include "Names.h"
#include "Options.h"

#include "platform/FileSource.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orvanta::cli {

namespace {

// errno of the first write to stdout that failed. Kept because the call that fails is
// any of several (a write that fills the buffer, the flush before a message, the last
// one), and the ones after it may fail without setting errno again.
int gOutputError = 0;

void NoteOutputError()
{
    if (gOutputError == 0)
        gOutputError = errno;
}

bool Flush()
{
    errno = 0;
    if (std::fflush(stdout) == 0)
        return true;
    NoteOutputError();
    return false;
}

} // namespace

void FlushOutput()
{
    Flush();
}

void Print(std::string_view Text)
{
    errno = 0;
    if (std::fwrite(Text.data(), 1, Text.size(), stdout) != Text.size())
        NoteOutputError();
}

void Complain(const std::string& Text)
{
    Flush();
    const std::string Line = std::string(kProgramName) + ": " + Text + "\n";
    std::fwrite(Line.data(), 1, Line.size(), stderr);
}

void ComplainAboutFile(const std::string& Name, const std::string& Reason)
{
    Complain(QuoteName(Name) + ": " + Reason);
}

void NoteUnwatchedFiles()
{
    if (TFileSource::TakeNoWatchNotice())
        Complain("no inotify instance is left to watch files with (fs.inotify.max_user_instances); "
                 "files without a read lease are read twice and compared");
}

void ComplainAboutFile(const std::string& Name, int Error)
{
    ComplainAboutFile(Name, std::strerror(Error));
}

bool FinishOutput()
{
    if (Flush() && std::ferror(stdout) == 0)
        return true;
    const std::string Message = gOutputError != 0 ? std::string("write error: ") + std::strerror(gOutputError) : "write error";
    std::clearerr(stdout);
    const std::string Line = std::string(kProgramName) + ": " + Message + "\n";
    std::fwrite(Line.data(), 1, Line.size(), stderr);
    return false;
}

} // namespace orvanta::cli
